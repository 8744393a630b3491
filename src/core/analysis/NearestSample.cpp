#include "analysis/NearestSample.h"

#include <algorithm>
#include <cmath>

namespace {

// First index in [begin, end) for which pred is false; pred must be true before it only.
template <class Pred> size_t PartitionPoint(size_t begin, size_t end, Pred pred) {
    while (begin < end) {
        const size_t mid = begin + (end - begin) / 2;
        if (pred(mid))
            begin = mid + 1;
        else
            end = mid;
    }
    return begin;
}

} // namespace

size_t NearestSampleIndex(const std::vector<float>& times, double t) {
    const size_t n = times.size();
    auto distance = [&](size_t i) { return std::fabs(t - static_cast<double>(times[i])); };
    const bool increasing = std::is_sorted(times.begin(), times.end());
    if (!increasing || !std::isfinite(t)) {
        size_t best = 0;
        for (size_t i = 1; i < n; ++i)
            if (distance(i) < distance(best))
                best = i;
        return best;
    }
    // Distances fall up to the first sample at or right of t and rise from there on.
    const size_t k = PartitionPoint(0, n, [&](size_t i) { return times[i] < t; });
    if (k == 0)
        return 0;
    const double left = distance(k - 1);
    if (k < n && distance(k) < left)
        return k;
    // The earliest sample at that distance (several samples at the same time).
    return PartitionPoint(0, k, [&](size_t i) { return distance(i) > left; });
}
