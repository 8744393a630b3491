// The habits of a desktop program: File > New, the workspaces opened last in the File menu,
// and the window's size, place and maximised state kept between runs.
#include "settings/AppSettings.h"
#include "settings/WindowState.h"
#include "files/FileNameBytes.h"
#include "frame/MainFrame.h"
#include "i18n/Translate.h"

#include <wx/display.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menu.h>

namespace {
// The path is derived from that of the settings file, so wherever the settings lie decides where
// the window state goes.
std::string StatePath() {
    return WindowStatePath(SettingsFilePath());
}
} // namespace

// An empty path, or a call before the menu bar exists, does nothing. The path is made absolute so
// that the entry still works when the current folder is another one. A path already listed moves
// to the top instead of appearing twice.
void MainFrame::RememberRecentFile(const wxString& path) {
    if (m_recentFiles && !path.empty())
        m_recentFiles->AddFileToHistory(wxFileName(path).GetAbsolutePath());
}

// Both checks come before StartNew, because either may stop the command while the old workspace is
// still untouched.
void MainFrame::OnNewWorkspace(wxCommandEvent&) {
    if (RefuseDuringLiveRun())
        return;
    if (!OfferToSaveBeforeReplacing())
        return;
    m_session.StartNew();
    SetTitle(_("Bez názvu"));
    ShowReplacedWorkspace();
}

void MainFrame::OnRecentFile(wxCommandEvent& event) {
    // The third entry has the id wxID_FILE1 + 2 and gives 2. An id below wxID_FILE1 would wrap
    // round to a huge number and be turned away by the check against the count.
    const size_t index = static_cast<size_t>(event.GetId() - wxID_FILE1);
    if (!m_recentFiles || index >= m_recentFiles->GetCount())
        return;
    const wxString path = m_recentFiles->GetHistoryFile(index);
    if (RefuseDuringLiveRun())
        return;
    // Tested before the offer to save, so that nobody is asked about unsaved recordings for a file
    // that cannot be opened anyway.
    if (!wxFileName::FileExists(path)) {
        wxLogError(_("%s is no longer there: it is taken off the list."), path);
        m_recentFiles->RemoveFileFromHistory(index);
        return;
    }
    if (!OfferToSaveBeforeReplacing())
        return;
    // The title changes only after a successful read; otherwise the old one stays.
    if (ReadWorkspace(path))
        SetTitle(wxFileName(path).GetFullName());
}

void MainFrame::RestoreWindowState() {
    const WindowState state = LoadWindowState(StatePath());
    // Each path added goes to the top of the list, so the saved list is read backwards: A, B, C is
    // added as C, B, A and shows as A, B, C again.
    for (auto it = state.recentFiles.rbegin(); it != state.recentFiles.rend(); ++it)
        m_recentFiles->AddFileToHistory(wxString::FromUTF8(*it));
    if (!state.placed)
        return;
    // Only a place on a display there is now (a second monitor may have gone since).
    const wxRect saved(state.x, state.y, state.width, state.height);
    // Tests a point slightly inside the top left corner, where the title bar can be grabbed. A
    // window saved at (1920, 0) is tested at (1960, 10); with no display there, only its size is
    // restored.
    if (wxDisplay::GetFromPoint(saved.GetTopLeft() + wxPoint(40, 10)) == wxNOT_FOUND)
        SetSize(saved.GetSize());
    else
        SetSize(saved);
    // Maximised after the size is set, so that restoring the window later returns it to the saved
    // size.
    if (state.maximised)
        Maximize();
}

void MainFrame::SaveWindowState() {
    WindowState state;
    // A maximised or minimised window keeps the size it will return to.
    if (!IsIconized()) {
        const wxRect place = IsMaximized() ? wxRect(GetPosition(), GetSize()) : GetRect();
        state.placed = true;
        state.x = place.x, state.y = place.y;
        state.width = place.width, state.height = place.height;
        state.maximised = IsMaximized();
        if (state.maximised) {
            // The place saved earlier is written again in place of the maximised one. With no
            // earlier place, the maximised rectangle stays as the only one known.
            const WindowState before = LoadWindowState(StatePath());
            if (before.placed) {
                state.x = before.x, state.y = before.y;
                state.width = before.width, state.height = before.height;
            }
        }
    } else {
        state = LoadWindowState(StatePath());
    }
    // A state loaded above still carries the list of the last save, so it is emptied and filled
    // from the current history. Entry 0 is the latest, the order RestoreWindowState expects.
    state.recentFiles.clear();
    for (size_t i = 0; m_recentFiles && i < m_recentFiles->GetCount(); ++i)
        state.recentFiles.push_back(m_recentFiles->GetHistoryFile(i).utf8_string());
    ::SaveWindowState(StatePath(), state);
}
