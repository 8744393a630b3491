// The measurement tools: a cursor on the primary-axis curve (flow, volume, or pressure when it
// is the only graph) or on the right-hand pressure curve, and the read-out of the sample it
// marks.
#include "analysis/SampleReading.h"
#include "app/ArdoButton.h"
#include "app/CommandIds.h"
#include "app/Images.h"
#include "settings/AppSettings.h"
#include "frame/MainFrame.h"
#include "lcd/LCDDisplay.h"
#include "units/UnitTexts.h"
#include "i18n/NumberText.h"
#include "i18n/Translate.h"

#include <wx/menu.h>

#include <optional>

namespace {
// The flow display's text of a reading: its flow, or its volume in the volume graph, in the
// units the window shows the recording in.
wxString FlowReadoutText(const SampleReading& reading, const ShownUnits& units, bool volume) {
    return FormatFlowReading(volume ? units.Volume(reading.volume) : units.Flow(reading.flow),
                             units.units.flow);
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
    const wxString pressureText = wxString::Format("%.2f", reading->pressure);
    m_flowDisplay->SetValue(
        ShownDecimals(FlowReadoutText(*reading, ShownUnitsOf(shown), volumeMode)));
    m_pressureDisplay->SetValue(ShownDecimals(pressureText));
    m_clock->SetSeconds(static_cast<long>(reading->time));
    m_readoutsRecordingUid = reading->recordingUid;
    m_readoutsTime = reading->time;
    // The flow is kept as a measurement when the flow tool read it off the flow curve, in the
    // unit the recording's values are in (an export in another unit converts it); the volume
    // is read out on the flow display but not kept.
    if (event.axis == mpMeasurementEvent::Axis::Primary &&
        m_graph.Mode().LeftAxis() == GraphQuantity::Flow)
        shown.flowMeasurement = FormatFlowReading(reading->flow, reading->units.flow);
    shown.pressureMeasurement = pressureText;

    const wxString title = shown.GetTitle().empty() ? wxString::Format(_("recording %d"), m_session.Selected() + 1)
                                                    : ShownTitle(shown.GetTitle());
    const long seconds = static_cast<long>(reading->time);
    SetStatusText(wxString::Format(_("Read-outs: %s at %02ld:%02ld:%02ld"), title, seconds / 3600,
                                   seconds / 60 % 60, seconds % 60),
                  0);
}

void MainFrame::ShowMeasuredReadouts() {
    const Storage* shown = m_session.SelectedRecording();
    if (!shown || m_readoutsRecordingUid == 0 || shown->GetUid() != m_readoutsRecordingUid)
        return;
    if (const std::optional<SampleReading> reading = ReadingAt(*shown, m_readoutsTime)) {
        const bool volumeMode = m_graph.Mode().LeftAxis() == GraphQuantity::Volume;
        m_flowDisplay->SetValue(
            ShownDecimals(FlowReadoutText(*reading, ShownUnitsOf(*shown), volumeMode)));
    }
}

void MainFrame::OnSpanTool(wxCommandEvent&) {
    m_span.Toggle();
}

const Storage* MainFrame::ShownRecording() const {
    const uint64_t uid = m_graph.ShownUid();
    if (uid == 0)
        return nullptr;
    for (const Storage& s : m_session.Recordings())
        if (s.GetUid() == uid)
            return &s;
    return nullptr;
}

void MainFrame::EndMeasurements() {
    // The measurement tools go off by their own handlers.
    const GraphState& state = m_graph.State();
    if (state.measureFlow) {
        wxCommandEvent off(wxEVT_BUTTON, ID_MEASURE_FLOW);
        OnMeasureFlow(off);
    }
    if (state.measurePressure) {
        wxCommandEvent off(wxEVT_BUTTON, ID_MEASURE_PRESSURE);
        OnMeasurePressure(off);
    }
}

void MainFrame::ShowSpanToolState(bool on) {
    m_spanButton->SetNormalImage(ButtonImage(Art::Span, on ? ArtState::Pressed : ArtState::Normal));
    if (wxMenuBar* bar = GetMenuBar())
        if (wxMenuItem* item = bar->FindItem(ID_SPAN_TOOL))
            item->Check(on);
}
