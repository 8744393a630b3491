/*
 * Picks the sample nearest to a time and copies its values, units and recording id into a
 * self-contained struct.
 */
#include "analysis/SampleReading.h"

#include "analysis/NearestSample.h"

#include <algorithm>

std::optional<SampleReading> ReadingAt(const Storage& recording, double time) {
    // The shortest series limits the search, so the index found is valid in all four: with sizes
    // 10, 10, 9 and 10 only samples 0 to 8 can be picked.
    const size_t count = std::min({recording.time.size(), recording.flow.size(),
                                   recording.volume.size(), recording.pressure.size()});
    if (count == 0)
        return std::nullopt;
    const float* times = recording.time.data();
    const size_t i =
        NearestSampleIndex(times, count, std::is_sorted(times, times + count), time);
    SampleReading reading;
    reading.index = i;
    reading.time = recording.time[i];
    reading.flow = recording.flow[i];
    reading.volume = recording.volume[i];
    reading.pressure = recording.pressure[i];
    reading.units = recording.Units();
    reading.recordingUid = recording.GetUid();
    return reading;
}
