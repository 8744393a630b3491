#pragma once
// The automatic-logging thresholds as the user types them (levels in L/min or G/min, delays
// in seconds) turned into what the logger keeps: 16-bit levels and delays counted in samples
// at the logger's sample period. Checks and warnings in the order the user meets them.

#include <cstdint>
#include <string>

// The four fields, in the order they are checked.
enum ThresholdField { kOnLevel, kOffLevel, kOnDelay, kOffDelay, kThresholdFieldCount };

enum class ThresholdVerdict {
    Ok,
    NotANumber,      // a field is no whole decimal number from 0 to 65535
    OffAboveOn,      // the OFF level is above the ON level (equal levels are fine)
    NeedsSlowerRate, // a delay is shorter than one sample, or more samples than 16 bits hold
};

struct ThresholdPlan {
    ThresholdVerdict verdict = ThresholdVerdict::Ok;
    int badField = -1; // the first field that is no number (NotANumber)
    // Set once all four fields are numbers:
    uint16_t onLevel = 0, offLevel = 0;
    bool onLevelHigh = false, offLevelHigh = false; // above 2000: a warning, still written
    // Set only when the verdict is Ok:
    uint16_t onDelay = 0, offDelay = 0;             // samples
    bool onDelayLong = false, offDelayLong = false; // above 4000 samples: a warning
    int onDelayShown = 0, offDelayShown = 0;        // seconds the samples amount to
};

constexpr int kHighThresholdLevel = 2000;
constexpr int kLongThresholdDelay = 4000;

// A field's text as a threshold value: the whole text a base-10 number from 0 to 65535
// (leading blanks and a sign allowed, as strtol reads them).
bool ParseThresholdValue(const std::string& text, uint16_t& out);

// The seconds a delay of `samples` lasts at periodTenths, to the nearest second (halves up):
// what a delay field shows.
int DelaySecondsShown(int samples, int periodTenths);
// The whole number of samples nearest to `seconds` at periodTenths (halves up).
long DelaySamplesFor(int seconds, int periodTenths);

// The delays the logger holds, in samples, and the period (tenths of a second) they count.
struct HeldDelays {
    int periodTenths = 0;
    uint16_t onDelay = 0;
    uint16_t offDelay = 0;
};

// Plans the write of the four texts at a sample period of periodTenths tenths of a second
// (1 to 159). A delay field that still shows the held delay, at the period it was held at,
// keeps the held samples: the rounding to whole seconds must not move a delay nobody touched.
ThresholdPlan PlanThresholds(const std::string (&texts)[kThresholdFieldCount], int periodTenths,
                             const HeldDelays& held = {});
