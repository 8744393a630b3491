#pragma once
// One instant of a recording as numbers, for the read-outs: the sample nearest to a time, its
// flow, volume and pressure, the units they are in and the recording they belong to. Whoever
// shows them formats them.

#include "recordings/Storage.h"
#include "units/Units.h"

#include <cstddef>
#include <cstdint>
#include <optional>

struct SampleReading {
    size_t index = 0;
    double time = 0; // seconds from the recording's start
    double flow = 0;
    double volume = 0;
    double pressure = 0;
    RecordingUnits units;
    uint64_t recordingUid = 0;
};

// The sample of `recording` nearest to `time` (the earliest on equal distances), among the
// samples that have a time, flow, volume and pressure; nothing when there is none.
std::optional<SampleReading> ReadingAt(const Storage& recording, double time);
