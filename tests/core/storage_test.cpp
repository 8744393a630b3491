/*
 * Pins down how a recording turns incoming values into its stored time, flow, pressure and volume
 * series. Raw logger samples take their time from the interval, their pressure from the
 * calibration and their volume from a running sum, so the calibration is set before they are
 * added. Ready samples bring their own time, pressure and volume, and only flow and volume are
 * converted by the flow unit. The remaining cases cover the start time, identity, target line,
 * duration and title that are derived from a recording.
 */
#include "recordings/Storage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

// Only the interval in milliseconds and the flow unit vary between the tests; the start text is
// one that parses.
Storage Recording(int32_t interval, int32_t flowUnit) {
    return Storage("5/06/2023 14:07:09", interval, 1, false, flowUnit, 1);
}

} // namespace

// The start text is read day first, so 5/06 is 5 June, and the last argument, 7, becomes the title
// as text.
TEST(Storage, ConstructorSetsFieldsAndParsesTheStart) {
    Storage s("5/06/2023 14:07:09", 500, 0, true, 3, 7);
    EXPECT_EQ(s.GetTitle(), "7");
    EXPECT_EQ(s.GetStartText(), "5/06/2023 14:07:09");
    EXPECT_EQ(s.GetInterval(), 500);
    EXPECT_EQ(s.GetMetric(), 0);
    EXPECT_TRUE(s.GetSpareFlag());
    EXPECT_EQ(s.flowUnit, 3);
    EXPECT_EQ(s.GetSampleCount(), 0);
    EXPECT_TRUE(s.note.empty() && s.textBox.empty() && s.flowMeasurement.empty());
    ASSERT_TRUE(s.start.IsValid());
    EXPECT_EQ(s.start.GetDay(), 5);
    EXPECT_EQ(s.start.GetMonth(), wxDateTime::Jun);
    EXPECT_EQ(s.start.GetYear(), 2023);
    EXPECT_EQ(s.start.GetHour(), 14);
    EXPECT_EQ(s.start.GetMinute(), 7);
    EXPECT_EQ(s.start.GetSecond(), 9);
}

// Parsing is strict: an impossible day, month 13, hour 24, a missing time or one trailing
// character makes the whole start invalid. The leap day shows that real calendar rules decide, not
// a fixed length of February.
TEST(Storage, StartTextsThatDoNotParseGiveTheInvalidDateTime) {
    for (const char* text : {"", "ff/ff/20ff ff:ff:ff", "31/02/2023 10:00:00", "5/06/2023",
                             "5/13/2023 10:00:00", "5/06/2023 24:00:00", "5/06/2023 10:00:00x"})
        EXPECT_FALSE(Storage(text, 1000, 1, false, 0, 1).start.IsValid()) << text;
    EXPECT_TRUE(Storage("29/02/2024 0:00:00", 1000, 1, false, 0, 1).start.IsValid());
}

// Temporaries that are already gone must not give their uid back for reuse, hence five different
// ones. Assignment replaces the uid that c was constructed with.
TEST(Storage, EveryNewRecordingHasItsOwnUidAndCopiesKeepIt) {
    std::set<uint64_t> uids;
    for (int i = 0; i < 5; ++i)
        uids.insert(Recording(1000, 0).GetUid());
    EXPECT_EQ(uids.size(), 5u);
    Storage a = Recording(1000, 0);
    Storage b = a;
    Storage c = Recording(1000, 0);
    c = a;
    EXPECT_EQ(b.GetUid(), a.GetUid());
    EXPECT_EQ(c.GetUid(), a.GetUid());
}

TEST(Storage, RawFlowAndVolumeFollowTheFlowUnit) {
    struct Case {
        int32_t flowUnit;
        float flow;
        float volumeStep;
    };
    // Raw 100 L/min at 1000 ms; the volume always accumulates the unconverted flow.
    const Case cases[] = {
        {0, 100.0f, static_cast<float>(100.0 * 1000 / 60000)},
        {1, static_cast<float>(100.0 / 60), static_cast<float>(100.0 * 1000 / 60000)},
        {2, 6.0f, static_cast<float>(100.0 * 1000 / 60000000)},
        {3, 26.4172f, static_cast<float>(100.0 * 1000 / 60000)},
        {9, 0.0f, 0.0f},
    };
    // With flow unit 2, a raw 100 L/min becomes 6 m³/h, and one second of it adds 100 / 60 / 1000,
    // about 0.00167 m³. Units 0, 1 and 3 all count litres, about 1.67 a sample. An unknown unit
    // stores zeros for both.
    for (const Case& c : cases) {
        Storage s = Recording(1000, c.flowUnit);
        s.SetPressureCalibration(0, 1, 0, 112);
        s.AddRawSample(100, 0);
        s.AddRawSample(100, 0);
        float t, f, p, v;
        s.GetSample(0, t, f, p, v);
        EXPECT_EQ(t, 1.0f) << c.flowUnit;
        EXPECT_EQ(f, c.flow) << c.flowUnit;
        EXPECT_EQ(v, c.volumeStep) << c.flowUnit;
        s.GetLastSample(t, f, p, v);
        EXPECT_EQ(t, 2.0f);
        // Volume is cumulative: the second sample holds two steps, and the recording's total
        // equals that last value.
        EXPECT_EQ(v, static_cast<float>(c.volumeStep + static_cast<double>(c.volumeStep)));
        EXPECT_EQ(s.sampleCount, 2);
        EXPECT_EQ(s.GetTotalVolume(), v);
    }
}

// Pressure is (raw - offset) / (gain + hundredths / 100) in PSI, then divided by the factor of the
// unit. A difference below 5 counts as no pressure, and a zero divisor gives 0 instead of
// infinity.
TEST(Storage, RawPressureFollowsCalibrationAndUnit) {
    struct Case {
        uint8_t offset, gain, hundredths, unit;
        int32_t raw;
        float expected;
    };
    // With offset 10, raw 14 leaves 4 and reads 0, while raw 15 leaves 5 and reads 5 PSI or about
    // 0.345 bar. Gain 2 with 50 hundredths divides by 2.5, so 517 reads 206.8.
    const Case cases[] = {
        {10, 1, 0, 112, 14, 0.0f},                            // offset + 4
        {10, 1, 0, 112, 15, 5.0f},                            // offset + 5
        {10, 1, 0, 98, 15, static_cast<float>(5 / 14.504)},   // bar
        {10, 1, 0, 8, 15, static_cast<float>(5 / 1.42197)},   // metres of water
        {10, 1, 0, 16, 15, static_cast<float>(5 / 0.145038)}, // kPa
        {10, 1, 0, 42, 15, 5.0f},                             // unknown code: PSI
        {200, 1, 0, 112, 3, 0.0f},                            // negative difference
        {0, 2, 50, 112, 517, static_cast<float>(517 / 2.5)},  // whole + hundredths
        {0, 0, 3, 112, 100, 3333.33349609375f},               // divisor rounded to float
        {0, 0, 0, 112, 517, 0.0f},                            // no calibration
        {0, 0, 0, 98, 517, 0.0f},
    };
    for (const Case& c : cases) {
        Storage s = Recording(1000, 0);
        s.SetPressureCalibration(c.offset, c.gain, c.hundredths, c.unit);
        s.AddRawSample(0, c.raw);
        float t, f, p, v;
        s.GetSample(0, t, f, p, v);
        EXPECT_EQ(p, c.expected) << int(c.offset) << " " << int(c.gain) << " " << int(c.hundredths)
                                 << " " << int(c.unit) << " " << c.raw;
        EXPECT_TRUE(std::isfinite(p));
    }
}

// Time is the sample's position, counted from one, times the interval: at 500 ms the first stands
// at 0.5 s, not at 0.
TEST(Storage, FirstRawSampleStandsAtOneInterval) {
    Storage s = Recording(500, 0);
    s.SetPressureCalibration(0, 1, 0, 98);
    s.AddRawSample(1, 1);
    s.AddRawSample(1, 1);
    s.AddRawSample(1, 1);
    EXPECT_EQ(s.time, (std::vector<float>{0.5f, 1.0f, 1.5f}));
}

TEST(Storage, AddSampleConvertsFlowAndVolumeByFlowUnit) {
    struct Case {
        int32_t flowUnit;
        float flow, volume;
    };
    // The 1000 litres passed in become 1 m³ for unit 2 and stay litres for unit 3, although its
    // flow turns into gallons.
    const Case cases[] = {
        {0, 100.0f, 1000.0f}, {1, static_cast<float>(100.0 / 60), 1000.0f},
        {2, 6.0f, 1.0f},      {3, 26.4172f, 1000.0f},
        {5, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Storage s = Recording(1000, c.flowUnit);
        s.AddSample(2.5f, 100.0f, 3.25f, 1000.0f);
        float t, f, p, v;
        s.GetSample(0, t, f, p, v);
        EXPECT_EQ(t, 2.5f);
        EXPECT_EQ(f, c.flow) << c.flowUnit;
        EXPECT_EQ(p, 3.25f);
        EXPECT_EQ(v, c.volume) << c.flowUnit;
        // These two fields belong to the raw path; a sample added ready-made leaves both at zero.
        EXPECT_EQ(s.sampleCount, 0);
        EXPECT_EQ(s.volumeTotal, 0.0f);
    }
}

TEST(Storage, TargetLineAndEmptyRecordings) {
    Storage s = Recording(1000, 0);
    EXPECT_TRUE(s.GetTargetLineX().empty());
    EXPECT_TRUE(s.GetTargetLineY().empty());
    EXPECT_EQ(s.GetTotalVolume(), 0.0f);
    EXPECT_FALSE(s.HasTargetFlow());
    s.SetTargetFlow(12.5f);
    EXPECT_TRUE(s.HasTargetFlow());
    s.AddSample(1, 1, 1, 1);
    s.AddSample(2, 1, 1, 1);
    s.AddSample(7, 1, 1, 4);
    // The line runs from the first sample's time to the last one's, with the end point repeated,
    // and Y holds the target once for each X.
    EXPECT_EQ(s.GetTargetLineX(), (std::vector<float>{1, 7, 7}));
    EXPECT_EQ(s.GetTargetLineY(), (std::vector<float>{12.5f, 12.5f, 12.5f}));
    // The total is the last sample's volume, 4, and not the sum of the three, 6.
    EXPECT_EQ(s.GetTotalVolume(), 4.0f);
}

TEST(Storage, DurationOfTheList) {
    struct Case {
        int samples, interval;
        const char* text;
    };
    // Under an hour minutes and seconds; from an hour on every hour, a day and more too.
    const Case cases[] = {
        {0, 1000, "00:00"},        {59, 1000, "00:59"},        {3599, 1000, "59:59"},
        {3600, 1000, "01:00:00"},  {3, 500, "00:01"},          {86399, 1000, "23:59:59"},
        {86400, 1000, "24:00:00"}, {100000, 1000, "27:46:40"}, {432000, 1000, "120:00:00"},
        {36000, 100, "01:00:00"},  {35999, 100, "59:59"},      {5, -1000, "-00:05"},
    };
    for (const Case& c : cases) {
        Storage s = Recording(c.interval, 0);
        // Duration comes from the number of samples times the interval, so the zero times that
        // resize fills in do not matter. Fractions are dropped: 3 samples at 500 ms make 1.5 s,
        // shown as 00:01.
        s.time.resize(c.samples);
        EXPECT_EQ(FormatDuration(DurationSeconds(s)), c.text) << c.samples << " " << c.interval;
    }
}

TEST(Storage, LongTitlesAreShownCut) {
    const wxString ellipsis = wxString::FromUTF8("\xE2\x80\xA6");
    // The limit counts characters, not UTF-8 bytes, of which this letter takes two. A title of
    // exactly the limit stays whole; one more character is replaced by the ellipsis, which comes
    // on top of the limit.
    const wxString exact(wxUniChar(0x10D), kShownTitleLength); // "č" × 200
    EXPECT_EQ(ShownTitle(""), "");
    EXPECT_EQ(ShownTitle(exact), exact);
    EXPECT_EQ(ShownTitle(exact + "x"), exact + ellipsis);
    const wxString huge(wxUniChar('T'), 10 * 1000 * 1000);
    EXPECT_EQ(ShownTitle(huge), huge.Left(kShownTitleLength) + ellipsis);
}
