// The measurement tools: a cursor on the primary-axis curve (flow, volume, or pressure when it
// is the only graph) or on the right-hand pressure curve, and the read-out of the sample it
// marks.
#include "settings/AppSettings.h"
#include "frame/MainFrame.h"
#include "lcd/LCDDisplay.h"
#include "units/UnitTexts.h"

namespace {
// A number the canvas wrote with "%f"; 0 when the text is not one.
double ReadNumber(const wxString& text) {
    double value = 0;
    if (!text.ToCDouble(&value) && !text.ToDouble(&value))
        value = 0;
    return value;
}
} // namespace

void MainFrame::OnMeasureFlow(wxCommandEvent&) {
    m_graph.Press(GraphButton::MeasureFlow);
    ShowGraphButtons();
    m_graph.RebuildGraph();
}

void MainFrame::OnMeasurePressure(wxCommandEvent&) {
    m_graph.Press(GraphButton::MeasurePressure);
    ShowGraphButtons();
    m_graph.RebuildGraph();
}

void MainFrame::OnMeasurement(wxCommandEvent& event) {
    const wxString values = event.GetString();
    Storage* shown = m_session.SelectedRecording();

    if (event.GetInt() == 2) {
        // The right-hand pressure curve sends its ordinate only.
        const wxString text = wxString::Format("%.2f", ReadNumber(values.BeforeFirst(' ')));
        m_pressureDisplay->SetValue(text);
        if (shown)
            shown->pressureMeasurement = text;
        return;
    }
    if (event.GetInt() != 1)
        return;

    const double x = ReadNumber(values.BeforeFirst(' '));
    const double y = ReadNumber(values.AfterFirst(' '));
    const int flowUnit = shown ? shown->flowUnit : TheSettings().flowUnit;
    switch (m_graph.Mode().LeftAxis()) {
    case GraphQuantity::Flow: {
        const wxString text = FormatFlowReading(y, flowUnit);
        m_flowDisplay->SetValue(text);
        m_clock->SetSeconds(static_cast<long>(x));
        if (shown)
            shown->flowMeasurement = text;
        break;
    }
    case GraphQuantity::Pressure: {
        const wxString text = wxString::Format("%.2f", y);
        m_pressureDisplay->SetValue(text);
        m_clock->SetSeconds(static_cast<long>(x));
        if (shown)
            shown->pressureMeasurement = text;
        break;
    }
    case GraphQuantity::Volume:
        // The volume is read out on the flow display but not kept as a measurement.
        m_flowDisplay->SetValue(FormatFlowReading(y, flowUnit));
        m_clock->SetSeconds(static_cast<long>(x));
        break;
    case GraphQuantity::None:
        break;
    }
}

void MainFrame::OnSpanTool(wxCommandEvent&) {
    m_span.Toggle();
}
