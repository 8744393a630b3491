// live: the program's live recording for a given time, saved however it ends.
#include "device/UsbDriverState.h"
#include "Commands.h"
#include "i18n/Translate.h"
#include "Progress.h"
#include "RecoveryFile.h"
#include "i18n/Messages.h"
#include "device/ArdoUSB.h"
#include "device/LoggerChoice.h"
#include "live/LiveSession.h"
#include "recordings/CsvExport.h"
#include "files/SafeFile.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>

namespace {

// The program's live timer never fires more often than once a second.
constexpr int64_t kShortestTickMs = 1000;
// The writability probe writes this much and pushes it to the disk: an empty file fits on a
// full disk, a run's samples do not.
constexpr size_t kProbeBytes = 64 * 1024;

// Creates the output's temporary file, writes kProbeBytes to the disk and removes it again.
bool ProbeOutput(const std::string& path, std::string& error) {
    SafeFile probe(path);
    const std::string block(4096, '0');
    if (probe.Open()) {
        for (size_t done = 0; done < kProbeBytes; done += block.size())
            probe.Write(block);
        if (probe.Flush())
            return true;
    }
    error = probe.Error();
    return false;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

std::string ReadOut(const Storage& s, const LiveTickResult& t, FlowUnit flowUnit) {
    RecordingUnits units = s.Units();
    units.flow = flowUnit;
    const CsvUnitLabels labels = CsvLabels(units);
    const int64_t seconds = static_cast<int64_t>(t.time);
    const wxString clock =
        wxString::Format("%02d:%02d:%02d", static_cast<int>(seconds / 3600 % 24),
                         static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return Utf8(wxString::Format("live %s  samples %d  flow %s %s  pressure %.1f %s", clock,
                                 s.GetSampleCount(), wxString::Format("%.2f", t.flow), labels.flow,
                                 t.pressure, labels.pressure));
}

// Ctrl-C ends the run instead of the program from the moment logging may be switched on until
// the recording is saved, so that the logger is always switched off again.
class InterruptGuard {
public:
    explicit InterruptGuard(const CliEnvironment& env) : env(env) {
        if (env.catchInterrupts)
            env.catchInterrupts(true);
    }
    ~InterruptGuard() {
        if (env.catchInterrupts)
            env.catchInterrupts(false);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    const CliEnvironment& env;
};

// What ended the run, as its end line names it: " (stopped by Ctrl-C)".
std::string StoppedBy(int sig) {
    switch (sig) {
    case SIGTERM:
        return " (stopped by SIGTERM)";
#ifdef SIGHUP
    case SIGHUP:
        return " (stopped by SIGHUP)";
#endif
#ifdef SIGBREAK
    case SIGBREAK:
        return " (stopped by Ctrl-Break)";
#endif
    default:
        return " (stopped by Ctrl-C)";
    }
}

} // namespace

int RunLive(CliContext& c, const LiveOptions& o) {
    TakeSerial(c, o.serial);
    AppSettings settings = c.settings;
    if (o.flowUnit)
        settings.flowUnit = static_cast<uint8_t>(*o.flowUnit);

    // Once logging is on, a file that cannot be written would lose the whole run: find out
    // before anything is sent to the logger.
    {
        std::string error;
        if (!ProbeOutput(o.output, error)) {
            return c.Fail(wxString::Format(_(kMsgCannotWriteFile), PathText(o.output),
                                           wxString::FromUTF8(error)));
        }
    }

    ArdoUSB usb;
    LoggerHold hold;
    if (!HoldForCommand(c, usb, hold))
        return kCliFailure;
    InterruptGuard guard(c.env);
    const LiveClock clock = [&] { return c.MonotonicMs(); };
    LiveStartResult start = StartLiveRun(usb, settings, 0, [&] { return c.Now(); }, clock);
    if (start.status == LiveStartStatus::NoLogger)
        return c.Fail(WithUsbDriverAdvice(_(kMsgNoUsbConnection)));
    if (start.status == LiveStartStatus::LoggingRefused)
        return c.Fail(wxString::Format(_(kMsgLoggingRefused), 0));
    if (start.status == LiveStartStatus::StaleNotCleared)
        return c.Fail(_(kMsgLoggerStillLogging));
    if (start.staleSamples > 0)
        c.Warn(wxString::Format(_(kMsgStaleSamplesLeftOut),
                                static_cast<long long>(start.staleSamples)));
    Workspace workspace;
    workspace.push_back(std::move(*start.recording));
    Storage& recording = workspace.front();
    LiveRun& run = *start.run;
    run.HoldThrough(&hold, kCliProgramName);

    const int64_t tickMs = std::max<int64_t>(start.intervalMs, kShortestTickMs);
    const int64_t begin = c.MonotonicMs();
    const int64_t deadline = begin + o.durationSeconds * 1000;
    int64_t next = begin + tickMs;
    bool lost = false;
    bool interrupted = false;
    LiveStopResult stop;
    {
        TerminalProgress line(c.err, c.env.stderrIsTerminal);
        line.Line(Utf8(_("live: waiting for the first samples")));
        for (;;) {
            c.WaitMs((run.Away() ? next : std::min(next, deadline)) - c.MonotonicMs());
            // Ctrl-C still takes what the logger holds so far.
            interrupted = c.Interrupted();
            const LiveTickResult tick = run.Tick(usb, recording);
            if (tick.linkLost) {
                lost = true;
                break;
            }
            if (tick.otherLogger)
                line.Line(Utf8(OtherLoggerMessage(run.OwnLogger(), *run.OtherLogger())));
            else if (tick.waiting)
                line.Line(Utf8(_(kMsgLiveLoggerAway)));
            else if (tick.added > 0)
                line.Line(ReadOut(recording, tick, settings.Units().flow));
            else if (tick.reconnected)
                line.Line(Utf8(_(kMsgLiveLoggerBack)));
            const int64_t now = c.MonotonicMs();
            // A logger that is away at the end is waited for as during the run: the stop
            // must reach it to switch its logging off and take its last samples.
            if ((interrupted || now >= deadline) && !run.Away())
                break;
            next = std::max(next + tickMs, now);
        }
        // The samples made up to the switch-off are the run's too.
        stop = run.Stop(usb, recording);
        // A logger away for a moment at the stop is asked again for a few seconds: left
        // logging, it would fill its buffer for nobody.
        for (int64_t waited = 0; !stop.loggingOff && waited < kLiveReconnectMs;
             waited += tickMs) {
            c.WaitMs(tickMs);
            stop = run.Stop(usb, recording);
        }
    }
    const bool stopped = stop.loggingOff;
    if (!stopped && run.Away())
        lost = true;

    const int samples = recording.GetSampleCount();
    if (samples == 0 && Exists(o.output)) {
        // Nothing was received: the file keeps what it held.
        return c.Fail(wxString::Format(_("No samples were received: %s was left as it was"),
                                       PathText(o.output)));
    }
    std::string error;
    if (!WriteWorkspaceFile(o.output, workspace, &error)) {
        const std::string kept = SaveRecoveryFile(
            o.output, c.env.dataDir.empty() ? UserDataFolder() : c.env.dataDir, workspace);
        const wxString failed =
            wxString::Format(_(kMsgCannotWriteFile), PathText(o.output), wxString::FromUTF8(error));
        if (kept.empty())
            return c.Fail(failed + wxString::Format(
                                       _(": the %d samples could not be saved anywhere"), samples));
        return c.Fail(failed + wxString::Format(_(": the %d samples were saved in %s"), samples,
                                                PathText(kept)));
    }
    c.out << "Wrote " << o.output << ": recording \"" << Utf8(recording.GetTitle()) << "\", "
          << recording.GetSampleCount() << " samples, "
          << Utf8(FlowUnitReportName(settings.Units().flow))
          << (interrupted ? StoppedBy(c.env.interruptSignal ? c.env.interruptSignal() : 0) : "")
          << "\n";
    if (lost && run.OwnLoggerTwice())
        return c.Fail(_(kMsgUsbConnectionLost) + ". " +
                      wxString::Format(_("Two loggers with the run's %s are attached: the run "
                                         "took neither"),
                                       IdentityText(run.OwnLogger())));
    if (lost && run.OtherLogger())
        return c.Fail(_(kMsgUsbConnectionLost) + ". " +
                      OtherLoggerMessage(run.OwnLogger(), *run.OtherLogger()));
    if (lost)
        return c.Fail(_(kMsgUsbConnectionLost));
    if (run.Missing() > 0)
        return c.Fail(
            wxString::Format(_(kMsgLiveSamplesLost), static_cast<long long>(run.Missing())));
    if (!stopped)
        return c.Fail(_(kMsgSetLoggingFailed));
    return kCliOk;
}

// ---- Options: live on the command line

#include "Subcommand.h"

CliCommand AddLiveCommand(CLI::App& app) {
    auto live = std::make_shared<LiveOptions>();
    CLI::App* cmd =
        app.add_subcommand("live", Utf8(_("Record the logger's live flow and pressure")));
    cmd->add_option("-d,--duration", live->durationSeconds, Utf8(_("How long to record")))
        ->option_text("SECONDS")
        ->required()
        ->check(CLI::Range(int64_t{1}, int64_t{366} * 24 * 3600));
    cmd->add_option("-o,--output", live->output, Utf8(_("The workspace file to write")))
        ->option_text("FILE.zorq")
        ->required();
    AddFlowUnit(cmd, live->flowUnit, wxTRANSLATE("Flow unit (default: the settings file's)"));
    AddSerial(cmd, live->serial);
    cmd->footer(
        FlowUnitsFooter() + "\n\n" +
        Utf8(_("As the program's live recording: the logger's status is read every second, or\n"
               "every sample interval when that is longer. The recording is saved when the\n"
               "duration ends, on Ctrl-C, or when the logger is lost; nothing received is lost.\n"
               "The output is checked to be writable before live logging is switched on.")) +
        "\n" +
        Utf8(_("The run keeps to the logger it started on: after that one went away, only a\n"
               "logger with its serial number is taken back; another logger is never read.")));
    return {cmd, {}, [live](CliContext& c) { return RunLive(c, *live); }};
}
