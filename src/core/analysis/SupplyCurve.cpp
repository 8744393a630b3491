/*
 * Models the supply as a power curve through the static and residual points, and checks a demand
 * by reading the pressure at its total flow.
 */
#include "analysis/SupplyCurve.h"

#include "analysis/FlowTest.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kLossExponent = 1.85;
constexpr double kFlowExponent = 0.54; // NFPA 291's rounding of 1 / 1.85
} // namespace

bool SupplyCurve::Valid() const {
    return std::isfinite(staticPressure) && std::isfinite(residualPressure) &&
           std::isfinite(testFlow) && staticPressure > residualPressure && testFlow > 0;
}

double SupplyCurve::PressureAt(double flow) const {
    const double drop = staticPressure - residualPressure;
    // Negative flow counts as 0, since pow gives NaN for a negative base with this exponent. With
    // 6 static, 4 residual and 1000 tested, a flow of 2000 gives about -1.2.
    return staticPressure - drop * std::pow(std::max(flow, 0.0) / testFlow, kLossExponent);
}

double SupplyCurve::FlowAt(double pressure) const {
    // Written as a negation so that a NaN pressure also gives 0.
    if (!(pressure < staticPressure))
        return 0;
    // The rounded exponent makes this only nearly the inverse of PressureAt.
    const double ratio = (staticPressure - pressure) / (staticPressure - residualPressure);
    return testFlow * std::pow(ratio, kFlowExponent);
}

SupplyCurve SupplyCurveOf(const FlowTestResult& r) {
    return {r.staticPressure, r.residualPressure, r.testFlow};
}

bool ValidDemand(const Demand& d) {
    return std::isfinite(d.flow) && std::isfinite(d.pressure) && std::isfinite(d.hoseFlow) &&
           d.flow >= 0 && d.pressure >= 0 && d.hoseFlow >= 0;
}

DemandCheck CheckDemand(const SupplyCurve& curve, const Demand& d) {
    DemandCheck c;
    c.totalFlow = d.flow + d.hoseFlow;
    c.requiredPressure = d.pressure;
    // Clamped at 0, so a dry main's margin is minus the required pressure.
    c.pressureAvailable = std::max(curve.PressureAt(c.totalFlow), 0.0);
    c.margin = c.pressureAvailable - c.requiredPressure;
    // A main run dry delivers no flow at all, even to a demand that needs no pressure.
    c.beyondSupply = !(curve.PressureAt(c.totalFlow) > 0);
    c.adequate = c.margin >= 0 && !c.beyondSupply;
    return c;
}
