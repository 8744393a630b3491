/*
 * Finds the offset between two recordings by subtracting matching moments: the starts of their
 * flowing spans, or else their first samples.
 */
#include "analysis/Alignment.h"

#include "analysis/FlowTest.h"

#include <optional>

namespace {
std::optional<double> FlowingBandStart(const Storage& r) {
    const FlowTestResult result = AnalyseFlowTest(r);
    // Checks the span rather than Ok(), since a test that fails for want of a static span still
    // has its flowing one.
    if (!result.flowSpan)
        return std::nullopt;
    return result.flowSpan->startTime;
}
} // namespace

double AlignmentOffset(const Storage& primary, const Storage& other, AlignAt at) {
    if (primary.time.empty() || other.time.empty())
        return 0;
    if (at == AlignAt::FlowingBand) {
        const std::optional<double> a = FlowingBandStart(primary);
        const std::optional<double> b = FlowingBandStart(other);
        if (a && b)
            return *a - *b;
    }
    // First samples at 5 s and 2 s give 3.
    return static_cast<double>(primary.time.front()) - static_cast<double>(other.time.front());
}
