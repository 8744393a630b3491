// The graph buttons: graph selection, grid, sample points, zoom, absolute time, and the text
// box's position reported back from the canvas.
#include "app/AppSettings.h"
#include "app/ArdoButton.h"
#include "app/Images.h"
#include "app/MainFrame.h"
#include "plot/mpLayers.h"
#include "plot/mpWindow.h"

#include <wx/listctrl.h>
#include <wx/menuitem.h>

namespace {
wxString U8(const char* text) {
    return wxString::FromUTF8(text);
}

// A toggle button shows its state by its resting picture: the pressed one while on.
void ShowPressed(wxArdoButton* button, Art art, bool pressed) {
    button->SetNormalImage(ButtonImage(art, pressed ? ArtState::Pressed : ArtState::Normal));
}
} // namespace

void MainFrame::OnShowFlow(wxCommandEvent&) {
    if (m_showFlow) {
        m_showFlow = false;
        m_showVolume = false;
        ShowPressed(m_flowButton, Art::FlowGraph, false);
    } else {
        m_showFlow = true;
        m_showVolume = false;
        ShowPressed(m_flowButton, Art::FlowGraph, true);
        ShowPressed(m_volumeButton, Art::VolumeGraph, false);
        m_measureFlowButton->SetButtonLabel(U8("Merení prutoku"));
    }
    ApplyUnits(-1);
    RebuildGraph();
    m_plot->FitToData();
}

void MainFrame::OnShowVolume(wxCommandEvent&) {
    // The volume button only switches the volume graph on; the flow button switches it off.
    if (!m_showVolume) {
        m_showVolume = true;
        m_showFlow = false;
        ShowPressed(m_volumeButton, Art::VolumeGraph, true);
        ShowPressed(m_flowButton, Art::FlowGraph, false);
        m_measureFlowButton->SetButtonLabel(U8("Zmerit objemu"));
    }
    ApplyUnits(-1);
    RebuildGraph();
    m_plot->FitToData();
}

void MainFrame::OnShowPressure(wxCommandEvent&) {
    m_showPressure = !m_showPressure;
    ShowPressed(m_pressureButton, Art::PressureGraph, m_showPressure);
    ApplyUnits(-1);
    RebuildGraph();
    m_plot->FitToData();
}

void MainFrame::OnGrid(wxCommandEvent&) {
    m_grid = !m_grid;
    ShowPressed(m_gridButton, Art::Grid, m_grid);
    RebuildGraph();
}

void MainFrame::OnSamples(wxCommandEvent&) {
    m_samples = !m_samples;
    const int width = m_samples ? m_pointWidth : m_lineWidth;
    for (mpLayer* curve :
         {static_cast<mpLayer*>(m_flowCurve), static_cast<mpLayer*>(m_volumeCurve),
          static_cast<mpLayer*>(m_pressureCurve), static_cast<mpLayer*>(m_pressureCurveRight)}) {
        curve->pen = wxPen(curve->pen.GetColour(), width, wxPENSTYLE_SOLID);
        curve->continuous = !m_samples;
    }
    ShowPressed(m_samplesButton, Art::Samples, m_samples);
    RebuildGraph();
}

void MainFrame::OnZoomIn(wxCommandEvent&) {
    m_plot->ZoomIn();
}

void MainFrame::OnZoomOut(wxCommandEvent&) {
    m_plot->ZoomOut();
}

void MainFrame::OnAbsoluteTime(wxCommandEvent&) {
    AppSettings& settings = TheSettings();
    settings.absoluteTime = !settings.absoluteTime;
    if (m_absoluteTimeItem)
        m_absoluteTimeItem->Check(settings.absoluteTime);
    m_plot->SetAbsoluteTime(settings.absoluteTime);
    // The absolute time axis has a second label line (the date).
    m_plot->SetBottomMargin(settings.absoluteTime ? 45 : 35);
    m_plot->RefreshView();
    m_plot->FitToData();
}

void MainFrame::OnNoteMoved(wxCommandEvent& event) {
    auto* box = static_cast<mpInfoTextBox*>(event.GetClientData());
    if (!box)
        box = m_textBox;
    const long row = m_list->GetFocusedItem();
    if (row < 0 || row >= static_cast<long>(m_workspace.size()))
        return;
    // The box on the canvas belongs to the recording shown; a focused row that shows
    // something else (a live run redrawing recording 0, a row deleted meanwhile) must not
    // take its position.
    if (row != m_selected)
        return;
    Storage& recording = m_workspace[static_cast<size_t>(row)];
    const wxPoint at = box->GetPosition();
    recording.textBoxX = at.x;
    recording.textBoxY = at.y;
}
