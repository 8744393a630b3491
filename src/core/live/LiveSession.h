#pragma once
// A live run with a connected logger, without windows: the start (settings block, live
// logging on, the new recording), each tick (one status block appended to the recording) and
// the stop (live logging off, the last block discarded). The main window and a command-line
// tool drive the same steps and show the outcome their own way.

#include "device/Codec.h"
#include "recordings/Storage.h"

#include <wx/datetime.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <optional>

class ArdoUSB;
struct AppSettings;

// "28/02/2019 13:05:09": the start text of a live recording from a time in UTC.
wxString LiveStartText(const wxDateTime& utc);

// "Žive 3": the title of a live recording when the Workspace holds `count` recordings with it.
wxString LiveTitle(size_t count);

// The recording a live run fills: interval from the block's RateWord, litre flag, the
// calibration bytes, the serial number (41-byte block only) and the given flow unit.
Storage MakeLiveRecording(const SettingsBlock& block, int flowUnit, const wxString& startText,
                          size_t workspaceCountAfterInsert);

enum class LiveStartStatus {
    Started,
    NoLogger,       // the settings block could not be read; nothing changed
    LoggingRefused, // the block was applied to the settings, but live logging did not start
};

struct LiveStartResult {
    LiveStartStatus status = LiveStartStatus::NoLogger;
    int firmware = 0;
    SettingsBlock block;
    uint32_t intervalMs = 0;          // the recording's sample interval
    std::optional<Storage> recording; // only when started
};

// Starts a run: reads and applies the settings block (firmware version, flow unit rule, litre
// flag, pressure unit; the serial number for firmware 1027), switches live logging on and
// builds the recording. `utcNow` is asked for the start time once logging is on.
LiveStartResult StartLiveRun(ArdoUSB& usb, AppSettings& settings, size_t workspaceCount,
                             const std::function<wxDateTime()>& utcNow);

// Status reads a tick makes before it takes the logger for lost.
constexpr int kLiveStatusAttempts = 3;

struct LiveTickResult {
    bool linkLost = false; // the status block could not be read in kLiveStatusAttempts tries
    int added = 0;         // samples appended (0 to 74)
    // The newest sample of the recording after the tick (valid when added > 0).
    float time = 0, flow = 0, pressure = 0, volume = 0;
};

// Reads one status block (trying again after a failed read) and appends its samples to the
// recording in block order.
LiveTickResult LiveTick(ArdoUSB& usb, Storage& recording);

// Appends one raw sample. A recording shown smoothed keeps its unsmoothed series complete
// too, so that switching the smoothing off later loses none of the live samples.
void AppendLiveSample(Storage& recording, int32_t rawFlow, int32_t rawPressure);

// Ends a run: live logging off, then one status read whose samples are dropped. False when
// the logger refused to switch logging off (nothing more is sent then).
bool StopLiveRun(ArdoUSB& usb);

// Index of the recording with this uid in the Workspace, or -1.
int FindRecordingByUid(const Workspace& workspace, uint64_t uid);
