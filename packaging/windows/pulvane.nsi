; The Windows installer: makensis -DVERSION=<version> -DSTAGE=<folder of the files>
; -DOUTFILE=<setup.exe> pulvane.nsi (scripts/windows.sh runs it). Administrators install
; silently with /S, and choose the folder with /D=<folder> (last on the command line).
; A 64-bit installer for a 64-bit program: it also runs where only 64-bit programs can (a
; 64-bit Wine).
Target amd64-unicode
!include "MUI2.nsh"

!ifndef VERSION
  !error "VERSION is not defined"
!endif

Name "Pulvane ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Pulvane"
InstallDirRegKey HKLM "Software\Pulvane" "InstallDir"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pulvane"

!define MUI_ICON "${STAGE}\pulvane.ico"
!define MUI_UNICON "${STAGE}\pulvane.ico"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Czech"

Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Pulvane"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}\pulvane.exe"
  File "${STAGE}\pulvane-cli.exe"
  File "${STAGE}\pulvane-vlog.dll"
  File "${STAGE}\pulvane.ico"
  File "${STAGE}\README.txt"
  SetOutPath "$INSTDIR\locale"
  File /r "${STAGE}\locale\*.*"
  SetOutPath "$INSTDIR"

  CreateDirectory "$SMPROGRAMS\Pulvane"
  CreateShortcut "$SMPROGRAMS\Pulvane\Pulvane.lnk" "$INSTDIR\pulvane.exe" "" "$INSTDIR\pulvane.exe" 0
  CreateShortcut "$SMPROGRAMS\Pulvane\Try with the Virtual Logger.lnk" "$INSTDIR\pulvane.exe" \
    "--virtual-logger" "$INSTDIR\pulvane.exe" 0
  CreateShortcut "$SMPROGRAMS\Pulvane\Uninstall Pulvane.lnk" "$INSTDIR\uninstall.exe"

  ; Workspace files open in the program.
  WriteRegStr HKLM "Software\Classes\.zorq" "" "Pulvane.Workspace"
  WriteRegStr HKLM "Software\Classes\Pulvane.Workspace" "" "Pulvane workspace"
  WriteRegStr HKLM "Software\Classes\Pulvane.Workspace\DefaultIcon" "" "$INSTDIR\pulvane.exe,0"
  WriteRegStr HKLM "Software\Classes\Pulvane.Workspace\shell\open\command" "" \
    '"$INSTDIR\pulvane.exe" "%1"'

  WriteRegStr HKLM "Software\Pulvane" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Pulvane"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Pulvane"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pulvane.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteUninstaller "$INSTDIR\uninstall.exe"
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Pulvane\Pulvane.lnk"
  Delete "$SMPROGRAMS\Pulvane\Try with the Virtual Logger.lnk"
  Delete "$SMPROGRAMS\Pulvane\Uninstall Pulvane.lnk"
  RMDir "$SMPROGRAMS\Pulvane"

  ReadRegStr $0 HKLM "Software\Classes\.zorq" ""
  StrCmp $0 "Pulvane.Workspace" 0 +2
    DeleteRegKey HKLM "Software\Classes\.zorq"
  DeleteRegKey HKLM "Software\Classes\Pulvane.Workspace"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\Pulvane"

  ; Only the files the installer put there: the user's own files in the folder stay.
  Delete "$INSTDIR\pulvane.exe"
  Delete "$INSTDIR\pulvane-cli.exe"
  Delete "$INSTDIR\pulvane-vlog.dll"
  Delete "$INSTDIR\pulvane.ico"
  Delete "$INSTDIR\README.txt"
  RMDir /r "$INSTDIR\locale"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
