// What the window computes for the span tool and the recordings list on a day-long live run
// (864,000 samples at 10 a second): the span statistics at every paint of the graph (the
// whole recording between the cursors, the worst case) and the list's summary of the
// recording at every live tick.

#include "analysis/RecordingSummary.h"
#include "analysis/SpanStatistics.h"
#include "analysis/SpanStatisticsText.h"
#include "recordings/Storage.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

const Storage& DayLongRun() {
    static const Storage run = [] {
        Storage s("16/04/2024 9:12:30", 100, 1, false, 0, 1);
        s.SetPressureCalibration(10, 4, 25, 98);
        std::mt19937 random(5);
        for (int i = 0; i < 864000; ++i)
            s.AddRawSample(static_cast<int32_t>(random() % 3000),
                           static_cast<int32_t>(random() % 1024));
        return s;
    }();
    return run;
}

void BM_SpanBoxOfTheWholeRun(benchmark::State& state) {
    const Storage& run = DayLongRun();
    for (auto _ : state) {
        const auto span = ComputeSpanStatistics(run, run.time.front(), run.time.back());
        benchmark::DoNotOptimize(FormatSpanBox(*span, {run.GetMetric(), FlowUnitLitresPerMinute, PressureUnitOfCode(run.pressureUnit)}));
    }
}
BENCHMARK(BM_SpanBoxOfTheWholeRun)->Unit(benchmark::kMillisecond);

void BM_ListSummaryOfTheRun(benchmark::State& state) {
    const Storage& run = DayLongRun();
    for (auto _ : state)
        benchmark::DoNotOptimize(Summarise(run));
}
BENCHMARK(BM_ListSummaryOfTheRun)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
