// The download of the logger's memory and its erasure: the main window's side. The sequence
// and the erase rule are the core's (operations/); here are the progress dialog, the
// questions as dialogs, the Workspace on the screen and the messages.
#include "settings/AppSettings.h"
#include "frame/MainFrame.h"
#include "frame/WindowQuestions.h"
#include "app/Question.h"
#include "i18n/Messages.h"
#include "device/ArdoUSB.h"
#include "device/LoggerAccess.h"
#include "operations/DownloadOperation.h"
#include "operations/EraseOperation.h"
#include "recordings/LoggerDownload.h"
#include "recordings/WorkspaceSession.h"
#include "i18n/Translate.h"

#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>

#include <memory>
#include <optional>

namespace {

bool AskToEraseAll(wxWindow* parent) {
    wxMessageDialog ask(parent, _("Zvolte OK pro vymazání VŠECH dat na zarízení KTX-2"),
                        _("Upozornení: Vymazat data"),
                        wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_NONE);
    LabelButtonsInProgramLanguage(ask);
    return ask.ShowModal() == wxID_OK;
}

bool AskYesNo(const wxString& message, const wxString& caption, long style) {
    wxMessageDialog ask(nullptr, message, caption, style);
    LabelButtonsInProgramLanguage(ask);
    return ask.ShowModal() == wxID_YES;
}

} // namespace

class MainFrame::LoggerAnswers : public DownloadQuestions {
public:
    explicit LoggerAnswers(MainFrame& frame)
        : m_frame(frame), m_unsaved(QuestionsBeforeReplacing(frame)) {}

    UnsavedAnswer AskToSaveUnsaved() override { return m_unsaved.AskToSaveUnsaved(); }
    bool SaveForUser() override { return m_unsaved.SaveForUser(); }
    bool TakeLogger(LoggerHold& hold) override { return m_frame.TakeLogger(hold); }

    void Progress(DownloadPhase phase, uint32_t count) override {
        // A download whose reads disagreed reads its header again: the dialog stays.
        if (phase == DownloadPhase::HeaderRead && !m_progress) {
            m_progress = std::make_unique<wxProgressDialog>(
                _("NaCítání..."),
                wxString::Format(_("NaCítání %d souboru z pameti KTX. Prosím, Cekejte..."),
                                 static_cast<int>(count)),
                100, nullptr, wxPD_APP_MODAL | wxPD_AUTO_HIDE);
        }
        if (m_progress)
            m_progress->Pulse(wxEmptyString);
    }
    void ReadingOver(const LoggerDownloadResult& read) override {
        if (read.failure != DownloadFailure::Header && read.failure != DownloadFailure::Version)
            m_frame.UpdateFlowUnitChecks();
        // The reading is over: the questions that follow are not part of it.
        m_progress.reset();
    }
    void Warn(const wxString& warning) override { wxLogWarning("%s", warning); }
    // Nothing to replace the Workspace with: it stays, with its file name, as it was.
    bool SaveWithoutRecordings() override { return false; }
    void Replaced() override {
        m_frame.SetTitle(_("Bez názvu"));
        m_frame.ShowReplacedWorkspace();
    }
    bool SaveNewData() override {
        return AskYesNo(_("Uložit soubory na jednotku poCítaCe?"), _("Uložit nová data?"),
                        wxYES_NO | wxICON_INFORMATION);
    }
    std::optional<SaveTarget> ChooseSaveTarget() override {
        wxString path;
        if (!m_frame.ChooseWorkspaceFile(path, m_fileName))
            return std::nullopt;
        return SaveTarget{path, {}};
    }
    void Saved(const SaveTarget&, size_t, int64_t) override { m_frame.SetTitle(m_fileName); }
    bool OffersErase() override { return true; }
    bool ConfirmUncalibratedErase() override {
        return AskYesNo(_(kMsgEraseUncalibratedQuestion), _("Upozornení: Vymazat data"),
                        wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    }
    bool ConfirmDoubtfulErase() override {
        return AskYesNo(_(kMsgEraseDoubtfulQuestion), _("Upozornení: Vymazat data"),
                        wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    }
    bool ConfirmErase() override { return AskToEraseAll(&m_frame); }

private:
    MainFrame& m_frame;
    WindowQuestions m_unsaved;
    std::unique_ptr<wxProgressDialog> m_progress;
    wxString m_fileName; // of the file chosen, for the title
};

void MainFrame::OnDownload(wxCommandEvent&) {
    if (RefuseDuringLiveRun())
        return;
    LoggerAnswers answers(*this);
    const DownloadOperationResult result =
        DownloadToWorkspace(*m_usb, TheSettings(), m_session, answers);
    switch (result.outcome) {
    case DownloadOutcome::NoRecordings:
        wxMessageBox(_("Zarízení neobsahuje žádné záznamy."), _("Message"), wxOK | wxCENTRE,
                     nullptr);
        break;
    case DownloadOutcome::NotErased:
        // Saved: the logger keeps what the file may lack.
        wxLogWarning("%s", result.message);
        break;
    case DownloadOutcome::ReadFailed:
    case DownloadOutcome::SaveFailed:
    case DownloadOutcome::NotDurable:
    case DownloadOutcome::EraseFailed:
        wxLogError("%s", result.message);
        break;
    case DownloadOutcome::Declined:
    case DownloadOutcome::LoggerBusy:
    case DownloadOutcome::NotSaved:
    case DownloadOutcome::Saved:
    case DownloadOutcome::UncalibratedNotErased:
    case DownloadOutcome::DoubtfulNotErased:
    case DownloadOutcome::NothingToErase:
    case DownloadOutcome::EraseDeclined:
    case DownloadOutcome::Erased:
        break;
    }
}

void MainFrame::OnEraseMemory(wxCommandEvent&) {
    if (RefuseDuringLiveRun())
        return;
    // Asked before the logger is held: a Cancel sends nothing at all.
    LoggerAnswers answers(*this);
    const EraseOperationResult result = EraseLogger(*m_usb, answers);
    if (result.outcome == EraseOutcome::Failed)
        wxLogError("%s", result.message);
}
