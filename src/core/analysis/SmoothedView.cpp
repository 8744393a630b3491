#include "analysis/SmoothedView.h"

#include "recordings/Storage.h"

#include <algorithm>

namespace {

// Averages positions [from, size - w) of `view` in place; every position from `from` on must
// still hold its sample.
void AverageFrom(std::vector<float>& view, int64_t from, int64_t w) {
    const int64_t n = static_cast<int64_t>(view.size());
    const double width = static_cast<double>(2 * w + 1);
    for (int64_t i = std::max(from, w); i < n - w; ++i) {
        double sum = 0;
        for (int64_t j = i - w; j <= i + w; ++j)
            sum += view[static_cast<size_t>(j)];
        view[static_cast<size_t>(i)] = static_cast<float>(sum / width);
    }
}

} // namespace

std::vector<float> MovingAverage(const std::vector<float>& samples, int32_t halfWidth) {
    std::vector<float> view = samples;
    if (halfWidth > 0)
        AverageFrom(view, 0, halfWidth);
    return view;
}

void ExtendMovingAverage(std::vector<float>& view, const std::vector<float>& samples,
                         int32_t halfWidth) {
    if (view.size() > samples.size() || halfWidth <= 0) {
        view = MovingAverage(samples, halfWidth);
        return;
    }
    // The last halfWidth positions of the old view had too few neighbours and still hold their
    // samples; every position before them keeps its average.
    const int64_t w = halfWidth;
    const int64_t from = std::max<int64_t>(0, static_cast<int64_t>(view.size()) - w);
    view.resize(static_cast<size_t>(from));
    view.insert(view.end(), samples.begin() + from, samples.end());
    AverageFrom(view, from, w);
}

SmoothedSeries SmoothedView(const Storage& recording, int32_t halfWidth) {
    return {MovingAverage(recording.flow, halfWidth), MovingAverage(recording.volume, halfWidth),
            MovingAverage(recording.pressure, halfWidth)};
}
