// The measurement tools: a cursor on the primary-axis curve (flow, volume, or pressure when it
// is the only graph) or on the right-hand pressure curve, and the read-out of the sample it
// marks.
#include "settings/AppSettings.h"
#include "frame/MainFrame.h"
#include "lcd/LCDDisplay.h"
#include "units/UnitTexts.h"
#include "i18n/NumberText.h"
#include "i18n/Translate.h"

#include <algorithm>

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
    const int curve = event.GetInt();
    if (curve != 1 && curve != 2)
        return;
    Storage* selected = m_session.SelectedRecording();
    if (!selected)
        return;
    Storage& shown = *selected;
    const int count = std::min({shown.GetSampleCount(), static_cast<int>(shown.flow.size()),
                                static_cast<int>(shown.pressure.size()),
                                static_cast<int>(shown.volume.size())});
    if (count <= 0)
        return;

    // Every read-out shows the one sample under the cursor: flow (or volume), pressure and the
    // clock all come from the same instant of the recording shown.
    const wxString values = event.GetString();
    const double x = ReadNumber(values.BeforeFirst(' '));
    const auto first = shown.time.begin();
    const auto last = first + count;
    auto it = std::lower_bound(first, last, static_cast<float>(x));
    if (it == last || (it != first && x - *(it - 1) < *it - x))
        it = it == first ? it : it - 1;
    const size_t i = static_cast<size_t>(it - first);
    const double t = shown.time[i];

    const bool volumeMode = m_graph.Mode().LeftAxis() == GraphQuantity::Volume;
    // The recording keeps the file's format ("12.60"); the displays show the language's.
    const wxString flowText =
        FormatFlowReading(volumeMode ? shown.volume[i] : shown.flow[i], shown.flowUnit);
    const wxString pressureText = wxString::Format("%.2f", shown.pressure[i]);
    m_flowDisplay->SetValue(ShownDecimals(flowText));
    m_pressureDisplay->SetValue(ShownDecimals(pressureText));
    m_clock->SetSeconds(static_cast<long>(t));
    m_readoutsRecordingUid = shown.GetUid();
    // The flow is kept as a measurement when the flow tool read it off the flow curve; the
    // volume is read out on the flow display but not kept.
    if (curve == 1 && m_graph.Mode().LeftAxis() == GraphQuantity::Flow)
        shown.flowMeasurement = flowText;
    shown.pressureMeasurement = pressureText;

    const wxString title = shown.GetTitle().empty() ? wxString::Format(_("recording %d"), m_session.Selected() + 1)
                                                    : shown.GetTitle();
    const long seconds = static_cast<long>(t);
    SetStatusText(wxString::Format(_("Read-outs: %s at %02ld:%02ld:%02ld"), title, seconds / 3600,
                                   seconds / 60 % 60, seconds % 60),
                  0);
}

void MainFrame::OnSpanTool(wxCommandEvent&) {
    m_span.Toggle();
}
