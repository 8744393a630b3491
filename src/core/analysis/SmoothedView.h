#pragma once
// The moving average the graph may draw in place of a recording's samples. It is a view: the
// recording keeps the logger's samples as measured, and saving, the exports, filing under a
// hydrant, the flow test and the report read those.

#include <cstdint>
#include <vector>

class Storage;

// The averages of 2 × halfWidth + 1 neighbouring samples, from the first to the last position
// that has halfWidth neighbours on either side; the halfWidth samples at each end stay as
// measured. The positions are averaged in order and each reads the averages already made
// before it (the program has always smoothed this way). A half width of 0 or less, or a series
// shorter than the window, gives the samples back.
std::vector<float> MovingAverage(const std::vector<float>& samples, int32_t halfWidth);

// Grows `view`, the moving average of the first view.size() values of `samples`, to all of
// them: only the positions the new samples reach are averaged again. The result equals
// MovingAverage(samples, halfWidth); a view longer than the samples is made anew.
void ExtendMovingAverage(std::vector<float>& view, const std::vector<float>& samples,
                         int32_t halfWidth);

// A recording's flow, volume and pressure as the smoothed graph draws them.
struct SmoothedSeries {
    std::vector<float> flow;
    std::vector<float> volume;
    std::vector<float> pressure;
};
SmoothedSeries SmoothedView(const Storage& recording, int32_t halfWidth);
