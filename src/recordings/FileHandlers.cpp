/*
 * Gives the workspace and CSV export commands empty bodies. The three bool methods return false,
 * so their callers see no workspace saved or read.
 */
#include "app/MainFrame.h"

#include <wx/listctrl.h>

// Not built yet.
void MainFrame::OnOpenWorkspace(wxCommandEvent&) {}
void MainFrame::OnSaveWorkspace(wxCommandEvent&) {}
void MainFrame::OnSaveWorkspaceAs(wxCommandEvent&) {}
bool MainFrame::SaveWorkspaceAs() { return false; }
bool MainFrame::WriteWorkspace(const wxString&) { return false; }
bool MainFrame::ReadWorkspace(const wxString&) { return false; }
void MainFrame::OnExportCsv(wxCommandEvent&) {}
