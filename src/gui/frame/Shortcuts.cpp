/*
 * Lists the main window's keyboard shortcuts, installs them as the frame's accelerator table and
 * fills in the About box. Each shortcut sends a command id, so a key press arrives at the same
 * handler as the menu item or button with that id. The list and the About data come from free
 * functions that need no window; the MainFrame methods only hand them to wxWidgets.
 */
#include "frame/Shortcuts.h"

#include "settings/AppSettings.h"
#include "app/CommandIds.h"
#include "frame/MainFrame.h"
#include "i18n/Translate.h"

#include <wx/filename.h>

#ifndef PULVANE_VERSION
// Used when the build does not define a version; the About box then shows a question mark.
#define PULVANE_VERSION "?"
#endif

std::vector<wxAcceleratorEntry> MainFrameShortcuts() {
    return {
        {wxACCEL_CTRL, 'O', ID_OPEN_WORKSPACE},
        {wxACCEL_CTRL, 'S', ID_SAVE_WORKSPACE},
        {wxACCEL_CTRL | wxACCEL_SHIFT, 'S', ID_SAVE_WORKSPACE_AS},
        {wxACCEL_CTRL, 'P', ID_PRINT},
        {wxACCEL_CTRL, 'E', ID_EXPORT_CSV},
        {wxACCEL_CTRL, 'Z', ID_UNDO},
        {wxACCEL_CTRL, 'Y', ID_REDO},
        {wxACCEL_CTRL | wxACCEL_SHIFT, 'Z', ID_REDO},
        {wxACCEL_CTRL, '+', ID_ZOOM_IN},
        {wxACCEL_CTRL, '=', ID_ZOOM_IN},
        {wxACCEL_CTRL, WXK_NUMPAD_ADD, ID_ZOOM_IN},
        {wxACCEL_CTRL, '-', ID_ZOOM_OUT},
        {wxACCEL_CTRL, WXK_NUMPAD_SUBTRACT, ID_ZOOM_OUT},
        {wxACCEL_CTRL, '0', ID_FIT_ALL},
        {wxACCEL_NORMAL, WXK_F1, ID_HELP},
        {wxACCEL_CTRL, 'Q', ID_QUIT},
    };
}

void MainFrame::InstallShortcuts() {
    // The accelerator table makes its own copy of the entries, so this local list may go when the
    // method returns.
    const std::vector<wxAcceleratorEntry> entries = MainFrameShortcuts();
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(entries.size()), entries.data()));
}

wxAboutDialogInfo ProgramAboutInfo() {
    wxAboutDialogInfo info;
    info.SetName("Pulvane");
    info.SetVersion(PULVANE_VERSION);
    // Drops the file name and keeps the folder; the flag keeps the drive too, so "C:\data\a.ini"
    // gives "C:\data" and not "\data".
    const wxString folder =
        wxFileName(wxString::FromUTF8(SettingsFilePath())).GetPath(wxPATH_GET_VOLUME);
    info.SetDescription(_("Záznam, stažení a zobrazení průtoku a tlaku z dataloggeru Pulvane") +
                        "\n\n" + wxString::Format(_("Složka nastavení: %s"), folder));
    info.SetCopyright(_("© 2026 Autoři programu Pulvane"));
    info.SetLicence(_("Všechna práva vyhrazena. Licence ke kopírování, úpravám ani šíření "
                      "tohoto programu nebyla vydána."));
    return info;
}

void MainFrame::OnAbout(wxCommandEvent&) {
    wxAboutBox(ProgramAboutInfo(), this);
}
