// The moving average the graph draws while a recording's filter is on: the averages, its ends,
// the growth of a live recording's view, and the recording that stays as measured.
#include "analysis/SmoothedView.h"
#include "recordings/Storage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

Storage WithFlows(const std::vector<float>& flows) {
    Storage s("5/06/2023 14:07:09", 1000, 1, false, 0, 1);
    for (size_t i = 0; i < flows.size(); ++i)
        s.AddSample(static_cast<float>(i), flows[i], flows[i] * 2, flows[i] * 3);
    return s;
}

} // namespace

// Each position reads the averages already made before it: (0 + 3 + 0) / 3 = 1, then
// (1 + 0 + 0) / 3.
TEST(SmoothedView, AveragesReadThePositionsAveragedBefore) {
    const Storage s = WithFlows({0, 3, 0, 0});
    const SmoothedSeries view = SmoothedView(s, 1);
    EXPECT_EQ(view.flow, (std::vector<float>{0, 1, static_cast<float>(1.0 / 3), 0}));
    EXPECT_EQ(view.pressure, (std::vector<float>{0, 2, static_cast<float>(2.0 / 3), 0}));
    EXPECT_EQ(view.volume, (std::vector<float>{0, 3, 1, 0}));
    // The recording is not touched.
    EXPECT_EQ(s.flow, (std::vector<float>{0, 3, 0, 0}));
    EXPECT_EQ(s.pressure, (std::vector<float>{0, 6, 0, 0}));
    EXPECT_EQ(s.volume, (std::vector<float>{0, 9, 0, 0}));
    EXPECT_EQ(s.time, (std::vector<float>{0, 1, 2, 3}));
}

TEST(SmoothedView, TheEndsShortSeriesAndNonsenseWidthsStayAsMeasured) {
    struct Case {
        std::vector<float> samples;
        int32_t halfWidth;
        std::vector<float> view;
    };
    const Case cases[] = {
        {{5, 10, 15, 20, 100}, 2, {5, 10, 30, 20, 100}},
        {{5, 10, 15, 20}, 2, {5, 10, 15, 20}},
        {{}, -3, {}},
        {{1, 2, 3}, -1, {1, 2, 3}},
        {{1, 2, 3}, 0, {1, 2, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MovingAverage(c.samples, c.halfWidth), c.view) << c.samples.size();
}

// A live recording grows tick by tick: the view grown by the new samples is the view of the
// whole series, however the ticks cut it (before, inside and past the window).
TEST(SmoothedView, AGrownViewEqualsTheViewOfTheWholeSeries) {
    std::vector<float> samples;
    for (int i = 0; i < 60; ++i)
        samples.push_back(static_cast<float>((i * 37) % 11) + 0.1f * static_cast<float>(i));
    for (int32_t halfWidth : {1, 2, 10}) {
        for (size_t step : {1u, 3u, 7u, 25u}) {
            std::vector<float> view;
            for (size_t n = 0; n <= samples.size(); n += step) {
                const std::vector<float> part(samples.begin(), samples.begin() + n);
                ExtendMovingAverage(view, part, halfWidth);
                ASSERT_EQ(view, MovingAverage(part, halfWidth))
                    << halfWidth << " " << step << " " << n;
            }
        }
    }
    // A view longer than the samples (another recording's) is made anew.
    std::vector<float> view = MovingAverage(samples, 2);
    const std::vector<float> shorter(samples.begin(), samples.begin() + 10);
    ExtendMovingAverage(view, shorter, 2);
    EXPECT_EQ(view, MovingAverage(shorter, 2));
}
