// The reading of one instant: the sample nearest to a time, with the units of its recording.
#include "analysis/SampleReading.h"

#include <gtest/gtest.h>

namespace {

Storage ThreeSamples() {
    Storage s("16/04/2024 9:12:30", 1000, 1, false, FlowUnitCubicMetresPerHour, 1);
    s.pressureUnit = PressureUnitBar;
    s.time = {1, 2, 4};
    s.flow = {10, 20, 40};
    s.volume = {0.1f, 0.2f, 0.4f};
    s.pressure = {5, 4, 3};
    return s;
}

TEST(SampleReading, NearestSampleWithItsUnitsAndRecording) {
    const Storage s = ThreeSamples();
    const struct {
        double time;
        size_t index;
    } cases[] = {{-5, 0}, {1.4, 0}, {1.5, 0}, {1.6, 1}, {3, 1}, {3.1, 2}, {99, 2}};
    for (const auto& c : cases) {
        const std::optional<SampleReading> r = ReadingAt(s, c.time);
        ASSERT_TRUE(r) << c.time;
        EXPECT_EQ(r->index, c.index) << c.time; // the earlier one halfway between two
        EXPECT_EQ(r->time, s.time[c.index]);
        EXPECT_EQ(r->flow, s.flow[c.index]);
        EXPECT_EQ(r->volume, s.volume[c.index]);
        EXPECT_EQ(r->pressure, s.pressure[c.index]);
        EXPECT_EQ(r->units.flow, FlowUnitCubicMetresPerHour);
        EXPECT_EQ(r->units.pressure, PressureUnitBar);
        EXPECT_EQ(r->units.metric, 1);
        EXPECT_EQ(r->recordingUid, s.GetUid());
    }
}

TEST(SampleReading, OnlySamplesThatHaveEveryValue) {
    Storage s = ThreeSamples();
    s.pressure.resize(2); // the last sample lacks its pressure
    EXPECT_EQ(ReadingAt(s, 4)->index, 1u);
    s.volume.clear();
    EXPECT_FALSE(ReadingAt(s, 4));
    EXPECT_FALSE(ReadingAt(Storage("", 1000, 1, false, 0, 1), 0));
}

} // namespace
