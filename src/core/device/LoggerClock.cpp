/*
 * Sends edited clock bytes to the logger as up to two separate requests, noting the failure of
 * each.
 */
#include "device/LoggerClock.h"

#include "device/ArdoUSB.h"

ClockWriteResult WriteLoggerClock(ArdoUSB& usb, const ClockBytes& clock, bool time, bool date) {
    ClockWriteResult result;
    if (time)
        result.timeFailed = !usb.SetClockTime(clock[kClockSeconds], clock[kClockMinutes],
                                              clock[kClockHours], clock[kClockByte3]);
    if (date)
        result.dateFailed =
            !usb.SetClockDate(clock[kClockDay], clock[kClockMonth], clock[kClockYear]);
    // A part that was not asked for counts as not failed.
    return result;
}
