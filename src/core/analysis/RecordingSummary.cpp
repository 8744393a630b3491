/*
 * Condenses a recording into one plain struct. The length, units and volume come straight from the
 * recording, the flow and pressure figures from StatisticsBetween run over all its samples.
 */
#include "analysis/RecordingSummary.h"

#include "analysis/SpanStatistics.h"

RecordingSummary Summarise(const Storage& recording) {
    RecordingSummary s;
    s.samples = recording.GetSampleCount();
    // The interval is in milliseconds: 1200 samples at 500 give 600 s.
    s.durationSeconds = static_cast<double>(s.samples) * recording.GetInterval() / 1000.0;
    s.metric = recording.GetMetric();
    s.flowUnit = recording.flowUnit;
    s.pressureUnit = recording.pressureUnit;
    s.totalVolume = recording.GetTotalVolume();
    // Must come before the span below: with no samples, 0 - 1 in size_t would wrap to a huge
    // index.
    if (s.samples == 0)
        return s;

    // The statistics of a span that covers the whole recording.
    const SpanStatistics whole =
        StatisticsBetween(recording, 0, static_cast<size_t>(s.samples) - 1);
    s.peakFlow = whole.flowMax;
    s.meanFlow = whole.flowMean;
    s.minPressure = whole.pressureMin;
    s.meanPressure = whole.pressureMean;
    s.maxPressure = whole.pressureMax;
    return s;
}
