// Planning the automatic-logging thresholds: parsing the four fields, the checks in the order
// the user meets them, seconds to samples at the sample period, the 16-bit and warning limits.
#include "device/Thresholds.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Leading space and a plus sign are accepted, but anything after the digits, even a space, makes
// the text invalid. Overflow is an error rather than being clipped to 65535.
TEST(ThresholdValue, WholeDecimalNumbersThatFitSixteenBits) {
    const struct {
        const char* text;
        bool ok;
        uint16_t value;
    } cases[] = {
        {"0", true, 0},         {"65535", true, 65535}, {"65536", false, 0},
        {"-1", false, 0},       {"12a", false, 0},      {"1.5", false, 0},
        {"", false, 0},         {" 12", true, 12},      {"12 ", false, 0},
        {"+7", true, 7},        {"0x10", false, 0},     {"99999999999999999999", false, 0},
        {"\xc5\xbe", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // 4242 is a marker: a failed parse must leave the caller's value as it was.
        uint16_t v = 4242;
        EXPECT_EQ(ParseThresholdValue(c.text, v), c.ok);
        EXPECT_EQ(v, c.ok ? c.value : 4242);
    }
}

struct PlanCase {
    const char* name;
    int period;                              // tenths of a second
    std::string texts[kThresholdFieldCount]; // on level, off level, on delay, off delay
    ThresholdVerdict verdict;
    // Index into texts of the first field that does not parse, or -1 when the verdict is not about
    // a single field.
    int badField;
    // Set for a level above 2000. These are warnings and do not change the verdict.
    bool onHigh, offHigh;
    uint16_t onDelay, offDelay; // samples, when Ok
    bool onLong, offLong;
    // Seconds that the planned samples really last, rounded; this can differ from what was typed.
    int onShown, offShown;
};

TEST(ThresholdPlan, ChecksInOrderAndCountsDelaysInSamples) {
    using V = ThresholdVerdict;
    // A delay becomes seconds * 10 / period samples, rounded to the nearest. Typing 7 s at 2.5 s
    // gives 2.8, so 3 samples, and these last 7.5 s, shown as 8. A result of 0 samples or one
    // above 65535 gets the same verdict: 1 s at 2.5 s is 0.4, and 6554 s at 0.1 s is 65540. 6553 s
    // gives 65530 and still fits.
    const PlanCase cases[] = {
        {"equal levels accepted",
         10,
         {"100", "100", "5", "10"},
         V::Ok,
         -1,
         false,
         false,
         5,
         10,
         false,
         false,
         5,
         10},
        {"OFF above ON",
         10,
         {"100", "101", "5", "10"},
         V::OffAboveOn,
         -1,
         false,
         false,
         0,
         0,
         false,
         false,
         0,
         0},
        {"ON above 2000 warns, still planned",
         10,
         {"2500", "100", "5", "10"},
         V::Ok,
         -1,
         true,
         false,
         5,
         10,
         false,
         false,
         5,
         10},
        {"both high, then OFF above ON",
         10,
         {"2500", "2600", "5", "10"},
         V::OffAboveOn,
         -1,
         true,
         true,
         0,
         0,
         false,
         false,
         0,
         0},
        {"2000 itself is no warning",
         10,
         {"2000", "2000", "5", "10"},
         V::Ok,
         -1,
         false,
         false,
         5,
         10,
         false,
         false,
         5,
         10},
        {"first bad field named",
         10,
         {"x", "y", "5", "10"},
         V::NotANumber,
         0,
         false,
         false,
         0,
         0,
         false,
         false,
         0,
         0},
        {"bad OFF delay",
         10,
         {"50", "20", "5", "1.5"},
         V::NotANumber,
         3,
         false,
         false,
         0,
         0,
         false,
         false,
         0,
         0},
        {"1 s at 2.5 s is below a sample",
         25,
         {"50", "20", "1", "10"},
         V::NeedsSlowerRate,
         -1,
         false,
         false,
         0,
         0,
         false,
         false,
         0,
         0},
        {"7 s at 2.5 s is the nearest 3 samples, shown as 8 s",
         25,
         {"50", "20", "7", "10"},
         V::Ok,
         -1,
         false,
         false,
         3,
         4,
         false,
         false,
         8,
         10},
        {"5 s at 2.0 s rounds half a sample up",
         20,
         {"50", "20", "5", "10"},
         V::Ok,
         -1,
         false,
         false,
         3,
         5,
         false,
         false,
         6,
         10},
        {"4001 samples warns",
         10,
         {"50", "20", "4001", "10"},
         V::Ok,
         -1,
         false,
         false,
         4001,
         10,
         true,
         false,
         4001,
         10},
        {"4000 samples is no warning",
         10,
         {"50", "20", "4000", "4000"},
         V::Ok,
         -1,
         false,
         false,
         4000,
         4000,
         false,
         false,
         4000,
         4000},
        {"more samples than 16 bits",
         1,
         {"50", "20", "6554", "10"},
         V::NeedsSlowerRate,
         -1,
         false,
         false,
         0,
         0,
         false,
         false,
         0,
         0},
        {"65535 samples exactly",
         1,
         {"50", "20", "6553", "10"},
         V::Ok,
         -1,
         false,
         false,
         65530,
         100,
         true,
         false,
         6553,
         10},
        {"15.9 s period, one whole sample",
         159,
         {"50", "20", "15", "16"},
         V::Ok,
         -1,
         false,
         false,
         1,
         1,
         false,
         false,
         16,
         16},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ThresholdPlan p = PlanThresholds(c.texts, c.period);
        EXPECT_EQ(p.verdict, c.verdict);
        EXPECT_EQ(p.badField, c.badField);
        // A parse failure ends the planning before there are levels to judge, so only the verdict
        // and the field index are compared.
        if (c.verdict == V::NotANumber)
            continue;
        EXPECT_EQ(p.onLevelHigh, c.onHigh);
        EXPECT_EQ(p.offLevelHigh, c.offHigh);
        // The level warnings are checked even for a refused plan, since they are set before the
        // OFF above ON check. The delay fields count only in an accepted plan.
        if (c.verdict != V::Ok)
            continue;
        EXPECT_EQ(p.onDelay, c.onDelay);
        EXPECT_EQ(p.offDelay, c.offDelay);
        EXPECT_EQ(p.onDelayLong, c.onLong);
        EXPECT_EQ(p.offDelayLong, c.offLong);
        EXPECT_EQ(p.onDelayShown, c.onShown);
        EXPECT_EQ(p.offDelayShown, c.offShown);
    }
}

TEST(DelayRounding, SecondsAndSamplesRoundToTheNearest) {
    // Halves round up: 3 samples at 2.5 s last 7.5 s and show as 8. The largest case, 65535
    // samples at 15.9 s, is 1042006.5 s and shows as 1042007, well past 16 bits.
    const struct {
        int samples, period, seconds;
    } shown[] = {
        {5, 10, 5},   {4, 12, 5}, {8, 12, 10},           {3, 25, 8}, {2, 25, 5}, {0, 50, 0},
        {1, 159, 16}, {5, 3, 2},  {65535, 159, 1042007},
    };
    for (const auto& c : shown) {
        SCOPED_TRACE(testing::Message() << c.samples << " samples at " << c.period);
        EXPECT_EQ(DelaySecondsShown(c.samples, c.period), c.seconds);
    }
    // The opposite direction, also with halves up: 3 s at 2.0 s is 1.5, so 2. A delay too short
    // for one sample simply gives 0 here; refusing it is left to PlanThresholds.
    const struct {
        int seconds, period;
        long samples;
    } counted[] = {
        {5, 12, 4},   {10, 12, 8}, {7, 25, 3},       {1, 25, 0}, {3, 20, 2},
        {15, 159, 1}, {2, 3, 7},   {6553, 1, 65530}, {0, 10, 0},
    };
    for (const auto& c : counted) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s at " << c.period);
        EXPECT_EQ(DelaySamplesFor(c.seconds, c.period), c.samples);
    }
}

// What the logger holds, what the fields say and the period at writing → the samples planned.
TEST(ThresholdPlan, DelaysNobodyEditedStayWhatTheLoggerHolds) {
    // The held values are the period, then the ON and OFF delays in samples. Held samples survive
    // only if the period is unchanged and the text still equals the seconds they show as. At 0.3
    // s, 5 samples last 1.5 s and show as 2, but counting 2 s anew would give 7, so an untouched
    // field would silently change the logger. At a new period the seconds win: 5 s at 1.2 s
    // becomes 4 samples.
    const struct {
        const char* name;
        int period;
        HeldDelays held;
        const char *onText, *offText;
        uint16_t onDelay, offDelay;
        int onShown, offShown;
    } cases[] = {
        {"rate 1.0 s to 1.2 s keeps 5 s and 10 s", 12, {10, 5, 10}, "5", "10", 4, 8, 5, 10},
        {"same rate, sub-second: held samples kept", 3, {3, 5, 7}, "2", "2", 5, 7, 2, 2},
        {"same rate, an edited field is counted anew", 3, {3, 5, 7}, "3", "2", 10, 7, 3, 2},
        {"rate changed back: held samples kept", 10, {10, 5, 10}, "5", "10", 5, 10, 5, 10},
        {"nothing held: counted from the seconds", 3, {}, "2", "2", 7, 7, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string texts[kThresholdFieldCount] = {"50", "20", c.onText, c.offText};
        // Each delay is decided on its own: in the edited case ON is counted anew as 3 / 0.3 = 10
        // while OFF keeps its 7.
        const ThresholdPlan p = PlanThresholds(texts, c.period, c.held);
        ASSERT_EQ(p.verdict, ThresholdVerdict::Ok);
        EXPECT_EQ(p.onDelay, c.onDelay);
        EXPECT_EQ(p.offDelay, c.offDelay);
        EXPECT_EQ(p.onDelayShown, c.onShown);
        EXPECT_EQ(p.offDelayShown, c.offShown);
    }
}

} // namespace
