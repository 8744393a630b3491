#include "settings/AppSettings.h"
#include "frame/MainFrame.h"
#include "app/TipsDialog.h"

// A new modeless dialog every time; earlier ones live on, hidden, until the main window goes.
void MainFrame::OnTips(wxCommandEvent&) {
    auto* tips = new TipsDialog(this, TheSettings().showTips);
    tips->Show(true);
}
