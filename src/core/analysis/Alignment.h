#pragma once
// Two recordings drawn over each other on the graph: how far the second one is moved in time so
// that it lines up with the first.

#include "recordings/Storage.h"

enum class AlignAt {
    Start,       // their first samples at the same time
    FlowingBand, // the starts of their flowing bands (AnalyseFlowTest) at the same time
};

// Seconds to add to the times of `other` so that it lines up with `primary`. Without samples
// in either the offset is 0; where either has no flowing band, the starts line up.
double AlignmentOffset(const Storage& primary, const Storage& other, AlignAt at);
