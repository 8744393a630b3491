#include "frame/MainFrame.h"
#include "dialogs/SettingsDialog.h"
#include "device/LoggerAccess.h"
#include "app/CommandIds.h"

// The dialog reads the logger while it is built and writes only when asked; it lives for
// this one command and talks to the logger over the main window's link.
void MainFrame::OnDeviceSettings(wxCommandEvent&) {
    // Writing the settings would change the rate and units under a running live recording.
    if (RefuseDuringLiveRun())
        return;
    // Held while the dialog is open: what it writes back is what it read.
    LoggerHold hold;
    if (!TakeLogger(hold))
        return;
    auto* dialog = new SettingsDialog(this, *m_usb);
    const int answer = dialog->ShowModal();
    dialog->Destroy();
    // A logger that fixes its flow unit gave the settings its own: the window shows it.
    UpdateFlowUnitChecks();
    // The user chose to fetch the recordings before a new rate re-times them.
    if (answer == SettingsDialog::kDownloadFirst) {
        // The download goes on with the dialog's hold: the logger stays this command's.
        struct PassHold {
            LoggerHold*& slot;
            PassHold(LoggerHold*& slot, LoggerHold& hold) : slot(slot) { slot = &hold; }
            ~PassHold() { slot = nullptr; }
        } pass(m_commandHold, hold);
        wxCommandEvent download(wxEVT_MENU, ID_DOWNLOAD);
        OnDownload(download);
    }
}
