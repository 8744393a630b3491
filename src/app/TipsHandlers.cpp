#include "app/MainFrame.h"

#include <wx/listctrl.h>

// Not built yet.
void MainFrame::OnTips(wxCommandEvent&) {}
