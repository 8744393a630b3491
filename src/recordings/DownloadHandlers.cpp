/*
 * Gives the download and erase methods of MainFrame empty bodies.
 */
#include "app/MainFrame.h"

#include <wx/listctrl.h>

// Not built yet.
void MainFrame::OnDownload(wxCommandEvent&) {}
void MainFrame::OnEraseMemory(wxCommandEvent&) {}
void MainFrame::EraseMemory() {}
