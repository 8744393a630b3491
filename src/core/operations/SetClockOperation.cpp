/*
 * Sets the logger's clock and checks that it took the time. SetLoggerClock takes the logger, reads
 * its settings block, turns away a logger that fixes its flow unit, and merges the new time into
 * the clock bytes it has just read. WriteClockEdits sends them, and the clock is then read back
 * and compared. WriteClockEdits itself neither takes the logger nor reads back, so its caller must
 * hold the logger, and its Set means only that the write was not refused.
 */
#include "operations/SetClockOperation.h"

#include "device/ArdoUSB.h"
#include "device/LoggerAccess.h"
#include "device/SettingsBlockRead.h"
#include "device/UsbDriverState.h"
#include "i18n/Messages.h"
#include "i18n/Translate.h"
#include "settings/AppSettings.h"
#include "settings/LoggerSettingsApply.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

SetClockResult Outcome(SetClockOutcome outcome, const wxString& message = wxString()) {
    SetClockResult result;
    result.outcome = outcome;
    result.message = message;
    return result;
}

} // namespace

SetClockResult WriteClockEdits(ArdoUSB& usb, const ClockBytes& clock, bool time, bool date) {
    SetClockResult result;
    result.written = WriteLoggerClock(usb, clock, time, date);
    result.outcome = result.written.ok() ? SetClockOutcome::Set : SetClockOutcome::Failed;
    if (!result.written.ok())
        result.message = _(kMsgClockChangeFailed);
    return result;
}

SetClockResult SetLoggerClock(ArdoUSB& usb, LoggerQuestions& questions, const AppSettings& settings,
                              const wxDateTime& time) {
    LoggerHold hold;
    if (!questions.TakeLogger(hold))
        return Outcome(SetClockOutcome::LoggerBusy);
    const SettingsBlockRead read = ReadSettingsBlock(usb);
    if (!read.ok)
        return Outcome(SetClockOutcome::NoLogger, WithUsbDriverAdvice(_(kMsgNoUsbConnection)));
    // The rule is applied to a copy, so the caller's settings stay as they were.
    AppSettings applied = settings;
    ApplyFlowUnitRule(read.block, applied);
    if (applied.loggerFixesFlowUnit) {
        // The program locks its clock controls for such a logger.
        return Outcome(SetClockOutcome::FixedByLogger,
                       _("This logger fixes its own flow unit, and the program does not set its "
                         "clock: nothing was changed"));
    }
    const std::optional<ClockReading> before = usb.ReadClock();
    if (!before)
        return Outcome(SetClockOutcome::Failed, _(kMsgClockChangeFailed));
    usb.WriteClockConfig(0, 171);
    ClockBytes clock = {};
    // The logger's own reading is the base, so whatever the two Place calls leave alone goes back
    // as it came.
    std::copy(std::begin(before->raw), std::end(before->raw), clock);
    PlaceClockTime(clock, time.GetHour(), time.GetMinute(), time.GetSecond());
    // wxDateTime counts months from 0, so January is sent as 1.
    PlaceClockDate(clock, time.GetDay(), time.GetMonth() + 1, time.GetYear());
    SetClockResult result = WriteClockEdits(usb, clock, true, true);
    if (result.outcome != SetClockOutcome::Set)
        return result;
    // The clock is set when it reads back the time asked: a logger that kept its old time, or
    // a reply that is not the clock's, would otherwise pass for a set clock.
    result.now = usb.ReadClock();
    if (!result.now) {
        result.outcome = SetClockOutcome::NotConfirmed;
        result.message = _("The logger's clock could not be read back after it was set: set it "
                           "again");
        return result;
    }
    const std::optional<wxDateTime> back = ClockReadingTime(*result.now);
    // Early and late count alike, and the limit itself passes: for 10:00:00 set, 10:00:02 read
    // back is accepted and 10:00:03 is not.
    if (!back || std::abs((*back - time).GetSeconds().GetValue()) > kClockSetToleranceSeconds) {
        result.outcome = SetClockOutcome::NotConfirmed;
        result.message = wxString::Format(
            _("The logger's clock reads %s after it was set to %s: it did not take the time"),
            ClockReadingText(*result.now), time.Format("%Y-%m-%d %H:%M:%S"));
    }
    return result;
}

std::optional<wxDateTime> ClockReadingTime(const ClockReading& k) {
    const int year = 2000 + k.year;
    // The month is tested first because the day limit is looked up by it. The year matters too: 29
    // February passes for year 24 (2024) but not for 23.
    if (k.month < 1 || k.month > 12 || k.day < 1 ||
        k.day > wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(k.month - 1), year) ||
        k.hours > 23 || k.minutes > 59 || k.seconds > 59)
        return std::nullopt;
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(k.day),
                      static_cast<wxDateTime::Month>(k.month - 1), year,
                      static_cast<wxDateTime::wxDateTime_t>(k.hours),
                      static_cast<wxDateTime::wxDateTime_t>(k.minutes),
                      static_cast<wxDateTime::wxDateTime_t>(k.seconds));
}

// Nothing is checked here, so a reading that ClockReadingTime rejects can still be shown in a
// message, such as month 13.
wxString ClockReadingText(const ClockReading& k) {
    return wxString::Format("%04d-%02d-%02d %02d:%02d:%02d", 2000 + k.year, k.month, k.day, k.hours,
                            k.minutes, k.seconds);
}
