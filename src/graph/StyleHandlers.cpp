// Colour and line width of the graph's curves.
#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "graph/PenDialog.h"
#include "plot/mpLayers.h"
#include "plot/mpWindow.h"

#include <wx/colordlg.h>
#include <wx/colourdata.h>

// On cancel m_seriesColour keeps its old value, so the caller must stop when this returns false.
// No curve is touched here; OnColour reads the member afterwards.
bool MainFrame::ChooseColour() {
    wxColourData data;
    data.SetChooseFull(true);
    // Greys in steps of 16, from 0 for i = 0 up to 240 for i = 15.
    for (int i = 0; i < 16; ++i)
        data.SetCustomColour(i, wxColour(16 * i, 16 * i, 16 * i));
    wxColourDialog dialog(this, &data);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    m_seriesColour = dialog.GetColourData().GetColour();
    return true;
}

void MainFrame::OnColour(wxCommandEvent& event) {
    if (!ChooseColour())
        return;
    // The pen is replaced whole, so choosing a colour also sets width 5 and a solid line, whatever
    // the curve had before.
    const wxPen pen(m_seriesColour, 5, wxPENSTYLE_SOLID);
    switch (event.GetId()) {
    case ID_COLOUR_FLOW:
        m_flowCurve->pen = pen;
        break;
    case ID_COLOUR_VOLUME:
        m_volumeCurve->pen = pen;
        break;
    case ID_COLOUR_PRESSURE:
        // RebuildGraph shows one or the other of these two, depending on whether pressure is the
        // only graph, so both must look alike.
        m_pressureCurve->pen = pen;
        m_pressureCurveRight->pen = pen;
        break;
    default:
        return;
    }
    m_plot->RefreshView();
}

void MainFrame::OnLineWidth(wxCommandEvent& event) {
    mpLayer* curve = nullptr;
    switch (event.GetId()) {
    case ID_LINE_FLOW:
        curve = m_flowCurve;
        break;
    case ID_LINE_VOLUME:
        curve = m_volumeCurve;
        break;
    case ID_LINE_PRESSURE:
        curve = m_pressureCurve;
        break;
    default:
        return;
    }
    int width = curve->pen.GetWidth();
    if (!ChooseWidth(this, width))
        return;
    // The width is remembered for the drawing mode it was chosen in, and comes back the next
    // time sample points are switched. The pressure width is not remembered.
    if (event.GetId() != ID_LINE_PRESSURE) {
        if (m_samples)
            m_pointWidth = width;
        else
            m_lineWidth = width;
    }
    // Changing the width on a copy of the curve's pen keeps its colour and style.
    wxPen pen = curve->pen;
    pen.SetWidth(width);
    curve->pen = pen;
    if (event.GetId() == ID_LINE_PRESSURE)
        m_pressureCurveRight->pen = pen;
    m_plot->RefreshView();
}
