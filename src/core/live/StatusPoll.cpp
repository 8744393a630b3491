#include "live/StatusPoll.h"
#include "i18n/Translate.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int64_t kSecondsPerDay = 24 * 60 * 60;

int ClampToGauge(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, 0, kDeviceGaugeRange));
}
} // namespace

int64_t RemainingRecordingSeconds(uint32_t freeMemory, uint16_t rateWord) {
    // The interval in milliseconds without rounding, as the logger's timer runs.
    const double intervalMs = (65535.0 - rateWord) * 8000.0 / 32768.0 + 1.0;
    return static_cast<int64_t>(std::trunc((freeMemory / 3.0) * intervalMs / 1000.0));
}

wxString RemainingTimeText(int64_t seconds) {
    if (seconds < 0)
        seconds = 0;
    const int64_t days = seconds / kSecondsPerDay;
    const int64_t rest = seconds % kSecondsPerDay;
    const int hours = static_cast<int>(rest / 3600);
    const int minutes = static_cast<int>(rest % 3600 / 60);
    const wxString hm = wxString::Format("%02d:%02d", hours, minutes);
    if (days >= 1)
        return wxString::Format(_("%d Days, "), static_cast<int>(days)) + hm +
               _("Zbývající poCet minut záznamu");
    if (hours >= 1)
        return hm + _("Zbývající poCet hodin záznamu");
    return hm + _("Zbývající poCet minut záznamu");
}

int MemoryGaugeValue(uint32_t freeMemory) {
    const int64_t used = static_cast<int64_t>(kLoggerMemoryTop) - freeMemory;
    return ClampToGauge(kDeviceGaugeRange * used / static_cast<int64_t>(kLoggerMemoryTop));
}

int BatteryGaugeValue(uint16_t battery) {
    return ClampToGauge(3 * static_cast<int64_t>(battery));
}

Rgb BatteryBarColour(uint16_t battery) {
    const int64_t level = 3 * static_cast<int64_t>(battery);
    if (level <= 175)
        return kBatteryRed;
    if (level <= 350)
        return kBatteryOrange;
    return kBatteryGreen;
}

StatusView StatusViewFor(const GaugeReading* reading) {
    StatusView view;
    if (!reading)
        return view;
    view.text =
        RemainingTimeText(RemainingRecordingSeconds(reading->freeMemory, reading->rateWord));
    view.memoryGauge = MemoryGaugeValue(reading->freeMemory);
    view.batteryGauge = BatteryGaugeValue(reading->battery);
    view.setColours = true;
    view.batteryBar = BatteryBarColour(reading->battery);
    return view;
}
