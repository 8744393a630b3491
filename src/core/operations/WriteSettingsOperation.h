#pragma once
// What the device settings' write sends to the logger: the sample rate and pressure unit, the
// clock the user edited, and the automatic-logging thresholds when they changed. A new rate
// over recordings the logger holds is asked about first; a refused request is reported and
// the write goes on with the next one.

#include "device/ClockEdit.h"
#include "device/LoggerClock.h"
#include "device/Thresholds.h"
#include "operations/Questions.h"

#include <cstdint>
#include <string>

class ArdoUSB;

// The values to write, as the dialog holds them.
struct LoggerSettingsEdits {
    uint16_t rateWord = 0;
    int pressureUnit = 0;
    ClockBytes clock = {};
    bool timeChanged = false;
    bool dateChanged = false;
    // The thresholds are written only when they changed (a new rate changes their delays).
    bool thresholdsChanged = false;
    std::string thresholdTexts[kThresholdFieldCount]; // as typed, in ThresholdField order
    bool autoLogging = false;
    int periodTenths = 100;
    HeldDelays heldDelays;
    // What the logger held when it was read: a new rate re-times these recordings.
    int heldRecordings = 0;
    uint16_t heldRateWord = 0;
};

enum class SettingsWriteOutcome {
    DownloadFirst, // the user chose to download the recordings first: nothing was sent
    Cancelled,     // nothing was sent
    Written,       // every step was tried (see which succeeded)
};

enum class ThresholdsWrite {
    Unchanged,  // not asked for
    NotANumber, // a field holds no number: nothing of the thresholds sent
    Refused,    // the levels are numbers but the plan was refused: nothing sent
    Sent,       // the plan's requests were sent
};

struct SettingsWriteResult {
    SettingsWriteOutcome outcome = SettingsWriteOutcome::Cancelled;
    bool settingsWritten = false; // the rate and the pressure unit
    ClockWriteResult clock;
    ThresholdsWrite thresholds = ThresholdsWrite::Unchanged;
    ThresholdPlan plan;
    // Both thresholds were taken: the logger holds the plan's delays at this period.
    bool thresholdsKept = false;
    bool autoLoggingWritten = false;
};

SettingsWriteResult WriteLoggerSettings(ArdoUSB& usb, const LoggerSettingsEdits& edits,
                                        SettingsWriteQuestions& questions);
