#pragma once
// Editing the logger's eight clock bytes (the reply of the clock read) before they are
// written back: stepping the time's BCD digits and placing a calendar date or time.

#include <cstdint>
#include <optional>

// Positions in the clock bytes.
enum ClockByteIndex {
    kClockSeconds = 0,
    kClockMinutes = 1,
    kClockHours = 2,
    kClockByte3 = 3, // the logger's own; passed back unchanged with the time
    kClockDay = 4,
    kClockMonth = 5,
    kClockYear = 6, // two BCD digits from 2000
};
constexpr int kClockBytes = 8;
using ClockBytes = uint8_t[kClockBytes];

// One step up (+1) or down (-1) of the seconds, minutes or hours byte: 0..59 or 0..23 with
// wrap-around, the bits the clock keeps beside the digits ignored. A byte that holds no time
// the clock can show starts again from 0. Returns the new BCD byte.
uint8_t StepClockByte(uint8_t byte, ClockByteIndex index, int direction);

struct CalendarDate {
    int day = 1, month = 1, year = 2000;
};
// The date of bytes 4 to 6 when they spell a real one.
std::optional<CalendarDate> ClockDate(const ClockBytes& clock);

// Places a time of day or a date (2000 to 2099) in the clock bytes as BCD.
void PlaceClockTime(ClockBytes& clock, int hours, int minutes, int seconds);
void PlaceClockDate(ClockBytes& clock, int day, int month, int year);
