/*
 * Turns the four typed texts into one plan for the logger, without touching the device.
 * PlanThresholds parses the fields, compares the levels, then converts the delays to samples, and
 * returns at the first check that fails. The caller must look at the verdict first, because an
 * early return leaves the later members of the plan at their defaults.
 */
#include "device/Thresholds.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

bool ParseThresholdValue(const std::string& text, uint16_t& out) {
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(start, &end, 10);
    // Empty text leaves end at start, and trailing characters such as the blank in "12 " leave
    // *end non-zero. A refused text leaves out unchanged.
    if (end == start || errno == ERANGE || *end != '\0' || value < 0 || value > 0xFFFF)
        return false;
    out = static_cast<uint16_t>(value);
    return true;
}

int DelaySecondsShown(int samples, int periodTenths) {
    // Adding 5 tenths rounds halves up: 7 samples at 15 tenths are 105 tenths, and 110 / 10 shows
    // 11 s.
    return static_cast<int>((static_cast<long>(samples) * periodTenths + 5) / 10);
}

long DelaySamplesFor(int seconds, int periodTenths) {
    // At least 1, so that a period of zero cannot divide by zero.
    const long period = std::max(periodTenths, 1);
    // Example: 10 s at 15 tenths gives (100 + 7) / 15 = 7 samples.
    return (static_cast<long>(seconds) * 10 + period / 2) / period;
}

ThresholdPlan PlanThresholds(const std::string (&texts)[kThresholdFieldCount], int periodTenths,
                             const HeldDelays& held) {
    ThresholdPlan plan;
    uint16_t values[kThresholdFieldCount] = {};
    for (int i = 0; i < kThresholdFieldCount; ++i) {
        if (!ParseThresholdValue(texts[i], values[i])) {
            plan.verdict = ThresholdVerdict::NotANumber;
            plan.badField = i;
            return plan;
        }
    }
    plan.onLevel = values[kOnLevel];
    plan.offLevel = values[kOffLevel];
    plan.onLevelHigh = plan.onLevel > kHighThresholdLevel;
    plan.offLevelHigh = plan.offLevel > kHighThresholdLevel;
    if (plan.offLevel > plan.onLevel) {
        plan.verdict = ThresholdVerdict::OffAboveOn;
        return plan;
    }

    const int period = std::max(periodTenths, 1);
    // Rounded down, so below 10 tenths the minimum is 0 and a delay of 0 s is accepted.
    const int wholeSeconds = period / 10;
    const int onSeconds = values[kOnDelay];
    const int offSeconds = values[kOffDelay];
    if (onSeconds < wholeSeconds || offSeconds < wholeSeconds) {
        plan.verdict = ThresholdVerdict::NeedsSlowerRate;
        return plan;
    }
    const bool samePeriod = held.periodTenths == period;
    // Converting the shown seconds back can miss the held count: 3 samples at 5 tenths show as 2
    // s, and 2 s converts to 4 samples. An unchanged field therefore returns the held samples
    // directly.
    const auto samples = [&](int seconds, uint16_t heldSamples) {
        if (samePeriod && seconds == DelaySecondsShown(heldSamples, period))
            return static_cast<long>(heldSamples);
        return DelaySamplesFor(seconds, period);
    };
    const long onSamples = samples(onSeconds, held.onDelay);
    const long offSamples = samples(offSeconds, held.offDelay);
    // The logger counts a delay in a 16-bit word of samples; a longer delay needs a slower
    // rate rather than a silently wrapped count.
    if (onSamples > 0xFFFF || offSamples > 0xFFFF) {
        plan.verdict = ThresholdVerdict::NeedsSlowerRate;
        return plan;
    }
    plan.onDelay = static_cast<uint16_t>(onSamples);
    plan.offDelay = static_cast<uint16_t>(offSamples);
    plan.onDelayLong = plan.onDelay > kLongThresholdDelay;
    plan.offDelayLong = plan.offDelay > kLongThresholdDelay;
    // The delays the logger will actually keep, on the grid of whole samples.
    plan.onDelayShown = DelaySecondsShown(plan.onDelay, period);
    plan.offDelayShown = DelaySecondsShown(plan.offDelay, period);
    return plan;
}
