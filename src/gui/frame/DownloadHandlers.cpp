// The download of the logger's memory and its erasure: the main window's side. The request
// sequence and the decoding are in LoggerDownload; here are the progress dialog, the settings
// menu, the Workspace, the questions and the messages.
#include "settings/AppSettings.h"
#include "frame/MainFrame.h"
#include "app/Question.h"
#include "i18n/Messages.h"
#include "device/ArdoUSB.h"
#include "device/LoggerAccess.h"
#include "files/FileNameBytes.h"
#include "recordings/LoggerDownload.h"
#include "files/SafeFile.h"
#include "recordings/WorkspaceSession.h"
#include "i18n/Translate.h"

#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>

#include <memory>
#include <string>

void MainFrame::OnDownload(wxCommandEvent&) {
    if (RefuseDuringLiveRun())
        return;
    if (!OfferToSaveBeforeReplacing())
        return;
    // Held through the save and the erase: the memory erased is the memory read.
    LoggerHold hold;
    if (!TakeLogger(hold))
        return;
    std::unique_ptr<wxProgressDialog> progress;
    auto onProgress = [&](DownloadPhase phase, uint32_t count) {
        // A download whose reads disagreed reads its header again: the dialog stays.
        if (phase == DownloadPhase::HeaderRead && !progress) {
            progress = std::make_unique<wxProgressDialog>(
                _("NaCítání..."),
                wxString::Format(_("NaCítání %d souboru z pameti KTX. Prosím, Cekejte..."),
                                 static_cast<int>(count)),
                100, nullptr, wxPD_APP_MODAL | wxPD_AUTO_HIDE);
        }
        if (progress)
            progress->Pulse(wxEmptyString);
    };
    LoggerDownloadResult result = DownloadLoggerMemory(*m_usb, TheSettings(), onProgress);
    if (result.failure != DownloadFailure::Header && result.failure != DownloadFailure::Version)
        UpdateFlowUnitChecks();
    // The reading is over: the questions below are not part of it.
    progress.reset();
    if (!result.ok()) {
        // A failed or unconfirmed download changes nothing and asks nothing: no save, no erase.
        wxLogError("%s", result.FailureMessage());
        return;
    }
    if (!result.consistent()) {
        // The logger's table did not add up; what was consistent is kept, and the user hears
        // why some recordings are short or empty.
        wxLogWarning("%s", _(kMsgLoggerTableInconsistent) +
                               wxString::FromUTF8(result.decoded.description));
    }
    if (result.pressureUncalibrated)
        wxLogWarning("%s", _(kMsgLoggerUncalibrated));

    // The downloaded recordings are a new, untitled workspace: a plain Save must not write
    // them over the file the previous Workspace came from.
    if (!m_session.TakeDownload(result)) {
        // Nothing to replace the Workspace with: it stays, with its file name, as it was.
        wxMessageBox(_("Zarízení neobsahuje žádné záznamy."), _("Message"), wxOK | wxCENTRE,
                     nullptr);
        return;
    }
    SetTitle(_("Bez názvu"));
    ShowReplacedWorkspace();

    wxMessageDialog ask(nullptr, _("Uložit soubory na jednotku poCítaCe?"), _("Uložit nová data?"),
                        wxYES_NO | wxICON_INFORMATION);
    LabelButtonsInProgramLanguage(ask);
    if (ask.ShowModal() != wxID_YES)
        return;
    if (!SaveWorkspaceAs())
        return;
    // An uncalibrated logger's erase waits for the user's answer below; the session holds the
    // rest of the rule.
    const bool eraseAllowed =
        m_session.EraseAllowed() || (result.pressureUncalibrated && result.MayEraseOnceConfirmed());
    if (!eraseAllowed) {
        // What the table did not account for may still be in the logger's memory.
        wxLogWarning("%s", _(kMsgLoggerNotErased));
        return;
    }
    if (result.pressureUncalibrated) {
        wxMessageDialog confirm(nullptr, _(kMsgEraseUncalibratedQuestion),
                                _("Upozornení: Vymazat data"),
                                wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
        LabelButtonsInProgramLanguage(confirm);
        result.uncalibratedEraseConfirmed = confirm.ShowModal() == wxID_YES;
        if (!result.MayErase())
            return;
    }
    // The erase destroys the only other copy: the saved file must be on the disk first.
    std::string error;
    if (!SyncFileAndFolder(FileNameBytes(m_session.FileName()), &error)) {
        wxLogError("%s", wxString::Format(_(kMsgNotErasedNotDurable), m_session.FileName(),
                                          wxString::FromUTF8(error)));
        return;
    }
    EraseMemory();
}

void MainFrame::OnEraseMemory(wxCommandEvent&) {
    if (RefuseDuringLiveRun())
        return;
    // Asked before the logger is held: a Cancel sends nothing at all.
    if (!ConfirmErase())
        return;
    LoggerHold hold;
    if (!TakeLogger(hold))
        return;
    EraseNow();
}

bool MainFrame::ConfirmErase() {
    wxMessageDialog ask(this, _("Zvolte OK pro vymazání VŠECH dat na zarízení KTX-2"),
                        _("Upozornení: Vymazat data"), wxOK | wxCANCEL | wxICON_NONE);
    LabelButtonsInProgramLanguage(ask);
    return ask.ShowModal() == wxID_OK;
}

void MainFrame::EraseMemory() {
    if (ConfirmErase())
        EraseNow();
}

void MainFrame::EraseNow() {
    uint8_t errorCode = 0;
    if (!EraseLoggerMemory(*m_usb, errorCode))
        wxLogError("%s", LoggerFailureMessage(errorCode));
}
