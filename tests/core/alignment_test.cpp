// Two recordings lined up for the graph's comparison: at their first samples or at the starts
// of their flowing bands, and the fall-backs when a band or the samples are missing.
#include "AnalysisRecordings.h"
#include "analysis/Alignment.h"
#include "analysis/FlowTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A hydrant test: `before` seconds of static pressure, then `flowing` seconds at a steady flow,
// then closed again; the samples start at `t0`.
Storage HydrantTest(float t0, int before, int flowing, float flow = 500) {
    std::vector<SampleRow> rows;
    float t = t0;
    for (int i = 0; i < before; ++i, ++t)
        rows.push_back({t, 0, 60, 0});
    for (int i = 0; i < flowing; ++i, ++t)
        rows.push_back({t, flow, 45, 0});
    for (int i = 0; i < 5; ++i, ++t)
        rows.push_back({t, 0, 60, 0});
    return RecordingOf(rows);
}

} // namespace

TEST(AlignmentOffset, StartsAndFlowingBands) {
    const Storage early = HydrantTest(0, 10, 20);
    const Storage late = HydrantTest(0, 25, 20, 800);
    const Storage shifted = HydrantTest(3, 10, 20);
    const Storage dry = HydrantTest(0, 12, 0);
    const Storage empty = RecordingOf({});
    // The bands these offsets rest on.
    ASSERT_TRUE(AnalyseFlowTest(early).flowSpan);
    EXPECT_DOUBLE_EQ(AnalyseFlowTest(early).flowSpan->startTime, 10);
    ASSERT_FALSE(AnalyseFlowTest(dry).flowSpan);

    struct Case {
        const char* what;
        const Storage& primary;
        const Storage& other;
        AlignAt at;
        double offset;
    } cases[] = {
        {"same starts", early, late, AlignAt::Start, 0},
        {"other starts later", early, shifted, AlignAt::Start, -3},
        {"other starts earlier", shifted, early, AlignAt::Start, 3},
        {"other flows later", early, late, AlignAt::FlowingBand, -15},
        {"other flows earlier", late, early, AlignAt::FlowingBand, 15},
        {"band and start both moved", early, shifted, AlignAt::FlowingBand, -3},
        {"itself", late, late, AlignAt::FlowingBand, 0},
        {"other never flows: starts", early, dry, AlignAt::FlowingBand, 0},
        {"primary never flows: starts", dry, shifted, AlignAt::FlowingBand, -3},
        {"no samples", empty, late, AlignAt::FlowingBand, 0},
        {"no samples in the other", early, empty, AlignAt::Start, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(AlignmentOffset(c.primary, c.other, c.at), c.offset) << c.what;
}
