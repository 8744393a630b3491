#pragma once
// What the five-second status poll shows from one gauge reading of the logger: the remaining
// recording time, the used share of its memory and the battery bar. Plain values, no windows,
// so that a command-line tool can print the same figures.

#include "device/Codec.h"

#include <wx/string.h>

#include <cstdint>

// Both gauges of the main window run from 0 to this.
constexpr int kDeviceGaugeRange = 700;

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

constexpr Rgb kGaugeBackground{236, 233, 216};
constexpr Rgb kBatteryGreen{0, 255, 0};
constexpr Rgb kBatteryOrange{240, 160, 0};
constexpr Rgb kBatteryRed{255, 0, 0};

// Seconds of recording the free memory still holds at the logger's sample rate (three bytes a
// sample), truncated.
int64_t RemainingRecordingSeconds(uint32_t freeMemory, uint16_t rateWord);
// "02:46Zbývající poCet hodin záznamu", "00:05Zbývající poCet minut záznamu" or, from one
// day on, "3 Days, 04:10Zbývající poCet minut záznamu".
wxString RemainingTimeText(int64_t seconds);
// The used share of the 131071-byte memory scaled to the gauge, kept within the gauge's range
// (a reading above the memory size would otherwise give a negative value).
int MemoryGaugeValue(uint32_t freeMemory);
// Three times the battery reading, kept within the gauge's range.
int BatteryGaugeValue(uint16_t battery);
// Green above 350 (three times the reading), orange from 350 down, red from 175 down.
Rgb BatteryBarColour(uint16_t battery);

// Everything one poll shows. Without a reading: a blank text, empty gauges and the colours
// left as they are.
struct StatusView {
    wxString text = " ";
    int memoryGauge = 0;
    int batteryGauge = 0;
    bool setColours = false;
    Rgb batteryBar;
};
StatusView StatusViewFor(const GaugeReading* reading);
