// Colour and line width of the graph's curves.
#include "app/CommandIds.h"
#include "frame/MainFrame.h"
#include "graph/PenDialog.h"
#include "plot/mpWindow.h"

#include <wx/colordlg.h>
#include <wx/colourdata.h>

// Returns true only when the user confirms, with the choice left in m_seriesColour. Cancelling
// keeps the former colour there.
bool MainFrame::ChooseColour() {
    wxColourData data;
    data.SetChooseFull(true);
    // Fills the dialog's 16 custom slots with a grey ramp in steps of 16, from 0 (black) to 240.
    for (int i = 0; i < 16; ++i)
        data.SetCustomColour(i, wxColour(16 * i, 16 * i, 16 * i));
    wxColourDialog dialog(this, &data);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    m_seriesColour = dialog.GetColourData().GetColour();
    return true;
}

namespace {
// The quantity whose curves a colour or line command restyles.
GraphQuantity StyledQuantity(int id) {
    switch (id) {
    case ID_COLOUR_FLOW:
    case ID_LINE_FLOW:
        return GraphQuantity::Flow;
    case ID_COLOUR_VOLUME:
    case ID_LINE_VOLUME:
        return GraphQuantity::Volume;
    case ID_COLOUR_PRESSURE:
    case ID_LINE_PRESSURE:
        return GraphQuantity::Pressure;
    default:
        // None makes both handlers return before a dialog opens.
        return GraphQuantity::None;
    }
}
} // namespace

void MainFrame::OnColour(wxCommandEvent& event) {
    const GraphQuantity quantity = StyledQuantity(event.GetId());
    // The order matters: an unknown command is turned away before ChooseColour can show its
    // dialog.
    if (quantity == GraphQuantity::None || !ChooseColour())
        return;
    m_graph.SetCurvePen(quantity, wxPen(m_seriesColour, 5, wxPENSTYLE_SOLID));
    m_plot->RefreshView();
}

void MainFrame::OnLineWidth(wxCommandEvent& event) {
    const GraphQuantity quantity = StyledQuantity(event.GetId());
    if (quantity == GraphQuantity::None)
        return;
    // The quantity is not None here, so there is a curve to take the present width from. When
    // ChooseWidth returns false, the curves stay as they are.
    int width = m_graph.CurveWidth(quantity);
    if (!ChooseWidth(this, width))
        return;
    m_graph.SetCurveWidth(quantity, width);
    m_plot->RefreshView();
}
