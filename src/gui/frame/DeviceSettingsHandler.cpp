#include "frame/MainFrame.h"
#include "dialogs/SettingsDialog.h"
#include "device/LoggerAccess.h"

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
    dialog->ShowModal();
    dialog->Destroy();
}
