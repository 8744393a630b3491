#include "live/LiveSession.h"

#include "settings/AppSettings.h"
#include "settings/LoggerSettingsApply.h"
#include "device/ArdoUSB.h"
#include "device/LoggerAccess.h"
#include "device/SettingsBlockRead.h"

#include <algorithm>

wxString LiveStartText(const wxDateTime& utc) {
    return utc.Format("%d/%m/%Y", wxDateTime::UTC) + " " + utc.Format("%H:%M:%S", wxDateTime::UTC);
}

wxString LiveTitle(size_t count) {
    return wxString::FromUTF8("Žive") + wxString::Format(" %zu", count);
}

Storage MakeLiveRecording(const SettingsBlock& block, FlowUnit flowUnit, const wxString& startText,
                          size_t workspaceCountAfterInsert) {
    Storage recording(startText, static_cast<int32_t>(RateWordToIntervalMs(block.rateWord)),
                      block.litreLogger ? 1 : 0, false, flowUnit, 0);
    recording.SetPressureCalibration(block.pressureZero, block.pressureScale,
                                     block.pressureHundredths, block.pressureUnit);
    recording.SetTitle(LiveTitle(workspaceCountAfterInsert));
    if (block.length == 41)
        recording.SetSerial(block.serial);
    return recording;
}

namespace {

std::optional<StatusBlock> ReadStatusTrying(ArdoUSB& usb) {
    for (int attempt = 0; attempt < kLiveStatusAttempts; ++attempt)
        if (const auto reply = usb.ReadStatus())
            return *reply;
    return std::nullopt;
}

// Reads until a block is not full: the logger then holds nothing more. Counts what it read
// into `samples`; false when a read fails or the logger does not empty in `maxReads`.
bool DrainLogger(ArdoUSB& usb, int maxReads, int64_t& samples) {
    for (int i = 0; i < maxReads; ++i) {
        const std::optional<StatusBlock> block = ReadStatusTrying(usb);
        if (!block)
            return false;
        samples += block->sampleCount;
        if (block->sampleCount < kMaxStatusSamples)
            return true;
    }
    return false;
}

} // namespace

LiveStartResult StartLiveRun(ArdoUSB& usb, AppSettings& settings, size_t workspaceCount,
                             const std::function<wxDateTime()>& utcNow, LiveClock clock) {
    LiveStartResult result;
    const SettingsBlockRead read = ReadSettingsBlock(usb);
    if (!read.ok)
        return result;
    result.firmware = read.firmware;
    result.block = read.block;

    // Firmware and flow unit first, the litre flag and pressure unit after: a refused start
    // leaves all four applied, the serial number only comes with a started run.
    settings.firmwareVersion = result.firmware;
    ApplyFlowUnitRule(result.block, settings);
    result.intervalMs = RateWordToIntervalMs(result.block.rateWord);
    settings.metric = result.block.litreLogger ? 1 : 0;
    settings.pressureUnit = result.block.pressureUnit;

    // A logger left logging (by a program that was killed, or by another one) holds samples
    // of that earlier logging: they are not this run's. Switching on again would not clear
    // them, so such a logger is switched off and emptied first.
    const std::optional<StatusBlock> probe = ReadStatusTrying(usb);
    if (!probe)
        return result; // the logger did not answer: as if there were none
    if (probe->sampleCount > 0) {
        result.staleSamples = probe->sampleCount;
        if (!usb.SetLogging(false) || !DrainLogger(usb, kLiveDrainReads, result.staleSamples)) {
            result.status = LiveStartStatus::StaleNotCleared;
            return result;
        }
    }

    if (!usb.SetLogging(true)) {
        result.status = LiveStartStatus::LoggingRefused;
        return result;
    }
    const int64_t startMs = clock ? clock() : 0;
    if (result.block.length == 41)
        settings.serialNumber = result.block.serial;
    result.recording = MakeLiveRecording(result.block, settings.Units().flow,
                                         LiveStartText(utcNow ? utcNow() : wxDateTime::UNow()),
                                         workspaceCount + 1);
    result.run.emplace(result.intervalMs, clock, startMs);
    result.run->KeepTo(IdentityOf(read));
    result.status = LiveStartStatus::Started;
    return result;
}

void AppendLiveSample(Storage& recording, int32_t rawFlow, int32_t rawPressure) {
    recording.AddRawSample(rawFlow, rawPressure);
}

bool StopLeftoverLogging(ArdoUSB& usb, const LoggerIdentity* own) {
    const bool keepToOwn = own && own->known;
    ChooserScope keep(usb, keepToOwn ? KeepToLogger(*own, kWindowProgramName, nullptr, nullptr)
                                     : ArdoUSB::Chooser());
    // The link may have found another logger meanwhile: it looks for the run's own.
    if (keepToOwn)
        usb.Forget();
    if (!usb.SetLogging(false))
        return false;
    int64_t ignored = 0;
    DrainLogger(usb, kLiveDrainReads, ignored);
    return true;
}

// ----------------------------------------------------------------------- LiveRun
LiveRun::LiveRun(uint32_t intervalMs, LiveClock clock, int64_t startMs)
    : interval_(intervalMs > 0 ? intervalMs : 1), clock_(std::move(clock)), settledAtMs_(startMs) {
    if (!clock_)
        clock_ = [] { return int64_t{0}; };
}

void LiveRun::KeepTo(const LoggerIdentity& own) {
    own_ = own;
}

void LiveRun::HoldThrough(LoggerHold* hold, const std::string& program) {
    hold_ = hold;
    program_ = program;
}

ArdoUSB::Chooser LiveRun::OwnChooser() {
    if (!own_.known)
        return ArdoUSB::Chooser();
    return KeepToLogger(own_, program_, hold_, notes_);
}

LiveRun::Read LiveRun::ReadOnce(ArdoUSB& usb, int tries) {
    Read read;
    for (int attempt = 0; attempt < tries; ++attempt) {
        const int64_t sent = clock_();
        // A reply damaged on the way (a count no logger sends, more samples than it can have
        // made) is no reply: its samples are not the logger's.
        const auto reply = usb.ReadStatus();
        if (reply && Plausible(*reply, clock_())) {
            read.ok = true;
            read.atMs = sent + (clock_() - sent) / 2;
            read.block = *reply;
            return read;
        }
        // The logger may have given its samples away in the reply that was lost.
        doubt_ = true;
    }
    return read;
}

bool LiveRun::Plausible(const StatusBlock& block, int64_t nowMs) const {
    // The logger's own count: three bytes a sample, at most a full block.
    if (block.countByte % 3 != 0 || block.countByte > 3 * kMaxStatusSamples)
        return false;
    // No more samples than the logger can have made since it was last emptied, at its own pace
    // once it has shown it (a logger whose clock runs fast hands out more than the computer's
    // clock allows: those are its samples all the same), else at its interval; half as many
    // again for the clocks' drift, one for the two clocks' phase. A reply that is an earlier
    // one again holds more.
    const int64_t elapsed = std::max<int64_t>(0, nowMs - settledAtMs_);
    const int64_t made = paceSamples_ >= kLivePaceSamples && paceMs_ > 0
                             ? (elapsed * paceSamples_ + paceMs_ - 1) / paceMs_
                             : (elapsed + interval_ - 1) / interval_;
    return sinceSettled_ + block.sampleCount <= made + (made + 1) / 2 + 1;
}

void LiveRun::Take(const StatusBlock& block, Storage& recording, int& added) {
    sinceSettled_ += block.sampleCount;
    received_ += block.sampleCount;
    for (int i = 0; i < block.sampleCount; ++i) {
        if (doubt_) {
            held_.push_back(block.samples[i]);
            continue;
        }
        Append(recording, block.samples[i], added);
    }
}

void LiveRun::Append(Storage& recording, const RawSample& sample, int& added) {
    AppendLiveSample(recording, sample.flow, sample.pressure);
    ++added;
    if (sink_)
        sink_->Sample(sample);
}

void LiveRun::AppendHeld(Storage& recording, int& added) {
    for (const RawSample& s : held_)
        Append(recording, s, added);
    held_.clear();
}

int64_t LiveRun::Settle(int64_t atMs, Storage& recording, int& added) {
    int64_t missing = 0;
    const int64_t span = std::max<int64_t>(0, atMs - settledAtMs_);
    if (doubt_) {
        // Samples the logger made since it was last emptied, to the nearest whole one: at its
        // own pace once it has shown it, else at its interval.
        const int64_t made = paceSamples_ >= kLivePaceSamples && paceMs_ > 0
                                 ? (span * paceSamples_ + paceMs_ / 2) / paceMs_
                                 : (span + interval_ / 2) / interval_;
        missing = std::max<int64_t>(0, made - sinceSettled_);
        if (missing > 0) {
            // The samples after the gap keep their true times: the recording's time base
            // moves on by the lost ones. Volume cannot grow over samples never seen.
            float t = 0, f, p, v;
            if (recording.GetSampleCount() > 0)
                recording.GetLastSample(t, f, p, v);
            recording.sampleCount += static_cast<int32_t>(missing);
            gaps_.push_back({t, missing});
            missing_ += missing;
            if (sink_)
                sink_->Gap(missing);
        }
    } else {
        paceSamples_ += sinceSettled_;
        paceMs_ += span;
    }
    doubt_ = false;
    AppendHeld(recording, added);
    settledAtMs_ = atMs;
    sinceSettled_ = 0;
    backSinceSettled_ = false;
    return missing;
}

LiveTickResult LiveRun::Tick(ArdoUSB& usb, Storage& recording) {
    ChooserScope keep(usb, OwnChooser());
    LiveTickResult result;
    for (int reads = 0; reads < kLiveReadsPerTick; ++reads) {
        // A logger that is away is asked once a tick; the wait runs on the ticks.
        const Read read = ReadOnce(usb, away_ ? 1 : kLiveStatusAttempts);
        if (!read.ok) {
            if (!away_) {
                away_ = true;
                awaySinceMs_ = clock_();
            }
            if (clock_() - awaySinceMs_ >= kLiveReconnectMs)
                result.linkLost = true;
            else
                result.waiting = true;
            break;
        }
        if (away_) {
            away_ = false;
            backSinceSettled_ = true;
            result.reconnected = true;
            notes_->other.reset();
        }
        Take(read.block, recording, result.added);
        if (read.block.sampleCount == kMaxStatusSamples)
            continue; // the logger holds more
        if (backSinceSettled_ && sinceSettled_ == 0 &&
            read.atMs - settledAtMs_ >= 2 * static_cast<int64_t>(interval_)) {
            // Back, and nothing made while it was away: it lost its power and with it the
            // live logging. Switch it on again; what it made before is the gap.
            result.missing += Settle(read.atMs, recording, result.added);
            if (usb.SetLogging(true)) {
                result.restarted = true;
                settledAtMs_ = clock_();
            }
            break;
        }
        result.missing += Settle(read.atMs, recording, result.added);
        break;
    }
    if (result.added > 0)
        recording.GetLastSample(result.time, result.flow, result.pressure, result.volume);
    result.otherLogger = away_ && notes_->other.has_value();
    return result;
}

LiveStopResult LiveRun::Stop(ArdoUSB& usb, Storage& recording) {
    ChooserScope keep(usb, OwnChooser());
    LiveStopResult result;
    result.loggingOff = usb.SetLogging(false);
    if (!result.loggingOff) {
        // Whatever was received stays; what went missing cannot be known now.
        AppendHeld(recording, result.added);
        return result;
    }
    const int64_t offMs = clock_();
    // The samples made up to the switch-off are this run's: read them all. When the logger
    // cannot be emptied, what did not arrive by now is lost to the run.
    bool emptied = false;
    for (int reads = 0; reads < kLiveDrainReads && !emptied; ++reads) {
        const Read read = ReadOnce(usb, kLiveStatusAttempts);
        if (!read.ok)
            break;
        Take(read.block, recording, result.added);
        emptied = read.block.sampleCount < kMaxStatusSamples;
    }
    if (!emptied)
        doubt_ = true;
    result.missing = Settle(offMs, recording, result.added);
    return result;
}

int FindRecordingByUid(const Workspace& workspace, uint64_t uid) {
    for (size_t i = 0; i < workspace.size(); ++i)
        if (workspace[i].GetUid() == uid)
            return static_cast<int>(i);
    return -1;
}
