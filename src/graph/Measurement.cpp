// The measurement tools: a cursor on the primary-axis curve (flow, volume, or pressure when it
// is the only graph) or on the right-hand pressure curve, and the read-out of the sample it
// marks.
#include "app/AppSettings.h"
#include "app/ArdoButton.h"
#include "app/CommandIds.h"
#include "app/Images.h"
#include "app/MainFrame.h"
#include "graph/Units.h"
#include "lcd/LCDDisplay.h"
#include "plot/mpWindow.h"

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
    if (m_measureFlow) {
        m_measureFlow = false;
        m_measureFlowButton->SetNormalImage(ButtonImage(Art::MeasureFlow, ArtState::Normal));
        m_plot->SetCursorPrimary(false);
    } else {
        m_measureFlow = true;
        m_measureFlowButton->SetNormalImage(ButtonImage(Art::MeasureFlow, ArtState::Pressed));
        m_plot->SetCursorPrimary(true);
        // One tool at a time.
        if (m_measurePressure) {
            wxCommandEvent off(wxEVT_BUTTON, ID_MEASURE_PRESSURE);
            OnMeasurePressure(off);
        }
    }
    RebuildGraph();
}

void MainFrame::OnMeasurePressure(wxCommandEvent&) {
    if (m_measurePressure) {
        m_measurePressure = false;
        m_measurePressureButton->SetNormalImage(
            ButtonImage(Art::MeasurePressure, ArtState::Normal));
        m_plot->SetCursorSecondary(false);
    } else {
        m_measurePressure = true;
        m_measurePressureButton->SetNormalImage(
            ButtonImage(Art::MeasurePressure, ArtState::Pressed));
        m_plot->SetCursorSecondary(true);
        if (m_measureFlow) {
            wxCommandEvent off(wxEVT_BUTTON, ID_MEASURE_FLOW);
            OnMeasureFlow(off);
        }
    }
    RebuildGraph();
}

void MainFrame::OnMeasurement(wxCommandEvent& event) {
    const wxString values = event.GetString();
    Storage* shown = m_selected >= 0 && m_selected < static_cast<int>(m_workspace.size())
                         ? &m_workspace[static_cast<size_t>(m_selected)]
                         : nullptr;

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
    if (m_showFlow) {
        const wxString text = FormatFlowReading(y, TheSettings().flowUnit);
        m_flowDisplay->SetValue(text);
        m_clock->SetSeconds(static_cast<long>(x));
        if (shown)
            shown->flowMeasurement = text;
    } else if (m_showPressure && !m_showVolume) {
        const wxString text = wxString::Format("%.2f", y);
        m_pressureDisplay->SetValue(text);
        m_clock->SetSeconds(static_cast<long>(x));
        if (shown)
            shown->pressureMeasurement = text;
    } else if (m_showVolume) {
        // The volume is read out on the flow display but not kept as a measurement.
        m_flowDisplay->SetValue(FormatFlowReading(y, TheSettings().flowUnit));
        m_clock->SetSeconds(static_cast<long>(x));
    }
}
