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
    std::copy(std::begin(before->raw), std::end(before->raw), clock);
    PlaceClockTime(clock, time.GetHour(), time.GetMinute(), time.GetSecond());
    PlaceClockDate(clock, time.GetDay(), time.GetMonth() + 1, time.GetYear());
    SetClockResult result = WriteClockEdits(usb, clock, true, true);
    if (result.outcome == SetClockOutcome::Set)
        result.now = usb.ReadClock();
    return result;
}
