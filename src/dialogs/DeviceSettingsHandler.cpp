#include "app/MainFrame.h"
#include "dialogs/SettingsDialog.h"

// The dialog reads the logger while it is built and writes only when asked; it lives for
// this one command.
void MainFrame::OnDeviceSettings(wxCommandEvent&) {
    // Writing the settings would change the rate and units under a running live recording.
    if (RefuseDuringLiveRun())
        return;
    auto* dialog = new SettingsDialog(this);
    dialog->ShowModal();
    dialog->Destroy();
}
