#pragma once
// Setting the logger's clock from edited clock bytes: the device settings dialog and
// pulvane-cli set-clock both write it this way.

#include "device/ClockEdit.h"

class ArdoUSB;

struct ClockWriteResult {
    bool timeFailed = false;
    bool dateFailed = false;
    bool ok() const { return !timeFailed && !dateFailed; }
};

// Writes the time (bytes 0 to 3) when `time` is set, then the date (bytes 4 to 6) when `date`
// is set; a refused time does not keep the date from being written.
ClockWriteResult WriteLoggerClock(ArdoUSB& usb, const ClockBytes& clock, bool time, bool date);
