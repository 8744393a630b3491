#pragma once
// Small recordings built in the analysis tests.

#include "recordings/Storage.h"

#include <vector>

struct SampleRow {
    float time;
    float flow;
    float pressure;
    float volume;
};

// A recording of these samples, stored as given; its flow and pressure units are set afterwards
// so that the values stay as written.
inline Storage RecordingOf(const std::vector<SampleRow>& rows, int32_t interval = 1000,
                           int32_t flowUnit = 0, uint8_t pressureUnit = 98, int32_t metric = 1) {
    Storage s("3/06/2024 10:20:40", interval, metric, false, 0, 1);
    for (const SampleRow& r : rows)
        s.AddSample(r.time, r.flow, r.pressure, r.volume);
    s.flowUnit = flowUnit;
    s.pressureUnit = pressureUnit;
    return s;
}
