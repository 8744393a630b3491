#include "analysis/RecordingSummary.h"

#include <algorithm>

RecordingSummary Summarise(const Storage& recording) {
    RecordingSummary s;
    s.samples = recording.GetSampleCount();
    s.durationSeconds = static_cast<double>(s.samples) * recording.GetInterval() / 1000.0;
    s.metric = recording.GetMetric();
    s.flowUnit = recording.flowUnit;
    s.pressureUnit = recording.pressureUnit;
    s.totalVolume = recording.GetTotalVolume();
    if (s.samples == 0)
        return s;

    const std::vector<float>& flow = recording.flow;
    const std::vector<float>& pressure = recording.pressure;
    s.peakFlow = flow.front();
    s.minPressure = s.maxPressure = pressure.front();
    double flowSum = 0, pressureSum = 0;
    for (size_t i = 0; i < flow.size(); ++i) {
        s.peakFlow = std::max<double>(s.peakFlow, flow[i]);
        s.minPressure = std::min<double>(s.minPressure, pressure[i]);
        s.maxPressure = std::max<double>(s.maxPressure, pressure[i]);
        flowSum += flow[i];
        pressureSum += pressure[i];
    }
    s.meanFlow = flowSum / s.samples;
    s.meanPressure = pressureSum / s.samples;
    return s;
}
