// The measurement tools: a cursor on the primary-axis curve (flow, volume, or pressure when it
// is the only graph) or on the right-hand pressure curve, and the read-out of the sample it
// marks.
#include "analysis/SampleReading.h"
#include "settings/AppSettings.h"
#include "frame/MainFrame.h"
#include "lcd/LCDDisplay.h"
#include "units/UnitTexts.h"
#include "i18n/NumberText.h"
#include "i18n/Translate.h"

#include <optional>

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

void MainFrame::OnMeasurement(mpMeasurementEvent& event) {
    Storage* selected = m_session.SelectedRecording();
    if (!selected)
        return;
    Storage& shown = *selected;
    // Every read-out shows the one sample under the cursor: flow (or volume), pressure and the
    // clock all come from the same instant of the recording shown.
    const std::optional<SampleReading> reading = ReadingAt(shown, event.time);
    if (!reading)
        return;

    const bool volumeMode = m_graph.Mode().LeftAxis() == GraphQuantity::Volume;
    // The recording keeps the file's format ("12.60"); the displays show the language's.
    const wxString flowText =
        FormatFlowReading(volumeMode ? reading->volume : reading->flow, reading->units.flow);
    const wxString pressureText = wxString::Format("%.2f", reading->pressure);
    m_flowDisplay->SetValue(ShownDecimals(flowText));
    m_pressureDisplay->SetValue(ShownDecimals(pressureText));
    m_clock->SetSeconds(static_cast<long>(reading->time));
    m_readoutsRecordingUid = reading->recordingUid;
    // The flow is kept as a measurement when the flow tool read it off the flow curve; the
    // volume is read out on the flow display but not kept.
    if (event.axis == mpMeasurementEvent::Axis::Primary &&
        m_graph.Mode().LeftAxis() == GraphQuantity::Flow)
        shown.flowMeasurement = flowText;
    shown.pressureMeasurement = pressureText;

    const wxString title = shown.GetTitle().empty() ? wxString::Format(_("recording %d"), m_session.Selected() + 1)
                                                    : ShownTitle(shown.GetTitle());
    const long seconds = static_cast<long>(reading->time);
    SetStatusText(wxString::Format(_("Read-outs: %s at %02ld:%02ld:%02ld"), title, seconds / 3600,
                                   seconds / 60 % 60, seconds % 60),
                  0);
}

void MainFrame::OnSpanTool(wxCommandEvent&) {
    m_span.Toggle();
}
