/*
 * Gives four MainFrame event handlers empty bodies, so these events change nothing.
 */
#include "app/MainFrame.h"

#include <wx/listctrl.h>

// Not built yet.
void MainFrame::OnLiveStart(wxCommandEvent&) {}
void MainFrame::OnLiveStop(wxCommandEvent&) {}
void MainFrame::OnLiveTick(wxTimerEvent&) {}
void MainFrame::OnStatusTick(wxTimerEvent&) {}
