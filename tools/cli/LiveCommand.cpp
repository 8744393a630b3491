// live: the program's live recording for a given time, saved however it ends, its samples in a
// journal beside the output while it runs; live --recover: what the journal of a run that did
// not end holds, written as the recording.
#include "device/UsbDriverState.h"
#include "Commands.h"
#include "i18n/Translate.h"
#include "Progress.h"
#include "RecoveryFile.h"
#include "i18n/Messages.h"
#include "device/ArdoUSB.h"
#include "live/LiveJournal.h"
#include "device/LoggerChoice.h"
#include "live/LiveSession.h"
#include "recordings/CsvExport.h"
#include "files/DataFolder.h"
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
        wxString::Format("%02d:%02d:%02d", static_cast<int>(seconds / 3600),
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

// The folder of the window's journals (and of journals of runs whose output was unknown).
std::string JournalsFolder(const CliContext& c) {
    const std::string data = c.env.dataDir.empty() ? DataFolder() : c.env.dataDir;
    return data.empty() ? std::string() : JournalFolder(data);
}

// One line on stderr when journals of runs that did not end wait in the data folder.
void NoteWaitingJournals(CliContext& c, const std::string& folder, const std::string& except) {
    if (folder.empty())
        return;
    size_t waiting = 0;
    for (const WaitingJournal& w : FindWaitingJournals(folder))
        if (w.contents.Recoverable() && w.path != except)
            ++waiting;
    if (waiting == 0)
        return;
    c.Warn(wxString::Format(
        wxPLURAL("note: %zu live run that did not end left its journal in %s (see 'pulvane-cli "
                 "live --recover')",
                 "note: %zu live runs that did not end left their journals in %s (see "
                 "'pulvane-cli live --recover')",
                 waiting),
        waiting, PathText(folder)));
}

// The journal of a run into `output` goes where an earlier one may still lie: a run that did
// not end is recovered first, an empty journal goes. False after the failure message.
bool ClearJournalPlace(CliContext& c, const std::string& output, const std::string& journal) {
    const JournalContents there = LookAtJournal(journal, true);
    switch (there.state) {
    case JournalState::Missing:
        return true;
    case JournalState::Empty:
        // Cut off before its magic line even: a run killed as it created it.
        if (Exists(journal))
            RemoveFile(journal);
        return true;
    case JournalState::Busy:
        c.Fail(wxString::Format(_("another live run is writing %s (its journal %s is in use)"),
                                PathText(output), PathText(journal)));
        return false;
    default:
        break;
    }
    if (there.Recoverable()) {
        c.Fail(wxString::Format(_("%s holds a live run into %s that did not end (%s): recover it "
                                  "first with 'pulvane-cli live --recover -o %s'"),
                                PathText(journal), PathText(output), JournalSummaryText(there),
                                PathText(output)));
    } else {
        c.Fail(wxString::Format(_("%s; move it away before a live run into %s"),
                                JournalProblemText(journal, there), PathText(output)));
    }
    return false;
}

// A journal without samples (a run that did not start) goes however the command ends; one
// with samples only once they are saved elsewhere.
struct RemoveIfEmpty {
    LiveJournal& journal;
    ~RemoveIfEmpty() {
        if (journal.Samples() == 0)
            journal.Remove();
    }
};

int RecoverLive(CliContext& c, const LiveOptions& o);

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
    if (o.recover)
        return RecoverLive(c, o);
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

    // The samples go to a journal beside the output as they come: a run killed on the way
    // leaves them there for live --recover.
    const std::string journalPath = JournalPathBeside(o.output);
    if (!ClearJournalPlace(c, o.output, journalPath))
        return kCliFailure;
    NoteWaitingJournals(c, JournalsFolder(c), std::string());

    ArdoUSB usb;
    LoggerHold hold;
    if (!HoldForCommand(c, usb, hold))
        return kCliFailure;
    const LiveClock clock = [&] { return c.MonotonicMs(); };
    LiveJournal journal(clock);
    if (!journal.Create(journalPath))
        return c.Fail(wxString::Format(_("cannot keep the live run's journal %s: %s"),
                                       PathText(journalPath), wxString::FromUTF8(journal.Error())));
    RemoveIfEmpty removeIfEmpty{journal};
    InterruptGuard guard(c.env);
    wxDateTime started;
    LiveStartResult start = StartLiveRun(
        usb, settings, 0,
        [&] {
            started = c.Now();
            return started;
        },
        clock);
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
    if (!journal.Begin(JournalHeaderOf(recording, started, AbsolutePath(o.output)))) {
        run.Stop(usb, recording);
        return c.Fail(wxString::Format(_("cannot keep the live run's journal %s: %s"),
                                       PathText(journalPath), wxString::FromUTF8(journal.Error())));
    }
    run.SetSink(&journal);
    run.HoldThrough(&hold, kCliProgramName);

    const int64_t tickMs = std::max<int64_t>(start.intervalMs, kShortestTickMs);
    const int64_t begin = c.MonotonicMs();
    const int64_t deadline = begin + o.durationSeconds * 1000;
    int64_t next = begin + tickMs;
    bool lost = false;
    bool interrupted = false;
    bool journalStopped = false;
    LiveStopResult stop;
    {
        TerminalProgress line(c.err, c.env.stderrIsTerminal);
        line.Line(Utf8(_("live: waiting for the first samples")));
        for (;;) {
            c.WaitMs((run.Away() ? next : std::min(next, deadline)) - c.MonotonicMs());
            // Ctrl-C still takes what the logger holds so far.
            interrupted = c.Interrupted();
            const LiveTickResult tick = run.Tick(usb, recording);
            journal.Tick();
            if (tick.linkLost) {
                lost = true;
                break;
            }
            // A journal that cannot go on (a full disk) ends the run while it still holds
            // every sample.
            if (journal.StopNeeded()) {
                journalStopped = true;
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
    // The stop's samples are written too; pushed to the disk only when due, or when the
    // journal has to be kept.
    journal.Tick();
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
        if (kept.empty() && journal.Samples() > 0) {
            // The journal stays for live --recover, once the disk has room.
            journal.Keep();
            const wxString inJournal =
                journal.Samples() == samples
                    ? wxString::Format(_(": the %d samples are kept in the journal %s"), samples,
                                       PathText(journalPath))
                    : wxString::Format(_(": %lld of the %d samples are kept in the journal %s"),
                                       static_cast<long long>(journal.Samples()), samples,
                                       PathText(journalPath));
            return c.Fail(failed + inJournal +
                          wxString::Format(_(" (recover them with 'pulvane-cli live --recover -o "
                                             "%s')"),
                                           PathText(o.output)));
        }
        if (kept.empty())
            return c.Fail(failed + wxString::Format(
                                       _(": the %d samples could not be saved anywhere"), samples));
        journal.Remove();
        return c.Fail(failed + wxString::Format(_(": the %d samples were saved in %s"), samples,
                                                PathText(kept)));
    }
    journal.Remove();
    c.out << "Wrote " << o.output << ": recording \"" << Utf8(ShownTitle(recording.GetTitle()))
          << "\", " << recording.GetSampleCount() << " samples, "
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
    if (journalStopped)
        return c.Fail(wxString::Format(
            _("the journal %s could not be written (%s): the live run was stopped after %d "
              "samples"),
            PathText(journalPath), wxString::FromUTF8(journal.Error()), samples));
    if (lost)
        return c.Fail(_(kMsgUsbConnectionLost));
    if (run.Missing() > 0)
        return c.Fail(
            wxString::Format(_(kMsgLiveSamplesLost), static_cast<long long>(run.Missing())));
    if (!stopped)
        return c.Fail(_(kMsgSetLoggingFailed));
    return kCliOk;
}

namespace {

// live --recover: the journals waiting in the data folder, or one written as the recording.
int RecoverLive(CliContext& c, const LiveOptions& o) {
    const std::string folder = JournalsFolder(c);
    if (o.output.empty()) {
        if (folder.empty()) {
            std::string why;
            DataFolder(&why);
            return c.Fail(wxString::Format(_("no data folder for live journals: %s"),
                                           wxString::FromUTF8(why)));
        }
        const std::vector<WaitingJournal> waiting = FindWaitingJournals(folder);
        if (waiting.empty()) {
            c.out << Utf8(wxString::Format(_("No live journal is waiting in %s"), PathText(folder)))
                  << "\n";
            return kCliOk;
        }
        for (const WaitingJournal& w : waiting) {
            if (w.contents.Recoverable())
                c.out << w.path << ": " << Utf8(JournalSummaryText(w.contents)) << "\n";
            else
                c.out << Utf8(JournalProblemText(w.path, w.contents)) << "\n";
        }
        c.out << Utf8(_("Recover the oldest as a workspace with: pulvane-cli live --recover -o "
                        "FILE.zorq"))
              << "\n";
        return kCliOk;
    }

    // The output's own journal, else the oldest one waiting in the data folder.
    std::string path = JournalPathBeside(o.output);
    JournalContents look = LookAtJournal(path, true);
    if (look.state == JournalState::Missing || look.state == JournalState::Empty) {
        path.clear();
        if (!folder.empty())
            for (const WaitingJournal& w : FindWaitingJournals(folder))
                if (w.contents.Recoverable()) {
                    path = w.path;
                    break;
                }
        if (path.empty())
            return c.Fail(wxString::Format(
                _("no live journal is waiting to be recovered: neither %s nor one in %s"),
                PathText(JournalPathBeside(o.output)),
                folder.empty() ? wxString("-") : PathText(folder)));
        // A journal of another run is never written over a file that exists.
        if (Exists(o.output))
            return c.Fail(wxString::Format(_("%s exists: recover the journal %s into a new file"),
                                           PathText(o.output), PathText(path)));
    }
    std::unique_ptr<HeldJournal> held;
    JournalContents journal = TakeJournal(path, held);
    if (!journal.Recoverable())
        return c.Fail(JournalProblemText(path, journal));
    Workspace workspace;
    workspace.push_back(std::move(*journal.recording));
    const Storage& recording = workspace.front();
    std::string error;
    if (!WriteWorkspaceFile(o.output, workspace, &error))
        return c.Fail(wxString::Format(_(kMsgCannotWriteFile), PathText(o.output),
                                       wxString::FromUTF8(error)) +
                      wxString::Format(_(": the journal %s was left as it is"), PathText(path)));
    if (journal.state == JournalState::Damaged)
        c.Warn(JournalProblemText(path, journal) +
               wxString::Format(_(": it was kept as %s.damaged"), PathText(path)));
    if (!held->Remove(&error))
        c.Warn(wxString::Format(_("the journal %s could not be removed: %s"), PathText(path),
                                wxString::FromUTF8(error)));
    c.out << "Wrote " << o.output << ": recording \"" << Utf8(recording.GetTitle()) << "\", "
          << recording.GetSampleCount() << " samples, "
          << Utf8(FlowUnitReportName(recording.Units().flow)) << ", recovered from " << path
          << " (started " << Utf8(recording.GetStartText()) << ")\n";
    NoteWaitingJournals(c, folder, path);
    return kCliOk;
}

} // namespace

// ---- Options: live on the command line

#include "Subcommand.h"

CliCommand AddLiveCommand(CLI::App& app) {
    auto live = std::make_shared<LiveOptions>();
    CLI::App* cmd =
        app.add_subcommand("live", Utf8(_("Record the logger's live flow and pressure")));
    CLI::Option* duration =
        cmd->add_option("-d,--duration", live->durationSeconds, Utf8(_("How long to record")))
            ->option_text("SECONDS")
            ->check(CLI::Range(int64_t{1}, int64_t{366} * 24 * 3600));
    CLI::Option* output =
        cmd->add_option("-o,--output", live->output, Utf8(_("The workspace file to write")))
            ->option_text("FILE.zorq");
    CLI::Option* flowUnit =
        AddFlowUnit(cmd, live->flowUnit, wxTRANSLATE("Flow unit (default: the settings file's)"));
    cmd->add_flag("--recover", live->recover,
                  Utf8(_("List the journals of unfinished runs, or write one to --output")))
        ->excludes(duration)
        ->excludes(flowUnit);
    AddSerial(cmd, live->serial);
    cmd->footer(
        FlowUnitsFooter() + "\n\n" +
        Utf8(_("As the program's live recording: the logger's status is read every second, or\n"
               "every sample interval when that is longer. The recording is saved when the\n"
               "duration ends, on Ctrl-C, or when the logger is lost; nothing received is lost.\n"
               "The output is checked to be writable before live logging is switched on.")) +
        "\n" +
        Utf8(_("While it runs the samples go to FILE.zorq.journal as they come; a run that did\n"
               "not end (killed, a crash, a full disk) leaves them there: 'live --recover -o\n"
               "FILE.zorq' writes them as the recording.")) +
        "\n\n" +
        Utf8(_("The run keeps to the logger it started on: after that one went away, only a\n"
               "logger with its serial number is taken back; another logger is never read.")));
    // --duration and --output are needed unless the run is only recovered.
    auto check = [live, duration, output] {
        if (live->recover)
            return;
        if (duration->count() == 0)
            throw CLI::RequiredError(duration->get_name());
        if (output->count() == 0)
            throw CLI::RequiredError(output->get_name());
    };
    return {cmd, check, [live](CliContext& c) { return RunLive(c, *live); }};
}
