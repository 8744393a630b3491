/*
 * Works on clock bytes in memory by decoding BCD to plain numbers, doing the arithmetic or
 * calendar check there, and encoding again. The place functions leave the bytes they do not set as
 * they were.
 */
#include "device/ClockEdit.h"

#include "device/Codec.h"

namespace {
bool IsBcd(uint8_t b) {
    return (b >> 4) <= 9 && (b & 0x0F) <= 9;
}

int DaysInMonth(int month, int year) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}
} // namespace

uint8_t StepClockByte(uint8_t byte, ClockByteIndex index, int direction) {
    const uint8_t mask = index == kClockHours ? 0x3F : 0x7F;
    const int top = index == kClockHours ? 23 : 59;
    int value = FromBcd(byte & mask);
    // The low digit needs its own test because FromBcd does not reject it: 0x1A would pass as 20.
    // A high digit out of range already exceeds top.
    if (value > top || (byte & 0x0F) > 9)
        value = 0; // not a time the clock can hold: start again from zero
    value += direction;
    if (value > top)
        value = 0;
    else if (value < 0)
        value = top;
    return ToBcd(value);
}

std::optional<CalendarDate> ClockDate(const ClockBytes& clock) {
    const uint8_t day = clock[kClockDay], month = clock[kClockMonth], year = clock[kClockYear];
    // Without this, 0x1F would decode to 25 and pass as a day.
    if (!IsBcd(day) || !IsBcd(month) || !IsBcd(year))
        return std::nullopt;
    CalendarDate date{FromBcd(day), FromBcd(month), 2000 + FromBcd(year)};
    // The month is tested first, since DaysInMonth indexes its table with month - 1.
    if (date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > DaysInMonth(date.month, date.year))
        return std::nullopt;
    return date;
}

void PlaceClockTime(ClockBytes& clock, int hours, int minutes, int seconds) {
    clock[kClockSeconds] = ToBcd(seconds);
    clock[kClockMinutes] = ToBcd(minutes);
    clock[kClockHours] = ToBcd(hours);
}

void PlaceClockDate(ClockBytes& clock, int day, int month, int year) {
    clock[kClockDay] = ToBcd(day);
    clock[kClockMonth] = ToBcd(month);
    clock[kClockYear] = ToBcd(year - 2000);
}
