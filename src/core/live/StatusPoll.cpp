/*
 * Computes what a status display shows for one gauge reading: a remaining-time sentence, two gauge
 * positions and a battery colour. The time passes through two steps, from free memory and rate
 * word to seconds, then from seconds to translated words. StatusViewFor joins these with the gauge
 * and colour functions into one value. Nothing is kept between calls, so the functions can be
 * called alone and in any order.
 */
#include "live/StatusPoll.h"
#include "i18n/Translate.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int64_t kSecondsPerDay = 24 * 60 * 60;

// Clamps while the value is still 64 bits wide, so the narrowing cast cannot change it.
int ClampToGauge(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, 0, kDeviceGaugeRange));
}
} // namespace

int64_t RemainingRecordingSeconds(uint32_t freeMemory, uint16_t rateWord) {
    // The interval in milliseconds without rounding, as the logger's timer runs.
    const double intervalMs = (65535.0 - rateWord) * 8000.0 / 32768.0 + 1.0;
    // With 131071 bytes free and rate word 65127, the interval is 408 * 8000 / 32768 + 1 = 100.61
    // ms, which gives 4395 s.
    return static_cast<int64_t>(std::trunc((freeMemory / 3.0) * intervalMs / 1000.0));
}

wxString RemainingTimeText(int64_t seconds) {
    if (seconds < 0)
        seconds = 0;
    const int64_t days = seconds / kSecondsPerDay;
    const int64_t rest = seconds % kSecondsPerDay;
    const int hours = static_cast<int>(rest / 3600);
    const int minutes = static_cast<int>(rest % 3600 / 60);
    // Days, hours and minutes each named as such, in the plural form the number takes.
    wxString left;
    if (days >= 1)
        left = wxString::Format(wxPLURAL("%d day", "%d days", static_cast<unsigned long>(days)),
                                static_cast<int>(days)) +
               " ";
    // Hours are shown even when zero once days are: 86400 s gives "1 day 0 hours 0 minutes".
    // Seconds left over are dropped.
    if (days >= 1 || hours >= 1)
        left += wxString::Format(wxPLURAL("%d hour", "%d hours", static_cast<unsigned long>(hours)),
                                 hours) +
                " ";
    left += wxString::Format(wxPLURAL("%d minute", "%d minutes", static_cast<unsigned long>(minutes)),
                             minutes);
    return wxString::Format(_("Recording time left: %s"), left);
}

int MemoryGaugeValue(uint32_t freeMemory) {
    const int64_t used = static_cast<int64_t>(kLoggerMemoryTop) - freeMemory;
    // Multiplying before dividing keeps the fraction that integer division would lose: 65536 used
    // bytes of 131071 give 350.
    return ClampToGauge(kDeviceGaugeRange * used / static_cast<int64_t>(kLoggerMemoryTop));
}

int BatteryGaugeValue(uint16_t battery) {
    return ClampToGauge(3 * static_cast<int64_t>(battery));
}

Rgb BatteryBarColour(uint16_t battery) {
    // The colour uses the unclamped level: reading 58 gives 174 and red, 59 gives 177 and orange,
    // 117 gives 351 and green.
    const int64_t level = 3 * static_cast<int64_t>(battery);
    if (level <= 175)
        return kBatteryRed;
    if (level <= 350)
        return kBatteryOrange;
    return kBatteryGreen;
}

StatusView StatusViewFor(const GaugeReading* reading) {
    StatusView view;
    // Without a reading both gauges stay 0 and setColours stays false, so batteryBar is just its
    // default and must not be applied.
    if (!reading) {
        view.text = _("No logger connected");
        return view;
    }
    view.text =
        RemainingTimeText(RemainingRecordingSeconds(reading->freeMemory, reading->rateWord));
    view.memoryGauge = MemoryGaugeValue(reading->freeMemory);
    view.batteryGauge = BatteryGaugeValue(reading->battery);
    view.setColours = true;
    view.batteryBar = BatteryBarColour(reading->battery);
    return view;
}
