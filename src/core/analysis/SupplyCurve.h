#pragma once
// The water-supply curve of a hydrant flow test and the check of a demand against it. The main
// loses pressure with the flow to the power 1.85 (Hazen-Williams), so on "N^1.85 paper" (the
// flow axis scaled by Q^1.85) the curve is the straight line from the static point (0, P_S)
// through the residual point (Q_T, P_R).

struct FlowTestResult;

struct SupplyCurve {
    double staticPressure = 0;   // P_S
    double residualPressure = 0; // P_R
    double testFlow = 0;         // Q_T

    // P_S above P_R, Q_T above 0, all finite.
    bool Valid() const;
    // The pressure the main still holds while `flow` is drawn: P_S − (P_S − P_R)·(Q/Q_T)^1.85;
    // below zero past the flow at which the main runs dry.
    double PressureAt(double flow) const;
    // The flow available at residual pressure `pressure`: Q_T·((P_S − P)/(P_S − P_R))^0.54, the
    // NFPA 291 formula; 0 at or above the static pressure.
    double FlowAt(double pressure) const;
    // Whether `flow` lies beyond the tested flow, where the line is a projection and drawn
    // dashed.
    bool Projected(double flow) const { return flow > testFlow; }
    // The flow at which the main runs dry (the line's zero pressure).
    double DryFlow() const { return FlowAt(0); }
};

// The curve through the test's points (any units: those of the result).
SupplyCurve SupplyCurveOf(const FlowTestResult& result);

// A demand on the supply: a flow needed at a pressure (a sprinkler system's design point, say)
// and a hose allowance drawn at the same time; in the curve's units.
struct Demand {
    double flow = 0;
    double pressure = 0;
    double hoseFlow = 0;
};

struct DemandCheck {
    double totalFlow = 0;         // demand flow plus hose allowance
    double requiredPressure = 0;  // the demand's pressure
    double pressureAvailable = 0; // on the curve at the total flow; 0 where the main runs dry
    double margin = 0;            // available minus required
    bool adequate = false;        // the supply holds the required pressure at the total flow
    // The total flow lies beyond the line's zero: the supply cannot deliver it at all.
    bool beyondSupply = false;
};

// Nothing sensible comes of an invalid curve or negative or non-finite demand values: the
// caller checks them first (ValidDemand).
bool ValidDemand(const Demand& demand);
DemandCheck CheckDemand(const SupplyCurve& curve, const Demand& demand);
