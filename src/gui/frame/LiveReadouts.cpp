// The clock, flow and pressure read-outs during and after a live run. While a run is on they
// show its newest sample, also when a measurement tool reads the graph; once the run is over
// they are cleared as soon as another recording is shown, so that they never pass the run's
// values off as that recording's.
#include "settings/AppSettings.h"
#include "frame/MainFrame.h"
#include "units/UnitTexts.h"
#include "lcd/LCDDisplay.h"
#include "live/LiveSession.h"
#include "i18n/NumberText.h"

#include <cmath>

namespace {
// What the read-outs show at start.
void ShowStartValues(kwxLCDClock* clock, kwxLCDDisplay* flow, kwxLCDDisplay* pressure) {
    clock->SetSeconds(0);
    flow->SetValue("0.0");
    pressure->SetValue("0.0");
}
} // namespace

void MainFrame::ShowLiveReadouts() {
    m_readoutsLiveUid = m_liveRecordingUid;
    // The first sample of a run stands at one interval: a time of 0 means none has come yet.
    if (m_lastLiveTime <= 0) {
        ShowStartValues(m_clock, m_flowDisplay, m_pressureDisplay);
        return;
    }
    m_clock->SetSeconds(static_cast<long>(std::trunc(m_lastLiveTime)));
    // The run's flow is in the unit its recording was made in; it is shown in the window's.
    const int index = FindRecordingByUid(m_session.Recordings(), m_liveRecordingUid);
    const ShownUnits units = index >= 0
                                 ? ShownUnitsOf(m_session.Recordings()[static_cast<size_t>(index)])
                                 : AsStored(TheSettings().Units());
    m_flowDisplay->SetValue(
        ShownDecimals(FormatFlowReading(units.Flow(m_lastLiveFlow), units.units.flow)));
    m_pressureDisplay->SetValue(ShownDecimals(wxString::Format("%.1f", m_lastLivePressure)));
}

void MainFrame::ForgetLiveReadouts() {
    if (m_readoutsLiveUid == 0 || LiveRunOn())
        return;
    const Storage* shown = m_session.SelectedRecording();
    const bool runShown = shown && shown->GetUid() == m_readoutsLiveUid;
    if (runShown)
        return;
    ShowStartValues(m_clock, m_flowDisplay, m_pressureDisplay);
    m_readoutsLiveUid = 0;
}

void MainFrame::OnMeasurementNotice(mpMeasurementEvent& event) {
    // The measurement is kept in the recording either way; the read-outs stay with the run.
    OnMeasurement(event);
    if (LiveRunOn())
        ShowLiveReadouts();
    else
        m_readoutsLiveUid = 0;
}
