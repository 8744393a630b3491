#pragma once
// The sample a time picks: the one nearest in time, the earliest on equal distances, as the
// graph's measurement cursor picks it.

#include <cstddef>
#include <vector>

// Index of the sample of `times` nearest to t; the earliest one on equal distances. Binary
// search when the times never decrease (every recording the program makes), else a scan.
// `times` must not be empty.
size_t NearestSampleIndex(const std::vector<float>& times, double t);
// The same on n > 0 values; `increasing` says they never decrease (the caller knows it).
size_t NearestSampleIndex(const float* xs, size_t n, bool increasing, double x);
