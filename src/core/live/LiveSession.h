#pragma once
// A live run with a connected logger, without windows: the start (settings block, live
// logging on, the new recording), each tick (one status block appended to the recording) and
// the stop (live logging off, the last block discarded). The main window and a command-line
// tool drive the same steps and show the outcome their own way.

#include "device/Codec.h"
#include "device/LoggerChoice.h"
#include "recordings/Storage.h"

#include <wx/datetime.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ArdoUSB;
struct LoggerHold;
struct AppSettings;

// "28/02/2019 13:05:09": the start text of a live recording from a time in UTC.
wxString LiveStartText(const wxDateTime& utc);

// "Žive 3": the title of a live recording when the Workspace holds `count` recordings with it.
wxString LiveTitle(size_t count);

// The recording a live run fills: interval from the block's RateWord, litre flag, the
// calibration bytes, the serial number (41-byte block only) and the given flow unit.
Storage MakeLiveRecording(const SettingsBlock& block, FlowUnit flowUnit, const wxString& startText,
                          size_t workspaceCountAfterInsert);

enum class LiveStartStatus {
    Started,
    NoLogger,       // the settings block could not be read; nothing changed
    LoggingRefused, // the block was applied to the settings, but live logging did not start
    StaleNotCleared, // the logger was still logging and could not be stopped and emptied
};

// Monotonic milliseconds; the window and the command line pass their own clock, tests the
// virtual logger's.
using LiveClock = std::function<int64_t()>;

// Status reads a tick makes before it takes the logger for away.
constexpr int kLiveStatusAttempts = 3;
// How long a run waits for a logger that went away, asking once a tick, before it ends.
constexpr int64_t kLiveReconnectMs = 5000;
// Status reads in one tick at most: at 100 samples a second one block a second is not enough,
// and the logger keeps what is left for the next tick.
constexpr int kLiveReadsPerTick = 64;
// Status reads that empty a logger found still logging at the start, or at the stop.
constexpr int kLiveDrainReads = 20000;
// Samples a run must have received before their pace counts for more than the interval.
constexpr int64_t kLivePaceSamples = 10;

struct LiveTickResult {
    bool linkLost = false;    // away for longer than kLiveReconnectMs: the run is over
    bool waiting = false;     // the logger is away; the run waits for it
    bool reconnected = false; // it came back in this tick
    bool restarted = false;   // it came back with live logging off, and was switched on again
    int added = 0;            // samples appended
    int64_t missing = 0;      // samples found lost in this tick: a gap before the ones after it
    // While the run's own logger is away, a different one is attached (LiveRun::OtherLogger).
    bool otherLogger = false;
    // The newest sample of the recording after the tick (valid when added > 0).
    float time = 0, flow = 0, pressure = 0, volume = 0;
};

struct LiveStopResult {
    bool loggingOff = false; // false: the logger did not take the switch off (it may be away)
    int added = 0;           // the samples it still held, appended
    int64_t missing = 0;
};

// A gap in a live recording: samples the logger made that never arrived.
struct LiveGap {
    double afterSeconds = 0; // the recording's time of the last sample before it
    int64_t samples = 0;
};

// Where a run hands each sample and gap in the order its recording takes them: the live
// journal, which keeps them on the disk as they come.
class LiveSampleSink {
public:
    virtual ~LiveSampleSink() = default;
    virtual void Sample(const RawSample& sample) = 0;
    // `samples` that never arrived, between the samples before and after it.
    virtual void Gap(int64_t samples) = 0;
};

// One live run after its start: every status block read appended in order, a logger that goes
// away waited for, and the samples that were lost counted and kept as a gap in time.
//
// After a read that failed the logger may or may not have sent its samples (a reply can be
// lost after the logger gave them away). The next read that empties the logger settles it:
// the logger makes one sample per interval, so the time since the last emptied read says how
// many it made, and what did not arrive is a gap, its samples placed after it. How many it
// made is reckoned from its own pace: the samples it handed out over the time they took, once
// it has handed out a few, for a logger whose clock runs fast or slow makes more or fewer than
// its interval says. A reply is judged by itself (its count), never by the computer's clock.
//
// The run keeps to the logger it started on: after that one went away, only a logger of its
// identity (LoggerChoice.h) is taken back, at whatever place it comes back; another logger is
// neither read nor switched, only noted.
class LiveRun {
public:
    // `startMs` is the clock's time when live logging went on.
    LiveRun(uint32_t intervalMs, LiveClock clock, int64_t startMs);

    // What the recording takes from now on goes to `sink` too (null: nowhere else).
    void SetSink(LiveSampleSink* sink) { sink_ = sink; }
    // The run's own logger (StartLiveRun notes it). `hold`, the lock the run is held with,
    // moves with it should it come back at another place; `program` names the run in locks.
    void KeepTo(const LoggerIdentity& own);
    void HoldThrough(LoggerHold* hold, const std::string& program);
    const LoggerIdentity& OwnLogger() const { return own_; }
    // The last logger of another identity found while the run's own was away.
    const std::optional<LoggerIdentity>& OtherLogger() const { return notes_->other; }
    // Two loggers of the run's identity were attached at once: neither was taken.
    bool OwnLoggerTwice() const { return notes_->twice; }

    LiveTickResult Tick(ArdoUSB& usb, Storage& recording);
    // Live logging off, then what the logger still held, appended.
    LiveStopResult Stop(ArdoUSB& usb, Storage& recording);

    bool Away() const { return away_; }
    int64_t Received() const { return received_; }
    int64_t Missing() const { return missing_; }
    const std::vector<LiveGap>& Gaps() const { return gaps_; }

private:
    struct Read {
        bool ok = false;
        int64_t atMs = 0; // between the request and the reply
        StatusBlock block;
    };
    Read ReadOnce(ArdoUSB& usb, int tries);
    bool Plausible(const StatusBlock& block, int64_t nowMs) const;
    ArdoUSB::Chooser OwnChooser();
    void Take(const StatusBlock& block, Storage& recording, int& added);
    void Append(Storage& recording, const RawSample& sample, int& added);
    // The logger was emptied at `atMs`: settle what went missing since the last time.
    int64_t Settle(int64_t atMs, Storage& recording, int& added);
    void AppendHeld(Storage& recording, int& added);

    uint32_t interval_;
    LiveClock clock_;
    int64_t settledAtMs_;    // when the logger was last known empty
    int64_t sinceSettled_ = 0; // samples received since then
    bool doubt_ = false;     // a read failed since then
    std::vector<RawSample> held_; // received after that failure, placed once settled
    bool away_ = false;
    int64_t awaySinceMs_ = 0;
    bool backSinceSettled_ = false;
    int64_t received_ = 0;
    int64_t missing_ = 0;
    std::vector<LiveGap> gaps_;
    LiveSampleSink* sink_ = nullptr;
    // The logger's own pace: samples received over clean stretches and the time they took.
    int64_t paceSamples_ = 0;
    int64_t paceMs_ = 0;
    LoggerIdentity own_;
    LoggerHold* hold_ = nullptr;
    std::string program_ = "pulvane";
    std::shared_ptr<KeepToLoggerNotes> notes_ = std::make_shared<KeepToLoggerNotes>();
};

struct LiveStartResult {
    LiveStartStatus status = LiveStartStatus::NoLogger;
    int firmware = 0;
    SettingsBlock block;
    uint32_t intervalMs = 0;          // the recording's sample interval
    std::optional<Storage> recording; // only when started
    std::optional<LiveRun> run;       // only when started
    int64_t staleSamples = 0; // samples of earlier logging the logger still held, left out
};

// Starts a run: reads and applies the settings block (firmware version, flow unit rule, litre
// flag, pressure unit; the serial number for firmware 1027), makes sure the logger is not
// still logging from before (such a logger is switched off and emptied, its samples left out),
// switches live logging on and builds the recording. `utcNow` is asked for the start time
// once logging is on.
LiveStartResult StartLiveRun(ArdoUSB& usb, AppSettings& settings, size_t workspaceCount,
                             const std::function<wxDateTime()>& utcNow, LiveClock clock);

// Appends one raw sample.
void AppendLiveSample(Storage& recording, int32_t rawFlow, int32_t rawPressure);

// Switches live logging off on a logger found still logging after a run ended without
// reaching it, and empties it. False when it cannot be reached yet. Given the run's logger,
// no other logger is switched.
bool StopLeftoverLogging(ArdoUSB& usb, const LoggerIdentity* own = nullptr);

// Index of the recording with this uid in the Workspace, or -1.
int FindRecordingByUid(const Workspace& workspace, uint64_t uid);
