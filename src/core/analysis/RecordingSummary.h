#pragma once
// The figures that sum up one recording: how long, how many samples, its flow, volume and
// pressure.

#include "recordings/Storage.h"
#include "recordings/WorkspaceFile.h"

#include "units/Units.h"

#include <cstdint>
#include <functional>
#include <string>

struct RecordingSummary {
    // The recordings list's duration: sample count × interval, here not cut to whole seconds.
    double durationSeconds = 0;
    int32_t samples = 0;
    // The figures below are 0 for a recording without samples. Flows are in the recording's
    // flow unit, the volume in its volume unit, pressures in its pressure unit.
    double peakFlow = 0;
    double meanFlow = 0;    // mean of the flow samples
    double totalVolume = 0; // the last cumulative volume, as the list shows it
    double minPressure = 0;
    double meanPressure = 0;
    double maxPressure = 0;
    // What the units of the figures depend on, from the recording.
    int32_t metric = 1;
    int32_t flowUnit = 0;
    int32_t pressureUnit = 0;

    RecordingUnits Units() const {
        return {metric, FlowUnitOfCode(flowUnit), PressureUnitOfCode(pressureUnit)};
    }

    bool HasSamples() const { return samples > 0; }
};

// The series are taken as they stand: smoothed while the recording's smoothing is on, as the
// graph and the list show them.
RecordingSummary Summarise(const Storage& recording);

// The figures built up one sample at a time, the same as Summarise gives for those samples.
class SummaryAccumulator {
public:
    void Add(float flow, float pressure, float volume);
    // The summary of the samples added, with the recording's interval and units.
    RecordingSummary Finish(const Storage& recording) const;

private:
    int32_t samples = 0;
    double flowMax = 0, flowSum = 0;
    double pressureMin = 0, pressureMax = 0, pressureSum = 0;
    float lastVolume = 0;
};

// Reads a workspace file and sums up each recording while its samples go past, holding none
// of them: `each` gets every complete recording (without its samples) and its summary, in the
// file's order. What the read came to is returned, as ReadWorkspaceFile returns it.
WorkspaceReadResult SummariseWorkspaceFile(
    const std::string& path,
    const std::function<void(Storage&& recording, const RecordingSummary& summary)>& each);
