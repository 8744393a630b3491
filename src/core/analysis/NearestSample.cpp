#include "analysis/NearestSample.h"

#include <algorithm>
#include <cmath>

size_t NearestSampleIndex(const float* xs, size_t n, bool increasing, double x) {
    auto distance = [x](float v) { return std::fabs(x - static_cast<double>(v)); };
    if (!increasing || !std::isfinite(x)) {
        size_t best = 0;
        double bestDistance = distance(xs[0]);
        for (size_t i = 1; i < n; ++i) {
            const double d = distance(xs[i]);
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return best;
    }
    // Distances fall up to the first sample at or right of x and rise from there on.
    const float* end = xs + n;
    const float* right = std::partition_point(xs, end, [x](float v) { return v < x; });
    if (right == xs)
        return 0;
    const double left = distance(*(right - 1));
    if (right != end && distance(*right) < left)
        return static_cast<size_t>(right - xs);
    // The earliest sample left of x at the same distance (equal times, or distances that round
    // alike far from the samples).
    return static_cast<size_t>(
        std::partition_point(xs, right, [&](float v) { return distance(v) > left; }) - xs);
}

size_t NearestSampleIndex(const std::vector<float>& times, double t) {
    return NearestSampleIndex(times.data(), times.size(),
                              std::is_sorted(times.begin(), times.end()), t);
}
