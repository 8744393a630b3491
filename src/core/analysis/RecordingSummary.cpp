/*
 * Sums up recordings from running extremes, totals and the last volume, so no sample has to be
 * kept. Summarise feeds a loaded recording through a SummaryAccumulator, and
 * SummariseWorkspaceFile feeds one per record from the file reader, so both share the same
 * arithmetic.
 */
#include "analysis/RecordingSummary.h"

#include <algorithm>
#include <deque>

void SummaryAccumulator::Add(float flow, float pressure, float volume) {
    // The first sample seeds the extremes. Starting from the initial zeros, pressures of 3.4 and
    // 5.6 would give a minimum of 0.
    if (samples == 0) {
        flowMax = flow;
        pressureMin = pressureMax = pressure;
    }
    ++samples;
    flowMax = std::max<double>(flowMax, flow);
    pressureMin = std::min<double>(pressureMin, pressure);
    pressureMax = std::max<double>(pressureMax, pressure);
    flowSum += flow;
    pressureSum += pressure;
    lastVolume = volume;
}

RecordingSummary SummaryAccumulator::Finish(const Storage& recording) const {
    RecordingSummary s;
    s.samples = samples;
    // The interval is in milliseconds: 120 samples at 500 make 60.0 s.
    s.durationSeconds = static_cast<double>(s.samples) * recording.GetInterval() / 1000.0;
    s.metric = recording.GetMetric();
    s.flowUnit = recording.flowUnit;
    s.pressureUnit = recording.pressureUnit;
    s.totalVolume = lastVolume;
    // Returns before the divisions by the sample count; duration and units are already filled in.
    if (s.samples == 0)
        return s;
    s.peakFlow = flowMax;
    s.meanFlow = flowSum / s.samples;
    s.minPressure = pressureMin;
    s.meanPressure = pressureSum / s.samples;
    s.maxPressure = pressureMax;
    return s;
}

RecordingSummary Summarise(const Storage& recording) {
    SummaryAccumulator sum;
    const size_t n = static_cast<size_t>(recording.GetSampleCount());
    for (size_t i = 0; i < n; ++i)
        sum.Add(recording.flow[i], recording.pressure[i], recording.volume[i]);
    return sum.Finish(recording);
}

namespace {

// A record's samples are summed up before the reader knows it is complete: the sums wait here
// until their recording arrives, or are dropped with it.
class SummingSink : public WorkspaceSampleSink {
public:
    // Adding at either end of a deque leaves references to its other elements valid.
    void Start() override { current = &open.emplace_back(); }
    void Add(float, float flow, float pressure, float volume) override {
        current->Add(flow, pressure, volume);
    }
    // Start appends at the back and this takes from the front, so sums leave in the order their
    // records began. One must be open, and once the newest is taken, Start must run before the
    // next Add.
    SummaryAccumulator Take() {
        SummaryAccumulator first = open.front();
        open.pop_front();
        return first;
    }

private:
    std::deque<SummaryAccumulator> open;
    SummaryAccumulator* current = nullptr;
};

} // namespace

WorkspaceReadResult SummariseWorkspaceFile(
    const std::string& path,
    const std::function<void(Storage&& recording, const RecordingSummary& summary)>& each) {
    SummingSink sums;
    return ReadWorkspaceFile(
        path,
        [&](Storage&& recording) {
            // Finish reads the interval and units, so it must run before the recording is moved
            // on.
            const RecordingSummary summary = sums.Take().Finish(recording);
            each(std::move(recording), summary);
        },
        sums);
}
