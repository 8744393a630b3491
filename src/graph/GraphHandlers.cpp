#include "app/MainFrame.h"

#include <wx/listctrl.h>

// Not built yet.
void MainFrame::BuildGraphLayers() {}
void MainFrame::RebuildGraph() {}
void MainFrame::ShowRecording(int index) { if (index >= 0) m_selected = index; }
void MainFrame::ApplyUnits(int) {}
void MainFrame::OnShowFlow(wxCommandEvent&) {}
void MainFrame::OnShowVolume(wxCommandEvent&) {}
void MainFrame::OnShowPressure(wxCommandEvent&) {}
void MainFrame::OnGrid(wxCommandEvent&) {}
void MainFrame::OnSamples(wxCommandEvent&) {}
void MainFrame::OnZoomIn(wxCommandEvent&) {}
void MainFrame::OnZoomOut(wxCommandEvent&) {}
void MainFrame::OnAbsoluteTime(wxCommandEvent&) {}
void MainFrame::OnMeasureFlow(wxCommandEvent&) {}
void MainFrame::OnMeasurePressure(wxCommandEvent&) {}
void MainFrame::OnMeasurement(wxCommandEvent&) {}
void MainFrame::OnNoteMoved(wxCommandEvent&) {}
bool MainFrame::ChooseColour() { return false; }
void MainFrame::OnColour(wxCommandEvent&) {}
void MainFrame::OnLineWidth(wxCommandEvent&) {}
