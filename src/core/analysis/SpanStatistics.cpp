/*
 * Computes the figures for a stretch of samples. ComputeSpanStatistics turns two times into sample
 * indexes, puts them in order and passes them to StatisticsBetween, which makes a single pass over
 * flow and pressure and takes volume and duration from the two end samples alone.
 */
#include "analysis/SpanStatistics.h"

#include "analysis/NearestSample.h"

#include <algorithm>
#include <utility>

std::optional<SpanStatistics> ComputeSpanStatistics(const Storage& recording, double timeA,
                                                    double timeB) {
    const std::vector<float>& time = recording.time;
    if (time.empty())
        return std::nullopt;
    size_t first = NearestSampleIndex(time, timeA);
    size_t last = NearestSampleIndex(time, timeB);
    // Ordering the indexes rather than the times keeps first <= last even when the recording's
    // times are not sorted.
    if (last < first)
        std::swap(first, last);
    return StatisticsBetween(recording, first, last);
}

SpanStatistics StatisticsBetween(const Storage& recording, size_t first, size_t last) {
    const std::vector<float>& time = recording.time;
    SpanStatistics s;
    s.first = static_cast<int32_t>(first);
    s.last = static_cast<int32_t>(last);
    s.startTime = time[first];
    s.endTime = time[last];
    s.duration = s.endTime - s.startTime;
    s.samples = s.last - s.first + 1;

    const std::vector<float>& flow = recording.flow;
    const std::vector<float>& pressure = recording.pressure;
    // Starting from the first sample, not from 0, lets the minimum be a real reading: starting
    // from 0, pressures 3.4 and 5.6 would give 0.
    s.flowMin = s.flowMax = flow[first];
    s.pressureMin = s.pressureMax = pressure[first];
    double flowSum = 0, pressureSum = 0;
    for (size_t i = first; i <= last; ++i) {
        s.flowMin = std::min<double>(s.flowMin, flow[i]);
        s.flowMax = std::max<double>(s.flowMax, flow[i]);
        s.pressureMin = std::min<double>(s.pressureMin, pressure[i]);
        s.pressureMax = std::max<double>(s.pressureMax, pressure[i]);
        flowSum += flow[i];
        pressureSum += pressure[i];
    }
    s.flowMean = flowSum / s.samples;
    s.pressureMean = pressureSum / s.samples;
    s.volume = static_cast<double>(recording.volume[last]) - recording.volume[first];
    // Measured from the first sample, not from the highest: pressures 5.0, 5.5, 3.0 give 2.0. It
    // is 0 when the pressure never falls below its starting value.
    s.pressureDrop = pressure[first] - s.pressureMin;
    return s;
}
