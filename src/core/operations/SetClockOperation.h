#pragma once
// Setting the logger's clock: pulvane-cli set-clock sets it to one time, the device settings
// dialog writes the time or the date the user edited. Both go through WriteClockEdits.

#include "device/ClockEdit.h"
#include "device/Codec.h"
#include "device/LoggerClock.h"
#include "operations/Questions.h"

#include <wx/datetime.h>
#include <wx/string.h>

#include <optional>

class ArdoUSB;
struct AppSettings;

enum class SetClockOutcome {
    LoggerBusy,    // another program holds the logger: nothing was sent
    NoLogger,      // the settings block could not be read (message)
    FixedByLogger, // the logger fixes its own flow unit and keeps its own clock (message)
    Failed,        // the logger refused the clock (message)
    NotConfirmed,  // written, but the clock read back does not show the time (message)
    Set,
};

// How far the clock read back may be from the time set.
constexpr int kClockSetToleranceSeconds = 2;

struct SetClockResult {
    SetClockOutcome outcome = SetClockOutcome::Failed;
    wxString message;
    ClockWriteResult written;
    // The clock read back after it was set; nothing when that read failed.
    std::optional<ClockReading> now;
};

// Writes the time (when `time`) and the date (when `date`) of the edited clock bytes; a refused
// time does not keep the date from being written. Each refused part gives the clock's message.
SetClockResult WriteClockEdits(ArdoUSB& usb, const ClockBytes& clock, bool time, bool date);

// Sets the clock to `time` (from 2000 to 2099) as the device settings do: read the settings
// block and the clock, configure the clock, then write the time and the date, and read the
// clock back: it must show `time` within kClockSetToleranceSeconds. A logger that fixes its own
// flow unit is left alone, as the dialog locks its clock for one.
SetClockResult SetLoggerClock(ArdoUSB& usb, LoggerQuestions& questions, const AppSettings& settings,
                              const wxDateTime& time);

// A clock reading as a local time; nothing when it is no date and time.
std::optional<wxDateTime> ClockReadingTime(const ClockReading& reading);
// "2024-06-05 10:00:00".
wxString ClockReadingText(const ClockReading& reading);
