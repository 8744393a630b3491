// Opening and saving workspace files, and the CSV export of one recording.
#include "settings/AppSettings.h"
#include "recordings/FileNameBytes.h"
#include "app/CommandIds.h"
#include "app/FileDialogs.h"
#include "frame/MainFrame.h"
#include "app/Question.h"
#include "i18n/Messages.h"
#include "recordings/CsvExport.h"
#include "recordings/OpenWorkspace.h"
#include "recordings/WorkspaceFile.h"
#include "i18n/Translate.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

namespace {
std::string Native(const wxString& path) {
    return FileNameBytes(path);
}
} // namespace

void MainFrame::OnOpenWorkspace(wxCommandEvent&) {
    if (RefuseDuringLiveRun())
        return;
    if (!OfferToSaveBeforeReplacing())
        return;
    wxFileDialog dialog(this, _("Otevrít Zorq KTX pracovní plochu"), "", "",
                        _("Zorq files (*.zorq)|*.zorq"), wxFD_OPEN, wxDefaultPosition,
                        wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK || ChosenPath(dialog).empty())
        return;
    if (ReadWorkspace(ChosenPath(dialog))) {
        SetTitle(dialog.GetFilename());
        ForgetLiveReadouts();
    }
}

bool MainFrame::ReadWorkspace(const wxString& path) {
    WorkspaceOpening opening = OpenWorkspaceFile(Native(path));
    const WorkspaceReadResult& result = opening.read;
    if (opening.outcome == OpenOutcome::NotOpened) {
        wxLogError("%s", _(kMsgCannotOpenForReading));
        if (result.status != WorkspaceStatus::OpenFailed)
            wxLogError(_("%s: line %d: %s"), path, result.line,
                       wxString::FromUTF8(result.description));
        return false;
    }
    m_workspace = std::move(opening.recordings);
    m_selected = -1;
    ApplyOpenedSettings(result, TheSettings());
    UpdateFlowUnitChecks();
    RefreshRecordingList();
    wxListEvent none;
    OnListItemDeselected(none);
    if (opening.outcome == OpenOutcome::Damaged) {
        // Keep what was whole, and make sure a plain Save cannot overwrite the damaged file
        // with less than it holds.
        wxLogError(_("The file is damaged at line %d (%s): the %zu complete recordings before "
                     "it were read."),
                   result.line, wxString::FromUTF8(result.description), m_workspace.size());
        m_fileName.clear();
        m_saved = false;
        return true;
    }
    m_fileName = path;
    m_saved = true;
    return true;
}

void MainFrame::OnSaveWorkspace(wxCommandEvent&) {
    SaveWorkspace();
}

bool MainFrame::SaveWorkspace() {
    if (m_fileName.empty())
        return SaveWorkspaceAs();
    return WriteWorkspace(m_fileName);
}

bool MainFrame::OfferToSaveBeforeReplacing() {
    return OfferToSave(_("Pracovní plocha obsahuje neuložené záznamy. Uložit je?"),
                       _("Neuložené záznamy"));
}

bool MainFrame::OfferToSave(const wxString& message, const wxString& caption) {
    if (m_saved || m_workspace.empty())
        return true;
    wxMessageDialog ask(nullptr, message, caption, wxYES_NO | wxCANCEL | wxICON_INFORMATION);
    LabelButtonsInProgramLanguage(ask);
    switch (ask.ShowModal()) {
    case wxID_YES:
        return SaveWorkspace();
    case wxID_NO:
        return true;
    default:
        return false;
    }
}

void MainFrame::OnSaveWorkspaceAs(wxCommandEvent&) {
    SaveWorkspaceAs();
}

bool MainFrame::SaveWorkspaceAs() {
    wxFileDialog dialog(this, _("Uložit dialog pracovního prostoru"), "", "",
                        _("KTX files (*.zorq)|*.zorq||"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK || ChosenPath(dialog).empty())
        return false;
    const wxString path = AppendExtensionIfMissing(ChosenPath(dialog), ".zorq");
    if (!WriteWorkspace(path))
        return false;
    m_fileName = path;
    SetTitle(dialog.GetFilename());
    return true;
}

bool MainFrame::WriteWorkspace(const wxString& path) {
    std::string error;
    if (!WriteWorkspaceFile(Native(path), m_workspace, &error)) {
        wxLogError(_(kMsgCannotWriteFile), path, wxString::FromUTF8(error));
        m_saved = false;
        return false;
    }
    m_saved = true;
    return true;
}

void MainFrame::OnExportCsv(wxCommandEvent&) {
    // Ctrl+E arrives also while the menu item is disabled (no recording selected).
    if (!m_dataMenu->IsEnabled(ID_EXPORT_CSV))
        return;
    const long row = m_list->GetFocusedItem();
    if (row < 0 || row >= static_cast<long>(m_workspace.size()))
        return;
    const Storage& recording = m_workspace[static_cast<size_t>(row)];
    wxFileDialog dialog(this, _("Excel Export"), "", ProposedCsvName(recording.GetStartText()),
                        _("Soubory aplikace Excel (*.csv)|*.csv||"),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize,
                        "filedlg");
    if (dialog.ShowModal() != wxID_OK || ChosenPath(dialog).empty())
        return;
    const wxString path = AppendExtensionIfMissing(ChosenPath(dialog), ".csv");
    if (!WriteCsvFile(Native(path), path, recording, recording.flowUnit)) {
        wxMessageBox(_(kMsgCannotWriteCsv), _("Message"), wxOK | wxCENTRE, nullptr);
    }
}
