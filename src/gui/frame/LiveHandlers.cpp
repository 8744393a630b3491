// Live recording and the status poll: the main window's side. The device steps are in
// LiveSession and the poll's figures in StatusPoll; here they meet the buttons, timers,
// displays and gauges.
#include "settings/AppSettings.h"
#include "app/GaugeLook.h"
#include "frame/MainFrame.h"
#include "i18n/Messages.h"
#include "device/ArdoUSB.h"
#include "live/LiveSession.h"
#include "live/StatusPoll.h"
#include "units/UnitTexts.h"
#include "i18n/Translate.h"

#include <wx/bmpbuttn.h>
#include <wx/gauge.h>
#include <wx/log.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {
wxColour ToColour(const Rgb& c) {
    return wxColour(c.r, c.g, c.b);
}
} // namespace

void MainFrame::OnLiveStart(wxCommandEvent&) {
    m_lastLiveTime = m_lastLiveFlow = m_lastLivePressure = 0;
    LiveStartResult run =
        StartLiveRun(*m_usb, TheSettings(), m_session.Recordings().size(), [] { return wxDateTime::UNow(); });
    if (run.status == LiveStartStatus::NoLogger) {
        wxLogError("%s", _(kMsgNoUsbConnection));
        return;
    }
    UpdateFlowUnitChecks();
    m_liveStartButton->Enable(false);
    m_liveStopButton->Enable(true);
    if (run.status == LiveStartStatus::LoggingRefused) {
        // The buttons stay as for a running live recording: stop brings them back.
        wxLogError(_(kMsgLoggingRefused), 0);
        return;
    }

    m_liveRecordingUid = run.recording->GetUid();
    m_session.AddLiveRecording(std::move(*run.recording));
    ApplyUnits(-1);
    ShowLiveReadouts();
    m_liveInterval = std::max<int>(static_cast<int>(run.intervalMs), 1000);
    m_liveTimer.Start(m_liveInterval, wxTIMER_CONTINUOUS);
    RefreshRecordingList();
}

void MainFrame::OnLiveTick(wxTimerEvent&) {
    // The run appends only to the recording it created. When that one has left the Workspace
    // (deleted, or the Workspace replaced by an open or a download), the run ends as if the
    // user had pressed stop: its samples would have nowhere to go.
    const int index = FindRecordingByUid(m_session.Recordings(), m_liveRecordingUid);
    if (index < 0) {
        wxCommandEvent stop;
        OnLiveStop(stop);
        return;
    }
    const LiveTickResult tick = LiveTick(*m_usb, m_session.Recordings()[static_cast<size_t>(index)]);
    if (tick.linkLost) {
        wxLogError("%s", _(kMsgUsbConnectionLost));
        wxCommandEvent stop;
        OnLiveStop(stop);
        return;
    }
    if (tick.added > 0) {
        // Only the newest sample of the block is visible once the tick returns.
        m_lastLiveTime = tick.time;
        m_lastLiveFlow = tick.flow;
        m_lastLivePressure = tick.pressure;
        ShowLiveReadouts();
    }
    RefreshRecordingList();
    // ShowRecording(index), with the curves taking only the samples this tick added: a
    // day-long run would otherwise copy every sample into the graph again every second.
    m_session.Select(index);
    ApplyUnits(index);
    m_graph.ShowGrownRecording(m_session.Recordings()[static_cast<size_t>(index)], index,
                               TheSettings().absoluteTime);
    m_session.MarkChanged();
}

void MainFrame::OnLiveStop(wxCommandEvent&) {
    m_liveStartButton->Enable(true);
    m_liveStopButton->Enable(false);
    m_liveTimer.Stop();
    ForgetLiveReadouts();
    if (!StopLiveRun(*m_usb)) {
        wxLogError("%s", _(kMsgSetLoggingFailed));
        return;
    }
    RefreshRecordingList();
}

void MainFrame::OnStatusTick(wxTimerEvent&) {
    const std::optional<GaugeReading> reading = m_usb->ReadGauges();
    const StatusView view = StatusViewFor(reading ? &*reading : nullptr);
    m_deviceStatus->SetLabel(view.text);
    m_memoryGauge->SetValue(view.memoryGauge);
    m_batteryGauge->SetValue(view.batteryGauge);
    if (view.setColours) {
        SetGaugeColours(m_batteryGauge, ToColour(kGaugeBackground), ToColour(view.batteryBar));
        m_batteryGauge->Refresh();
    }
}
