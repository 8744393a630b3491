#pragma once
// A window that shows the water-supply curve chart, drawn by the same cairo code as the
// report page so that the window and the PDF show one picture. The flow test window hands it
// the report's chart in the units of the form chosen (ReportSupplyChart).

#include "report/SupplyChart.h"

#include <wx/panel.h>

class SupplyChartPanel : public wxPanel {
public:
    SupplyChartPanel(wxWindow* parent, const wxSize& size);
    void SetChart(SupplyChart chart);
    const SupplyChart& Chart() const { return m_chart; }
    // The chart as the panel paints it, at its current size.
    wxImage Picture() const;

private:
    void OnPaint(wxPaintEvent& event);

    SupplyChart m_chart;
};
