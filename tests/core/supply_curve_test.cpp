// The water-supply curve through a flow test's points and a demand checked against it, worked
// out by hand on the curve of 65 psi static and 800 US gal/min at 50 psi residual.
#include "analysis/SupplyCurve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
const SupplyCurve kCurve{65, 50, 800};
} // namespace

TEST(SupplyCurve, PressureAndFlowOnTheCurve) {
    EXPECT_TRUE(kCurve.Valid());
    struct Case {
        double flow, pressure;
    };
    // P = 65 − 15·(Q/800)^1.85
    const Case points[] = {
        {0, 65},
        {800, 50},
        {1600, 65 - 15 * std::pow(2.0, 1.85)},
        {400, 65 - 15 * std::pow(0.5, 1.85)},
    };
    for (const Case& c : points)
        EXPECT_NEAR(kCurve.PressureAt(c.flow), c.pressure, 1e-9) << c.flow;
    // Q = 800·((65 − P)/15)^0.54, none at or above the static pressure.
    EXPECT_NEAR(kCurve.FlowAt(20), 800 * std::pow(3.0, 0.54), 1e-9);
    EXPECT_NEAR(kCurve.FlowAt(50), 800, 1e-9);
    EXPECT_EQ(kCurve.FlowAt(65), 0);
    EXPECT_EQ(kCurve.FlowAt(80), 0);
    // The NFPA exponent 0.54 stands for 1/1.85: back and forth agree to a few parts in 1000.
    EXPECT_NEAR(kCurve.PressureAt(kCurve.FlowAt(20)), 20, 0.1);

    const SupplyCurve invalid[] = {{50, 50, 800}, {50, 60, 800}, {65, 50, 0}, {NAN, 50, 800}};
    for (const SupplyCurve& c : invalid)
        EXPECT_FALSE(c.Valid()) << c.staticPressure << " " << c.residualPressure;
}

TEST(SupplyCurve, DemandCheck) {
    struct Case {
        const char* name;
        Demand demand;
        double pressureAvailable;
        bool adequate;
    };
    const double at1000 = 65 - 15 * std::pow(1000 / 800.0, 1.85); // 41.9 psi
    const Case cases[] = {
        {"sprinklers alone", {750, 30, 0}, 65 - 15 * std::pow(750 / 800.0, 1.85), true},
        {"with the hose allowance", {750, 30, 250}, at1000, true},
        {"exactly at the curve", {750, at1000, 250}, at1000, true},
        {"needs more than the curve holds", {750, 45, 250}, at1000, false},
        {"no flow", {0, 60, 0}, 65, true},
        {"above the static pressure", {0, 70, 0}, 65, false},
        // Past the flow at which the main runs dry no pressure is left, whatever is needed.
        {"beyond the dry main", {4000, 0, 0}, 0, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ValidDemand(c.demand)) << c.name;
        const DemandCheck d = CheckDemand(kCurve, c.demand);
        EXPECT_DOUBLE_EQ(d.totalFlow, c.demand.flow + c.demand.hoseFlow) << c.name;
        EXPECT_DOUBLE_EQ(d.requiredPressure, c.demand.pressure) << c.name;
        EXPECT_NEAR(d.pressureAvailable, c.pressureAvailable, 1e-9) << c.name;
        EXPECT_NEAR(d.margin, c.pressureAvailable - c.demand.pressure, 1e-9) << c.name;
        EXPECT_EQ(d.adequate, c.adequate) << c.name;
    }
    const Demand invalid[] = {
        {-1, 30, 0}, {750, -1, 0}, {750, 30, -5}, {NAN, 30, 0}, {750, INFINITY, 0}};
    for (const Demand& d : invalid)
        EXPECT_FALSE(ValidDemand(d)) << d.flow << " " << d.pressure << " " << d.hoseFlow;
}
