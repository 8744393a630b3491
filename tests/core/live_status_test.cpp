// The status poll's figures: remaining recording time, memory and battery gauges.
#include "live/StatusPoll.h"

#include <gtest/gtest.h>

namespace {
wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}
// The rate word counts up to 65536 at 4096 counts a second, so 0xF000 leaves 4096 counts, one
// second, and 0 leaves the full 16 seconds.
constexpr uint16_t kOneSecond = 0xF000;
} // namespace

TEST(StatusPoll, RemainingTimeTexts) {
    struct Case {
        uint32_t freeMemory;
        uint16_t rateWord;
        int64_t seconds;
        const char* text;
    } cases[] = {
        {30000, kOneSecond, 10007, "Recording time left: 2 hours 46 minutes"},
        {0, kOneSecond, 0, "Recording time left: 0 minutes"},
        {131071, kOneSecond, 43723, "Recording time left: 12 hours 8 minutes"},
        {300, kOneSecond, 100, "Recording time left: 1 minute"},
        // 16 s a sample: more than a week.
        {131071, 0, 699078, "Recording time left: 8 days 2 hours 11 minutes"},
    };
    for (const Case& c : cases) {
        // The text below is made from the expected seconds, not the computed ones, so each
        // function fails on its own. Leftover seconds are dropped: 10007 is 2 hours, 46 minutes
        // and 47 seconds, and the text stops at the minutes.
        EXPECT_EQ(RemainingRecordingSeconds(c.freeMemory, c.rateWord), c.seconds) << c.text;
        EXPECT_EQ(RemainingTimeText(c.seconds), U8(c.text));
    }
    // Once a larger unit appears, the smaller ones stay even at zero; 3599 seconds must not round
    // up to an hour.
    EXPECT_EQ(RemainingTimeText(86400), U8("Recording time left: 1 day 0 hours 0 minutes"));
    EXPECT_EQ(RemainingTimeText(3600), U8("Recording time left: 1 hour 0 minutes"));
    EXPECT_EQ(RemainingTimeText(3599), U8("Recording time left: 59 minutes"));
}

TEST(StatusPoll, MemoryGaugeShowsTheUsedShareWithinItsRange) {
    // The gauge runs from 0 to 700 and falls as free memory grows. The quotient is cut, not
    // rounded.
    EXPECT_EQ(MemoryGaugeValue(131071), 0);
    EXPECT_EQ(MemoryGaugeValue(0), 700);
    EXPECT_EQ(MemoryGaugeValue(30000), 539);  // 700 x 101071 / 131071 = 539.78
    EXPECT_EQ(MemoryGaugeValue(0xFFFFFF), 0); // nonsense above the memory size
}

TEST(StatusPoll, BatteryValueAndColour) {
    struct Case {
        // The value is three times the reading, capped at 700. The pairs 116 and 117, and 58 and
        // 59, stand on either side of a colour change.
        uint16_t reading;
        int value;
        Rgb bar;
    } cases[] = {
        {117, 351, kBatteryGreen},   {116, 348, kBatteryOrange}, {59, 177, kBatteryOrange},
        {58, 174, kBatteryRed},      {0, 0, kBatteryRed},        {233, 699, kBatteryGreen},
        {234, 700, kBatteryGreen}, // 702 kept within the gauge
        {65535, 700, kBatteryGreen},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BatteryGaugeValue(c.reading), c.value) << c.reading;
        EXPECT_EQ(BatteryBarColour(c.reading), c.bar) << c.reading;
    }
    // The loop compares the colours by constant, so their components are pinned here.
    EXPECT_EQ(kBatteryGreen, (Rgb{0, 255, 0}));
    EXPECT_EQ(kBatteryOrange, (Rgb{240, 160, 0}));
    EXPECT_EQ(kBatteryRed, (Rgb{255, 0, 0}));
}

TEST(StatusPoll, ViewWithAndWithoutAReading) {
    StatusView none = StatusViewFor(nullptr);
    EXPECT_EQ(none.text, "No logger connected");
    EXPECT_EQ(none.memoryGauge, 0);
    EXPECT_EQ(none.batteryGauge, 0);
    EXPECT_FALSE(none.setColours);

    GaugeReading g;
    g.freeMemory = 30000;
    g.battery = 116;
    g.rateWord = kOneSecond;
    StatusView v = StatusViewFor(&g);
    EXPECT_EQ(v.text, U8("Recording time left: 2 hours 46 minutes"));
    EXPECT_EQ(v.memoryGauge, 539);
    EXPECT_EQ(v.batteryGauge, 348);
    EXPECT_TRUE(v.setColours);
    EXPECT_EQ(v.batteryBar, kBatteryOrange);
}
