/*
 * Gives the recording list's methods and event handlers empty bodies. Setting up or refreshing the
 * list leaves it as it is, and selecting, renaming, deleting or filtering has no effect.
 */
#include "app/MainFrame.h"

#include <wx/listctrl.h>

// Not built yet.
void MainFrame::RefreshRecordingList() {}
void MainFrame::SetUpRecordingList() {}
void MainFrame::OnListItemSelected(wxListEvent&) {}
void MainFrame::OnListItemDeselected(wxListEvent&) {}
void MainFrame::OnListItemActivated(wxListEvent&) {}
void MainFrame::OnRenameRecording(wxCommandEvent&) {}
void MainFrame::OnNote(wxCommandEvent&) {}
void MainFrame::OnTextField(wxCommandEvent&) {}
void MainFrame::OnTargetFlow(wxCommandEvent&) {}
void MainFrame::OnDeleteRecording(wxCommandEvent&) {}
void MainFrame::OnFilter(wxCommandEvent&) {}
void MainFrame::OnFilterSettings(wxCommandEvent&) {}
