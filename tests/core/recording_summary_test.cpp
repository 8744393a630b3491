// The summary of a recording against hand-computed figures, and the list's two column texts.
#include "AnalysisRecordings.h"
#include "analysis/RecordingSummary.h"
#include "analysis/RecordingSummaryText.h"
#include "TestFiles.h"
#include "recordings/WorkspaceFile.h"

#include <gtest/gtest.h>

namespace {

// One recording with the figures worked out by hand. In the four-sample case the duration is 4,
// the time of the last sample, not the 3 between first and last. Its mean flow is (0 + 10 + 30 +
// 20) / 4 = 15 and its mean pressure 15.5 / 4 = 3.875.
struct SummaryCase {
    const char* name;
    Storage recording;
    double duration;
    int samples;
    double peak, meanFlow, volume, minP, meanP, maxP;
};

// What an older version saved with its filter on: the smoothed values are the file's samples.
Storage SavedSmoothed() {
    return RecordingOf({{1, 0, 6, 0},
                        {2, 1, 4, 1},
                        {3, static_cast<float>(1 / 3.0), static_cast<float>(13 / 3.0), 2},
                        {4, 0, 6, 3}});
}

// A metric logger in US gal/min, filled as the download fills it: flow converted, volume in
// litres of the raw flow.
Storage Gallons() {
    Storage s("3/06/2024 10:20:40", 1000, 1, false, 3, 1);
    s.SetPressureCalibration(0, 1, 0, 112);
    // 100 and 200 l/min for one second each are 100/60 + 200/60 = 5 litres. The flows are kept as
    // 26.4172 and 52.8344 US gal/min, which gives the mean of 39.6258.
    s.AddRawSample(100, 50);
    s.AddRawSample(200, 60);
    return s;
}

} // namespace

TEST(RecordingSummary, FiguresOfHandComputedRecordings) {
    const SummaryCase cases[] = {
        {"empty", RecordingOf({}), 0, 0, 0, 0, 0, 0, 0, 0},
        {"one sample", RecordingOf({{0.5f, 12, 3.4f, 0.1f}}, 500), 0.5, 1, 12, 12, 0.1f, 3.4f, 3.4f,
         3.4f},
        {"four samples",
         RecordingOf({{1, 0, 5, 0}, {2, 10, 4, 0.1f}, {3, 30, 3, 0.5f}, {4, 20, 3.5f, 1}}), 4, 4,
         30, 15, 1, 3, 3.875, 5},
        {"saved smoothed", SavedSmoothed(), 4, 4, 1, 1 / 3.0, 3, 4, (6 + 4 + 13 / 3.0 + 6) / 4, 6},
        {"GPM", Gallons(), 2, 2, 52.8344, 39.6258, 5.0, 50, 55, 60},
    };
    for (const SummaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordingSummary s = Summarise(c.recording);
        EXPECT_DOUBLE_EQ(s.durationSeconds, c.duration);
        EXPECT_EQ(s.samples, c.samples);
        EXPECT_EQ(s.HasSamples(), c.samples > 0);
        EXPECT_NEAR(s.peakFlow, c.peak, 1e-4);
        EXPECT_NEAR(s.meanFlow, c.meanFlow, 1e-4);
        EXPECT_NEAR(s.totalVolume, c.volume, 1e-4);
        EXPECT_NEAR(s.minPressure, c.minP, 1e-5);
        EXPECT_NEAR(s.meanPressure, c.meanP, 1e-5);
        EXPECT_NEAR(s.maxPressure, c.maxP, 1e-5);
    }
}

TEST(RecordingSummaryText, PeakFlowColumn) {
    RecordingSummary s;
    // A summary without samples gives an empty text, as the last check shows, so one sample is
    // needed to see the figure.
    s.samples = 1;
    s.peakFlow = 1450;
    struct Case {
        int metric, flowUnit;
        const char* text;
    };
    const Case cases[] =
        {
            {1, 0, "1450 l/min"}, {1, 1, "1450.00 l/s"}, {1, 2, "1450.00 M³/h"},
            {1, 3, "1450.0 GPM"}, {0, 0, "1450.0 GPM"},  {0, 1, "1450.0 GPM"},
            {1, 9, "1450 l/min"}, // an unknown unit reads as the program's default
        };
    // With metric 0 the unit is GPM whatever the flow unit code says.
    for (const Case& c : cases) {
        s.metric = c.metric;
        EXPECT_EQ(FormatPeakFlowColumn(s, FlowUnitOfCode(c.flowUnit)), wxString::FromUTF8(c.text))
            << c.metric << " " << c.flowUnit;
    }
    EXPECT_EQ(FormatPeakFlowColumn(RecordingSummary(), FlowUnitLitresPerMinute), "");
}

TEST(RecordingSummaryText, PressureRangeColumn) {
    RecordingSummary s;
    s.samples = 3;
    // The third decimals are chosen so that one end rounds down to 3.40 and the other up to 5.63.
    s.minPressure = 3.404;
    s.maxPressure = 5.626;
    const std::pair<int, const char*> cases[] = {
        {98, "3.40–5.63 Bar"}, {112, "3.40–5.63 PSI"}, {8, "3.40–5.63 MtrH"},
        {16, "3.40–5.63 KPa"}, {0, "3.40–5.63 PSI"}, // an unknown code leaves PSI
    };
    for (const auto& [code, text] : cases) {
        s.pressureUnit = code;
        EXPECT_EQ(FormatPressureRangeColumn(s), wxString::FromUTF8(text)) << code;
    }
    EXPECT_EQ(FormatPressureRangeColumn(RecordingSummary()), "");
}

// A file read as a stream sums up to exactly what the recordings read whole give, and a
// damaged or cut file gives only the recordings the program's open would keep.
TEST(RecordingSummary, AStreamedFileGivesTheSameFiguresAsTheRecordingsReadWhole) {
    Workspace recordings = {
        RecordingOf({{1, 0, 5, 0}, {2, 10, 4, 0.1f}, {3, 30, 3, 0.5f}, {4, 20, 3.5f, 1}}),
        RecordingOf({}), Gallons(),
        RecordingOf({{0.5f, 12.25f, 3.4f, 0.1f}, {1, 7, 2.5f, 0.3f}}, 500)};
    recordings[2].SetTitle("Hydrant 7");
    const std::string text = FormatWorkspace(recordings);
    // Cut inside the last record's samples, and inside its last sample line.
    const std::string cutInRecord = text.substr(0, text.rfind("12.25"));
    const std::string cutInLine = text.substr(0, text.size() - 3);
    const struct {
        const char* name;
        const std::string& bytes;
        size_t kept;
    } cases[] = {{"whole", text, 4}, {"cut in a record", cutInRecord, 3},
                 {"cut in a sample line", cutInLine, 3}};
    const std::string dir = MakeTempDir("pulvane-summary-stream");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/file.zorq";
        WriteAll(path, c.bytes);
        Workspace whole;
        const WorkspaceReadResult read = ReadWorkspaceFile(path, whole);
        std::vector<std::pair<wxString, RecordingSummary>> streamed;
        const WorkspaceReadResult streamedRead =
            SummariseWorkspaceFile(path, [&](Storage&& s, const RecordingSummary& summary) {
                EXPECT_EQ(s.GetSampleCount(), 0);
                streamed.emplace_back(s.GetTitle(), summary);
            });
        EXPECT_EQ(streamedRead.status, read.status);
        EXPECT_EQ(streamedRead.line, read.line);
        EXPECT_EQ(streamedRead.description, read.description);
        ASSERT_EQ(whole.size(), c.kept);
        ASSERT_EQ(streamed.size(), c.kept);
        for (size_t i = 0; i < c.kept; ++i) {
            const RecordingSummary expected = Summarise(whole[i]);
            const RecordingSummary& got = streamed[i].second;
            EXPECT_EQ(streamed[i].first, whole[i].GetTitle());
            EXPECT_EQ(got.samples, expected.samples);
            EXPECT_EQ(got.durationSeconds, expected.durationSeconds);
            EXPECT_EQ(got.peakFlow, expected.peakFlow);
            EXPECT_EQ(got.meanFlow, expected.meanFlow);
            EXPECT_EQ(got.totalVolume, expected.totalVolume);
            EXPECT_EQ(got.minPressure, expected.minPressure);
            EXPECT_EQ(got.meanPressure, expected.meanPressure);
            EXPECT_EQ(got.maxPressure, expected.maxPressure);
            EXPECT_EQ(got.flowUnit, expected.flowUnit);
            EXPECT_EQ(got.pressureUnit, expected.pressureUnit);
            EXPECT_EQ(got.metric, expected.metric);
        }
    }
}
