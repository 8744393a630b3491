// Opening and saving workspace files, and the CSV export of one recording.
#include "settings/AppSettings.h"
#include "files/FileNameBytes.h"
#include "app/CommandIds.h"
#include "app/FileDialogs.h"
#include "files/SameFile.h"
#include "frame/MainFrame.h"
#include "frame/WindowQuestions.h"
#include "app/Question.h"
#include "i18n/Messages.h"
#include "formats/Formats.h"
#include "recordings/CsvExport.h"
#include "recordings/OpenWorkspace.h"
#include "recordings/WorkspaceSession.h"
#include "recordings/WorkspaceFile.h"
#include "i18n/Translate.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace {
std::string Native(const wxString& path) {
    return FileNameBytes(path);
}
} // namespace

// The live run check and the offer to save come before the file dialog, so cancelling that dialog
// leaves the workspace open, with whatever was saved in between.
void MainFrame::OnOpenWorkspace(wxCommandEvent&) {
    if (RefuseDuringLiveRun())
        return;
    if (!OfferToSaveBeforeReplacing())
        return;
    wxFileDialog dialog(this, _("Otevrít Zorq KTX pracovní plochu"), FileDialogStartFolder(), "",
                        _("Zorq files (*.zorq)|*.zorq"), wxFD_OPEN, wxDefaultPosition,
                        wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK || ChosenPath(dialog).empty())
        return;
    RememberFileDialogFolder(dialog);
    if (ReadWorkspace(ChosenPath(dialog)))
        SetTitle(dialog.GetFilename());
}

bool MainFrame::ReadWorkspace(const wxString& path, WorkspaceOpening* read) {
    const WorkspaceOpening opening =
        read ? m_session.Open(path, std::move(*read)) : m_session.Open(path);
    const WorkspaceReadResult& result = opening.read;
    if (opening.outcome == OpenOutcome::NotOpened) {
        wxLogError("%s", _(kMsgCannotOpenForReading));
        if (result.status != WorkspaceStatus::OpenFailed)
            wxLogError(_("%s: line %d: %s"), path, result.line,
                       wxString::FromUTF8(result.description));
        return false;
    }
    if (result.textFieldsCut > 0)
        wxLogWarning(_("%s: %d text fields longer than 64 KiB were cut to that length"), path,
                     result.textFieldsCut);
    ApplyOpenedSettings(result, TheSettings());
    UpdateFlowUnitChecks();
    ShowReplacedWorkspace();
    RememberRecentFile(path);
    // The newest recording is shown at once, selected as a click would select it.
    const int newest = NewestRecording(m_session.Recordings());
    if (newest >= 0) {
        m_list->Select(newest);
        m_list->Focus(newest);
        m_list->EnsureVisible(newest);
    }
    if (opening.outcome == OpenOutcome::Damaged) {
        // What was whole is kept; the session has no file name, so a plain Save cannot
        // overwrite the damaged file with less than it holds.
        wxLogError(wxPLURAL("The file is damaged at line %d (%s): the %zu complete recording "
                            "before it was read.",
                            "The file is damaged at line %d (%s): the %zu complete recordings "
                            "before it were read.",
                            m_session.Count()),
                   result.line, wxString::FromUTF8(result.description), m_session.Count());
    }
    return true;
}

void MainFrame::ShowReplacedWorkspace() {
    RefreshRecordingList();
    wxListEvent none;
    OnListItemDeselected(none);
    // The graph must not go on showing a recording of the workspace that was replaced.
    m_graph.ShowNothing(TheSettings().absoluteTime);
    ShowFilterButton(nullptr);
    ForgetLiveReadouts();
}

void MainFrame::OnSaveWorkspace(wxCommandEvent&) {
    SaveWorkspace();
}

bool MainFrame::SaveWorkspace() {
    if (m_session.FileName().empty())
        return SaveWorkspaceAs();
    std::string error;
    if (!m_session.Save(&error)) {
        wxLogError(_(kMsgCannotWriteFile), m_session.FileName(), wxString::FromUTF8(error));
        return false;
    }
    LetGoOfSavedJournals();
    return true;
}

bool MainFrame::OfferToSaveBeforeReplacing() {
    WindowQuestions questions = QuestionsBeforeReplacing(*this);
    return m_session.MayDiscard(questions);
}

// The session calls back through the questions object, so a message box and a Save As dialog may
// both run before this returns. Callers go on only when it is true.
bool MainFrame::OfferToSave(const wxString& message, const wxString& caption) {
    WindowQuestions questions(*this, message, caption);
    return m_session.MayDiscard(questions);
}

void MainFrame::OnSaveWorkspaceAs(wxCommandEvent&) {
    SaveWorkspaceAs();
}

bool MainFrame::SaveWorkspaceAs() {
    wxString path, fileName;
    if (!ChooseWorkspaceFile(path, fileName))
        return false;
    std::string error;
    if (!m_session.SaveAs(path, &error)) {
        wxLogError(_(kMsgCannotWriteFile), path, wxString::FromUTF8(error));
        return false;
    }
    LetGoOfSavedJournals();
    RememberRecentFile(path);
    SetTitle(fileName);
    return true;
}

bool MainFrame::ChooseWorkspaceFile(wxString& path, wxString& fileName) {
    wxFileDialog dialog(this, _("Uložit dialog pracovního prostoru"), FileDialogStartFolder(), "",
                        _("KTX files (*.zorq)|*.zorq||"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK || ChosenPath(dialog).empty())
        return false;
    RememberFileDialogFolder(dialog);
    path = AppendExtensionIfMissing(ChosenPath(dialog), ".zorq");
    fileName = dialog.GetFilename();
    return true;
}

void MainFrame::OnExportCsv(wxCommandEvent&) {
    // Ctrl+E arrives also while the menu item is disabled (no recording selected): the user
    // pressed it and hears why nothing opens.
    const long row = m_list->GetFocusedItem();
    if (!m_dataMenu->IsEnabled(ID_EXPORT_CSV) || !m_session.Has(row)) {
        SetStatusText(_("Select a recording in the list to export it"), 0);
        wxBell();
        return;
    }
    const Storage& recording = m_session.Recordings()[static_cast<size_t>(row)];
    // The CSV of the selected recording, or a workbook of every recording: a Czech
    // spreadsheet reads the CSV's decimal points as text, the workbook's numbers as numbers.
    const std::vector<const RecordingFormat*> offered = ExportDialogFormats();
    wxFileDialog dialog(this, _("Excel Export"), FileDialogStartFolder(),
                        ProposedCsvName(recording.GetStartText()), FileDialogWildcard(offered),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize,
                        "filedlg");
    if (dialog.ShowModal() != wxID_OK || ChosenPath(dialog).empty())
        return;
    RememberFileDialogFolder(dialog);
    const wxString chosen = ChosenPath(dialog);
    const RecordingFormat& format = FormatOfDialogAnswer(offered, dialog.GetFilterIndex(), chosen);
    const wxString path = AppendExtensionIfMissing(chosen, format.extension);
    // The open workspace file is what the recordings came from: never write over it.
    if (IsSameFile(Native(path), Native(m_session.FileName()))) {
        wxLogError(_(kMsgOutputIsInput), path);
        return;
    }
    RecordingExport what;
    what.path = Native(path);
    what.shownPath = path;
    what.recordings = &m_session.Recordings();
    what.recording = &recording;
    // In the unit the window shows: values and labels converted together (as saved when the
    // recording's values are in it).
    what.flowUnit = m_shownFlowUnit;
    std::string reason;
    if (!format.write(what, &reason)) {
        wxString text = _(kMsgCannotWriteCsv);
        if (!format.windowGuessesWhy && !reason.empty())
            text = wxString::Format(_(kMsgCannotWriteFile), path, wxString::FromUTF8(reason));
        wxMessageBox(text, _("Message"), wxOK | wxCENTRE, nullptr);
    }
}
