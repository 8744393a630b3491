// Live recording and the status poll: the main window's side. The device steps are in
// LiveSession and the poll's figures in StatusPoll; here they meet the buttons, timers,
// displays and gauges.
#include "device/UsbDriverState.h"
#include "settings/AppSettings.h"
#include "app/GaugeLook.h"
#include "frame/MainFrame.h"

#include <wx/listctrl.h>
#include "i18n/Messages.h"
#include "device/ArdoUSB.h"
#include "device/LoggerAccess.h"
#include "live/LiveSession.h"
#include "live/StatusPoll.h"
#include "units/UnitTexts.h"
#include "i18n/Translate.h"

#include <wx/bmpbuttn.h>
#include <wx/gauge.h>
#include <wx/log.h>
#include <wx/stattext.h>

#include <algorithm>
#include <memory>
#include <chrono>

namespace {
wxColour ToColour(const Rgb& c) {
    return wxColour(c.r, c.g, c.b);
}

int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

LiveClock& MainFrame::LiveClockSource() {
    static LiveClock clock = SteadyMs;
    return clock;
}

void MainFrame::OnLiveStart(wxCommandEvent&) {
    m_lastLiveTime = m_lastLiveFlow = m_lastLivePressure = 0;
    // The run holds the logger until it stops.
    auto hold = std::make_unique<LoggerHold>();
    if (!TakeLogger(*hold))
        return;
    // Every sample goes to the journal as it comes, from before logging is switched on.
    std::unique_ptr<LiveJournal> journal = CreateLiveJournal();
    if (!journal)
        return;
    wxDateTime started;
    LiveStartResult run = StartLiveRun(
        *m_usb, TheSettings(), m_session.Recordings().size(),
        [&started] {
            started = wxDateTime::UNow();
            return started;
        },
        LiveClockSource());
    if (run.status != LiveStartStatus::Started)
        journal->Remove();
    if (run.status == LiveStartStatus::NoLogger) {
        wxLogError("%s", WithUsbDriverAdvice(_(kMsgNoUsbConnection)));
        return;
    }
    if (run.status == LiveStartStatus::StaleNotCleared) {
        wxLogError("%s", _(kMsgLoggerStillLogging));
        return;
    }
    // The logger was switched off and emptied here: the poll has nothing left to stop.
    m_loggerLeftLogging = false;
    UpdateFlowUnitChecks();
    m_liveHold = std::move(hold);
    if (wxWindow::FindFocus() == m_liveStartButton || !wxWindow::FindFocus())
        m_list->SetFocus();
    m_liveStartButton->Enable(false);
    m_liveStopButton->Enable(true);
    if (run.status == LiveStartStatus::LoggingRefused) {
        // The buttons stay as for a running live recording: stop brings them back.
        wxLogError(_(kMsgLoggingRefused), 0);
        return;
    }

    run.run->HoldThrough(m_liveHold.get(), kWindowProgramName);
    m_liveRecordingUid = run.recording->GetUid();
    const bool journalled = journal->Begin(JournalHeaderOf(*run.recording, started, ""));
    m_session.AddLiveRecording(std::move(*run.recording));
    m_liveRun = std::move(run.run);
    m_liveRun->SetSink(journal.get());
    m_liveJournal = std::move(journal);
    if (run.staleSamples > 0)
        SetStatusText(wxString::Format(_(kMsgStaleSamplesLeftOut),
                                       static_cast<long long>(run.staleSamples)),
                      0);
    ApplyUnits(-1);
    ShowLiveReadouts();
    m_liveInterval = std::max<int>(static_cast<int>(run.intervalMs), 1000);
    m_liveTimer.Start(m_liveInterval, wxTIMER_CONTINUOUS);
    RefreshRecordingList();
    if (!journalled) {
        // A run that could not be recovered after a crash does not go on.
        wxLogError(_("The live recording cannot start: its journal cannot be kept (%s)"),
                   wxString::FromUTF8(m_liveJournal->Path() + ": " + m_liveJournal->Error()));
        wxCommandEvent stop;
        OnLiveStop(stop);
    }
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
    if (!m_liveRun)
        return;
    const LiveTickResult tick =
        m_liveRun->Tick(*m_usb, m_session.Recordings()[static_cast<size_t>(index)]);
    if (m_liveJournal)
        m_liveJournal->Tick();
    if (tick.linkLost) {
        const std::optional<LoggerIdentity>& other = m_liveRun->OtherLogger();
        wxLogError("%s", other ? _(kMsgUsbConnectionLost) + ". " +
                                     OtherLoggerMessage(m_liveRun->OwnLogger(), *other)
                               : _(kMsgUsbConnectionLost));
        wxCommandEvent stop;
        OnLiveStop(stop);
        return;
    }
    if (tick.otherLogger)
        SetStatusText(OtherLoggerMessage(m_liveRun->OwnLogger(), *m_liveRun->OtherLogger()), 0);
    else if (tick.waiting)
        SetStatusText(_(kMsgLiveLoggerAway), 0);
    else if (tick.missing > 0 || (tick.reconnected && m_liveRun->Missing() > 0))
        SetStatusText(wxString::Format(_(kMsgLiveSamplesLost),
                                       static_cast<long long>(m_liveRun->Missing())),
                      0);
    else if (tick.reconnected)
        SetStatusText(_(kMsgLiveLoggerBack), 0);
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
    ShowFilterButton(&m_session.Recordings()[static_cast<size_t>(index)]);
    m_session.MarkChanged();
    // A journal that cannot go on (a full disk) ends the run while it holds every sample.
    if (m_liveJournal && m_liveJournal->StopNeeded()) {
        wxLogError(_("The journal %s cannot be written (%s): the live recording was stopped. "
                     "Its samples are in the recording and in the journal; save the workspace "
                     "on another disk."),
                   wxString::FromUTF8(m_liveJournal->Path()),
                   wxString::FromUTF8(m_liveJournal->Error()));
        wxCommandEvent stop;
        OnLiveStop(stop);
    }
}

void MainFrame::OnLiveStop(wxCommandEvent&) {
    m_liveStartButton->Enable(true);
    // The pressed Stop button is disabled under the keyboard focus: GTK then leaves no window
    // of ours focused and the shortcuts stop working until something is clicked.
    if (wxWindow::FindFocus() == m_liveStopButton || !wxWindow::FindFocus())
        m_list->SetFocus();
    m_liveStopButton->Enable(false);
    m_liveTimer.Stop();
    ForgetLiveReadouts();
    if (!m_liveRun) {
        // A start whose logging was refused: nothing was recorded, the logger is switched off.
        const bool off = StopLeftoverLogging(*m_usb);
        m_liveHold.reset();
        if (!off)
            wxLogError("%s", _(kMsgSetLoggingFailed));
        return;
    }
    LiveRun run = std::move(*m_liveRun);
    m_liveRun.reset();
    // The samples made up to the switch-off belong to the run; they go to its recording
    // when it is still there.
    const int index = FindRecordingByUid(m_session.Recordings(), m_liveRecordingUid);
    Storage scratch("", 1000, 1, false, 0, 0);
    Storage& recording =
        index >= 0 ? m_session.Recordings()[static_cast<size_t>(index)] : scratch;
    const LiveStopResult stop = run.Stop(*m_usb, recording);
    m_liveHold.reset();
    if (m_liveJournal) {
        m_liveJournal->Tick();
        // The recording lives only in the window until it is saved: its journal is held until
        // the window closes. One that left the workspace has nothing to keep.
        if (index >= 0) {
            if (std::unique_ptr<HeldJournal> held = m_liveJournal->Keep())
                m_heldJournals.push_back(std::move(held));
        } else {
            m_liveJournal->Remove();
        }
        m_liveJournal.reset();
    }
    if (stop.added > 0 && index >= 0) {
        m_session.MarkChanged();
        if (m_session.Selected() == index)
            m_graph.ShowGrownRecording(recording, index, TheSettings().absoluteTime);
    }
    if (run.Missing() > 0) {
        const wxString lost =
            wxString::Format(_(kMsgLiveSamplesLost), static_cast<long long>(run.Missing()));
        SetStatusText(lost, 0);
        wxLogWarning("%s", lost);
    }
    if (!stop.loggingOff) {
        m_loggerLeftLogging = true;
        m_leftLoggingIdentity = run.OwnLogger();
        wxLogError("%s", _(kMsgSetLoggingFailed));
        return;
    }
    RefreshRecordingList();
}

void MainFrame::OnStatusTick(wxTimerEvent&) {
    // The poll never waits for the logger nor keeps it from a command: while another program
    // (or a command of this window) holds it, the gauges stay as they are. The window's own
    // live run lets it through.
    LoggerHold hold;
    if (!m_liveHold) {
        hold = HoldLogger(*m_usb, kWindowProgramName, true);
        if (hold.Refused())
            return;
    }
    const std::optional<GaugeReading> reading = m_usb->ReadGauges();
    // A logger that a run could not switch off is switched off as soon as it answers again.
    if (reading && m_loggerLeftLogging && !LiveRunOn() &&
        StopLeftoverLogging(*m_usb, &m_leftLoggingIdentity))
        m_loggerLeftLogging = false;
    const StatusView view = StatusViewFor(reading ? &*reading : nullptr);
    m_deviceStatus->SetLabel(view.text);
    m_memoryGauge->SetValue(view.memoryGauge);
    m_batteryGauge->SetValue(view.batteryGauge);
    if (view.setColours) {
        SetGaugeColours(m_batteryGauge, ToColour(kGaugeBackground), ToColour(view.batteryBar));
        m_batteryGauge->Refresh();
    }
}
