#pragma once
// Statistics of a recording between two cursors: each cursor picks the sample nearest to its
// time, and the figures cover the samples from the earlier pick to the later one, both
// included. The cursors' order does not matter.

#include "recordings/Storage.h"

#include <cstdint>
#include <optional>

struct SpanStatistics {
    int32_t first = 0; // index of the earlier sample
    int32_t last = 0;  // index of the later sample (first when both cursors pick one sample)
    double startTime = 0;
    double endTime = 0;
    double duration = 0; // Δt, seconds between the two samples
    int32_t samples = 0; // last − first + 1
    // In the recording's flow unit.
    double flowMin = 0;
    double flowMean = 0;
    double flowMax = 0;
    // Volume delivered: the later sample's cumulative volume minus the earlier one's, in the
    // recording's volume unit.
    double volume = 0;
    // In the recording's pressure unit.
    double pressureMin = 0;
    double pressureMean = 0;
    double pressureMax = 0;
    double pressureDrop = 0; // the earlier sample's pressure minus the lowest
};

// Nothing for a recording without samples. The series are taken as they stand (smoothed while
// the recording's smoothing is on).
std::optional<SpanStatistics> ComputeSpanStatistics(const Storage& recording, double timeA,
                                                    double timeB);
// The figures over the samples first to last, both included; first <= last < sample count.
SpanStatistics StatisticsBetween(const Storage& recording, size_t first, size_t last);
