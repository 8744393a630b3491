/*
 * Gives three MainFrame command handlers empty bodies, so they do nothing.
 */
#include "app/MainFrame.h"

#include <wx/listctrl.h>

// Not built yet.
void MainFrame::OnPrint(wxCommandEvent&) {}
void MainFrame::OnPrintPreview(wxCommandEvent&) {}
void MainFrame::OnCapture(wxCommandEvent&) {}
