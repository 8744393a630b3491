; The Windows installer: makensis -INPUTCHARSET UTF8 -DVERSION=<version>
; -DVIVERSION=<four numbers> -DSTAGE=<folder of the files> -DOUTFILE=<setup.exe>
; -DURL=<home page> pulvane.nsi
; (scripts/windows.sh runs it; -DSIGN=<command> signs the uninstaller and the setup, -DFAST
; packs with zlib for the checks' own installers).
;
; For all users (Program Files, administrator rights) or for the current user alone
; (%LOCALAPPDATA%\Programs\Pulvane, no administrator rights): chosen on a page, or with
; /AllUsers or /CurrentUser. Administrators install silently with /S, and choose the folder
; with /D=<folder> (last on the command line). A silent install that cannot replace a file
; (the program is running) ends with exit code 2. The uninstaller keeps the user's settings
; and hydrant register unless asked (a tick, or /RemoveUserData).
; A 64-bit installer for a 64-bit program: it also runs where only 64-bit programs can (a
; 64-bit Wine).
Target amd64-unicode
Unicode true

!ifndef VERSION
  !error "VERSION is not defined"
!endif
!ifndef VIVERSION
  !define VIVERSION "${VERSION}.0.0"
!endif
!ifndef URL
  !define URL "https://pulvane.example.org"
!endif

Name "Pulvane ${VERSION}"
OutFile "${OUTFILE}"
!ifdef FAST
  SetCompressor zlib
!else
  SetCompressor /SOLID lzma
!endif
!ifdef SIGN
  !uninstfinalize '${SIGN} "%1"'
  !finalize '${SIGN} "%1"'
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pulvane"

; ---------------------------------------------------------------- for whom
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "Pulvane"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "Software\Pulvane"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallDir"
; An upgrade goes where the earlier version is, for the same users.
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "Software\Pulvane"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallDir"
!include "MultiUser.nsh"
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

; ---------------------------------------------------------------- version resource
VIProductVersion "${VIVERSION}"
VIFileVersion "${VIVERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "Pulvane"
VIAddVersionKey /LANG=1033 "CompanyName" "Pulvane"
VIAddVersionKey /LANG=1033 "FileDescription" "Pulvane setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VIVERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VIVERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 Pulvane"

; ---------------------------------------------------------------- pages
!define MUI_ICON "${STAGE}\pulvane.ico"
!define MUI_UNICON "${STAGE}\pulvane.ico"
!define MUI_LANGDLL_REGISTRY_ROOT SHCTX
!define MUI_LANGDLL_REGISTRY_KEY "Software\Pulvane"
!define MUI_LANGDLL_REGISTRY_VALUENAME "InstallerLanguage"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\pulvane.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Czech"

; The Start-menu entries in the installer's language. The uninstaller removes the names of
; both, whichever language installed them.
!define EN_TRY "Try with the Virtual Logger"
!define CS_TRY "Vyzkoušet s virtuálním záznamníkem"
!define EN_HELP "Help - the logger's USB driver"
!define CS_HELP "Nápověda - ovladač USB záznamníku"
!define EN_UNINSTALL "Uninstall Pulvane"
!define CS_UNINSTALL "Odinstalovat Pulvane"
LangString TryName ${LANG_ENGLISH} "${EN_TRY}"
LangString TryName ${LANG_CZECH} "${CS_TRY}"
LangString HelpName ${LANG_ENGLISH} "${EN_HELP}"
LangString HelpName ${LANG_CZECH} "${CS_HELP}"
LangString UninstallName ${LANG_ENGLISH} "${EN_UNINSTALL}"
LangString UninstallName ${LANG_CZECH} "${CS_UNINSTALL}"
LangString WorkspaceType ${LANG_ENGLISH} "Pulvane workspace"
LangString WorkspaceType ${LANG_CZECH} "Pracovní soubor Pulvane"
LangString Running ${LANG_ENGLISH} "Pulvane is running. Close it (and every pulvane-cli) and press Retry."
LangString Running ${LANG_CZECH} "Pulvane je spuštěný. Zavřete ho (i každé pulvane-cli) a stiskněte Opakovat."
LangString NotReplaced ${LANG_ENGLISH} "This file could not be replaced:"
LangString NotReplaced ${LANG_CZECH} "Tento soubor nelze nahradit:"
LangString UserData ${LANG_ENGLISH} "My settings and hydrant register"
LangString UserData ${LANG_CZECH} "Moje nastavení a evidence hydrantů"
LangString UserDataText ${LANG_ENGLISH} "Also removes %APPDATA%\ktxv48.ini, %APPDATA%\pulvane-register.ini and %LOCALAPPDATA%\Pulvane (the hydrant register). Left unticked, they stay for a later installation."
LangString UserDataText ${LANG_CZECH} "Odstraní i %APPDATA%\ktxv48.ini, %APPDATA%\pulvane-register.ini a %LOCALAPPDATA%\Pulvane (evidence hydrantů). Bez zaškrtnutí zůstanou pro pozdější instalaci."

Var GivenDir

Function .onInit
  SetRegView 64
  ; /D= is in $INSTDIR already; the install mode would replace it.
  StrCpy $GivenDir $INSTDIR
  !insertmacro MULTIUSER_INIT
  ${If} $GivenDir != ""
    StrCpy $INSTDIR $GivenDir
  ${EndIf}
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

; ---------------------------------------------------------------- a running program
; Windows keeps a running program's files (and the DLL it loaded) from being written: asked
; to close it, with Retry; silently, or on Cancel, the install stops with exit code 2 and
; the files stay as they were.
!macro StopUnlessClosed UN
  ; $R1 becomes "busy" when $INSTDIR\$R0 is there and cannot be opened for writing.
  Function ${UN}CheckBusy
    ${If} ${FileExists} "$INSTDIR\$R0"
      ClearErrors
      FileOpen $R2 "$INSTDIR\$R0" a
      ${If} ${Errors}
        StrCpy $R1 "busy"
      ${Else}
        FileClose $R2
      ${EndIf}
    ${EndIf}
  FunctionEnd
  Function ${UN}StopUnlessClosed
    ${Do}
      StrCpy $R1 ""
      StrCpy $R0 "pulvane.exe"
      Call ${UN}CheckBusy
      StrCpy $R0 "pulvane-cli.exe"
      Call ${UN}CheckBusy
      StrCpy $R0 "pulvane-vlog.dll"
      Call ${UN}CheckBusy
      ${If} $R1 == ""
        ${Break}
      ${EndIf}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(Running)" /SD IDCANCEL IDRETRY retry
      DetailPrint "$(Running)"
      SetErrorLevel 2
      Abort "$(Running)"
    retry:
    ${Loop}
  FunctionEnd
!macroend
!insertmacro StopUnlessClosed ""
!insertmacro StopUnlessClosed "un."

; A file that cannot be written even so: Retry, or the install stops with exit code 2.
Function NotReplaced
  Exch $0
  MessageBox MB_RETRYCANCEL|MB_ICONSTOP "$(NotReplaced)$\r$\n$INSTDIR\$0" /SD IDCANCEL IDRETRY retry
  DetailPrint "$(NotReplaced) $INSTDIR\$0"
  SetErrorLevel 2
  Abort "$(NotReplaced) $INSTDIR\$0"
retry:
  Pop $0
FunctionEnd
!macro PulvaneFile NAME
  ${Do}
    ClearErrors
    File "${STAGE}\${NAME}"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    Push "${NAME}"
    Call NotReplaced
  ${Loop}
!macroend

; ---------------------------------------------------------------- install
Section "Pulvane"
  Call StopUnlessClosed
  ; No message box of its own for a file it cannot write: NotReplaced asks.
  SetOverwrite try
  SetOutPath "$INSTDIR"
  !insertmacro PulvaneFile "pulvane.exe"
  !insertmacro PulvaneFile "pulvane-cli.exe"
  !insertmacro PulvaneFile "pulvane-vlog.dll"
  !insertmacro PulvaneFile "pulvane.ico"
  !insertmacro PulvaneFile "README.txt"
  SetOutPath "$INSTDIR\locale"
  ${Do}
    ClearErrors
    File /r "${STAGE}\locale\*.*"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    Push "locale"
    Call NotReplaced
  ${Loop}
  SetOverwrite on
  SetOutPath "$INSTDIR"

  ; The names of an earlier install in the other language go first.
  Call RemoveShortcuts
  CreateDirectory "$SMPROGRAMS\Pulvane"
  CreateShortcut "$SMPROGRAMS\Pulvane\Pulvane.lnk" "$INSTDIR\pulvane.exe" "" "$INSTDIR\pulvane.exe" 0
  CreateShortcut "$SMPROGRAMS\Pulvane\$(TryName).lnk" "$INSTDIR\pulvane.exe" \
    "--virtual-logger" "$INSTDIR\pulvane.exe" 0
  CreateShortcut "$SMPROGRAMS\Pulvane\$(HelpName).lnk" "$INSTDIR\README.txt"
  CreateShortcut "$SMPROGRAMS\Pulvane\$(UninstallName).lnk" "$INSTDIR\uninstall.exe" \
    "/$MultiUser.InstallMode"

  ; Workspace files open in the program (for all users, or this user's own classes).
  WriteRegStr SHCTX "Software\Classes\.zorq" "" "Pulvane.Workspace"
  WriteRegStr SHCTX "Software\Classes\Pulvane.Workspace" "" "$(WorkspaceType)"
  WriteRegStr SHCTX "Software\Classes\Pulvane.Workspace\DefaultIcon" "" "$INSTDIR\pulvane.exe,0"
  WriteRegStr SHCTX "Software\Classes\Pulvane.Workspace\shell\open\command" "" \
    '"$INSTDIR\pulvane.exe" "%1"'

  WriteRegStr SHCTX "Software\Pulvane" "InstallDir" "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; Apps & features.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Pulvane"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Pulvane"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "${URL}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pulvane.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" \
    '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
    '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

!macro RemoveShortcuts UN
  Function ${UN}RemoveShortcuts
    Delete "$SMPROGRAMS\Pulvane\Pulvane.lnk"
    Delete "$SMPROGRAMS\Pulvane\${EN_TRY}.lnk"
    Delete "$SMPROGRAMS\Pulvane\${CS_TRY}.lnk"
    Delete "$SMPROGRAMS\Pulvane\${EN_HELP}.lnk"
    Delete "$SMPROGRAMS\Pulvane\${CS_HELP}.lnk"
    Delete "$SMPROGRAMS\Pulvane\${EN_UNINSTALL}.lnk"
    Delete "$SMPROGRAMS\Pulvane\${CS_UNINSTALL}.lnk"
  FunctionEnd
!macroend
!insertmacro RemoveShortcuts ""
!insertmacro RemoveShortcuts "un."

; ---------------------------------------------------------------- uninstall
Section "Uninstall"
  ; Shown ticked on the uninstaller's page of parts, and not to be unticked.
  SectionIn RO
  Call un.StopUnlessClosed
  Call un.RemoveShortcuts
  RMDir "$SMPROGRAMS\Pulvane"

  ReadRegStr $0 SHCTX "Software\Classes\.zorq" ""
  StrCmp $0 "Pulvane.Workspace" 0 +2
    DeleteRegKey SHCTX "Software\Classes\.zorq"
  DeleteRegKey SHCTX "Software\Classes\Pulvane.Workspace"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  DeleteRegKey SHCTX "Software\Pulvane"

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

; The settings and the register of the user who uninstalls, only when asked.
Section /o "un.$(UserData)" UserDataSection
  SetShellVarContext current
  Delete "$APPDATA\ktxv48.ini"
  Delete "$APPDATA\pulvane-register.ini"
  RMDir /r "$LOCALAPPDATA\Pulvane"
  ${If} $MultiUser.InstallMode == "AllUsers"
    SetShellVarContext all
  ${EndIf}
SectionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${UserDataSection} "$(UserDataText)"
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END

; (After the sections, whose numbers it takes.)
Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
  !insertmacro MUI_UNGETLANGUAGE
  ${un.GetParameters} $0
  ClearErrors
  ${un.GetOptions} $0 "/RemoveUserData" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${UserDataSection} ${SF_SELECTED}
  ${EndIf}
FunctionEnd
