// Statistics between two cursors: the cursors snap to the nearest samples, the order of the
// cursors does not matter, and the figures cover the samples between them, both included.
#include "AnalysisRecordings.h"
#include "analysis/SpanStatistics.h"
#include "analysis/SpanStatisticsText.h"

#include <gtest/gtest.h>

namespace {

// Six samples one second apart: flow rises and falls, pressure falls while it flows.
Storage Hydrant() {
    return RecordingOf({{1, 0, 5.0f, 0},
                        {2, 10, 4.0f, 0.1f},
                        {3, 30, 3.0f, 0.5f},
                        {4, 20, 3.5f, 1.0f},
                        {5, 0, 4.5f, 1.2f},
                        {6, 0, 5.0f, 1.2f}});
}

struct SpanCase {
    const char* name;
    double a, b;
    int first, last;
    double duration;
    double flowMin, flowMean, flowMax, volume;
    double pressureMin, pressureMean, pressureMax, drop;
};

const SpanCase kCases[] = {
    // Both cursors near one sample: one sample, no time, no volume, no drop.
    {"inside one sample", 2.8, 3.3, 2, 2, 0, 30, 30, 30, 0, 3, 3, 3, 0},
    // Cursors beyond both ends snap to the first and last samples.
    {"whole recording", -50, 1e6, 0, 5, 5, 0, 60 / 6.0, 30, 1.2, 3, 25 / 6.0, 5, 2},
    // Halfway between two samples the earlier one is picked, as the measurement cursor does.
    {"halfway picks the earlier", 1.5, 4.5, 0, 3, 3, 0, 15, 30, 1.0, 3, 15.5 / 4, 5, 2},
    {"middle", 2, 4, 1, 3, 2, 10, 20, 30, 0.9, 3, 10.5 / 3, 4, 1},
};

void ExpectSpan(const SpanStatistics& s, const SpanCase& c) {
    EXPECT_EQ(s.first, c.first);
    EXPECT_EQ(s.last, c.last);
    EXPECT_EQ(s.samples, c.last - c.first + 1);
    EXPECT_DOUBLE_EQ(s.startTime, c.first + 1);
    EXPECT_DOUBLE_EQ(s.endTime, c.last + 1);
    EXPECT_DOUBLE_EQ(s.duration, c.duration);
    EXPECT_DOUBLE_EQ(s.flowMin, c.flowMin);
    EXPECT_NEAR(s.flowMean, c.flowMean, 1e-9);
    EXPECT_DOUBLE_EQ(s.flowMax, c.flowMax);
    EXPECT_NEAR(s.volume, c.volume, 1e-6);
    EXPECT_DOUBLE_EQ(s.pressureMin, c.pressureMin);
    EXPECT_NEAR(s.pressureMean, c.pressureMean, 1e-9);
    EXPECT_DOUBLE_EQ(s.pressureMax, c.pressureMax);
    EXPECT_DOUBLE_EQ(s.pressureDrop, c.drop);
}

} // namespace

TEST(SpanStatistics, FiguresBetweenTheCursorsInEitherOrder) {
    const Storage r = Hydrant();
    for (const SpanCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::optional<SpanStatistics> forward = ComputeSpanStatistics(r, c.a, c.b);
        const std::optional<SpanStatistics> reversed = ComputeSpanStatistics(r, c.b, c.a);
        ASSERT_TRUE(forward && reversed);
        ExpectSpan(*forward, c);
        ExpectSpan(*reversed, c);
    }
}

TEST(SpanStatistics, SamplesAtTheSameTimeAndUnsortedTimesPickTheEarliestNearest) {
    // A live recording can hold two samples with one time stamp.
    const Storage twins = RecordingOf({{1, 1, 1, 0}, {2, 2, 2, 0}, {2, 3, 3, 0}, {3, 4, 4, 0}});
    std::optional<SpanStatistics> s = ComputeSpanStatistics(twins, 2.1, 2.2);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->first, 1);
    EXPECT_EQ(s->last, 1);
    const Storage unsorted = RecordingOf({{3, 1, 1, 0}, {1, 2, 2, 0}, {2, 3, 3, 0}});
    s = ComputeSpanStatistics(unsorted, 2.9, 1.2);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->first, 0);
    EXPECT_EQ(s->last, 1);
}

TEST(SpanStatistics, ARecordingWithoutSamplesHasNone) {
    EXPECT_FALSE(ComputeSpanStatistics(RecordingOf({}), 0, 10));
}

TEST(SpanStatisticsText, DurationAsHoursMinutesSeconds) {
    const std::pair<double, const char*> cases[] = {
        {0, "0:00:00"},      {300, "0:05:00"},   {59.96, "0:01:00"},     {3599.0, "0:59:59"},
        {93601, "26:00:01"}, {2.5, "0:00:02.5"}, {2.9999998, "0:00:03"}, {0.1f, "0:00:00.1"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(FormatSpanDuration(seconds), text) << seconds;
}

TEST(SpanStatisticsText, BoxLinesCarryTheRecordingsUnits) {
    const std::optional<SpanStatistics> s = ComputeSpanStatistics(Hydrant(), 2, 4);
    ASSERT_TRUE(s);
    const std::vector<wxString> litres = FormatSpanBox(*s, {1, FlowUnitLitresPerMinute, PressureUnitBar});
    const std::vector<wxString> expected = {
        wxString::FromUTF8("Δt: 0:00:02"),
        "Vzorky: 3",
        "Prutok min / prum / max: 10 / 20 / 30 l/min",
        "Objem: 0.90 Litry",
        "Tlak min / prum / max: 3.00 / 3.50 / 4.00 Bar",
        "Pokles tlaku: 1.00 Bar",
    };
    EXPECT_EQ(litres, expected);

    // Units follow the flow unit of the values, the logger's gallons and its pressure code.
    struct UnitCase {
        int metric, flowUnit, pressureCode;
        const char* flowLine;
        const char* volumeLine;
        const char* dropLine;
    };
    const UnitCase units[] = {
        {1, 1, 112, "Prutok min / prum / max: 10.00 / 20.00 / 30.00 l/s", "Objem: 0.90 Litry",
         "Pokles tlaku: 1.00 PSI"},
        {1, 2, 8, "Prutok min / prum / max: 10.00 / 20.00 / 30.00 M³/h", "Objem: 0.90 Metru³",
         "Pokles tlaku: 1.00 MtrH"},
        {1, 3, 16, "Prutok min / prum / max: 10.0 / 20.0 / 30.0 GPM", "Objem: 0.90 Litry",
         "Pokles tlaku: 1.00 KPa"},
        {0, 0, 200, "Prutok min / prum / max: 10.0 / 20.0 / 30.0 GPM", "Objem: 0.90 Galony",
         "Pokles tlaku: 1.00 PSI"},
    };
    for (const UnitCase& u : units) {
        const std::vector<wxString> lines = FormatSpanBox(*s, {u.metric, FlowUnitOfCode(u.flowUnit), PressureUnitOfCode(u.pressureCode)});
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[2], wxString::FromUTF8(u.flowLine));
        EXPECT_EQ(lines[3], wxString::FromUTF8(u.volumeLine));
        EXPECT_EQ(lines[5], wxString::FromUTF8(u.dropLine));
    }
}

// Shown in another flow unit, the figures are converted with their names.
TEST(SpanStatisticsText, BoxLinesInTheUnitsShown) {
    const std::optional<SpanStatistics> s = ComputeSpanStatistics(Hydrant(), 2, 4);
    ASSERT_TRUE(s);
    const RecordingUnits litres{1, FlowUnitLitresPerMinute, PressureUnitBar};
    const std::vector<wxString> gallons =
        FormatSpanBox(*s, ShowFlowIn(litres, FlowUnitGallonsPerMinute));
    ASSERT_EQ(gallons.size(), 6u);
    EXPECT_EQ(gallons[2], "Prutok min / prum / max: 2.6 / 5.3 / 7.9 GPM");
    EXPECT_EQ(gallons[3], "Objem: 0.24 Galony");
    EXPECT_EQ(gallons[5], "Pokles tlaku: 1.00 Bar");
    const std::vector<wxString> perSecond =
        FormatSpanBox(*s, ShowFlowIn(litres, FlowUnitLitresPerSecond));
    EXPECT_EQ(perSecond[2], "Prutok min / prum / max: 0.17 / 0.33 / 0.50 l/s");
    EXPECT_EQ(perSecond[3], "Objem: 0.90 Litry");
    // In its own unit, the box as the recording's.
    EXPECT_EQ(FormatSpanBox(*s, ShowFlowIn(litres, FlowUnitLitresPerMinute)),
              FormatSpanBox(*s, litres));
}
