#pragma once
// The water-supply curve on N^1.85 paper: pressure up, flow to the right on a scale of Q^1.85
// labelled in real flow values, so that the curve is a straight line from the static point
// through the residual point. It marks the available flow at 20 psi and at the chosen
// residual, a demand point when there is one, and earlier tests' curves in lighter colours.
// Drawn with cairo, so that the dialog and the PDF report show the same chart.

#include "analysis/FlowTest.h"
#include "analysis/SupplyCurve.h"
#include "report/CairoDraw.h"

#include <wx/string.h>

#include <cairo.h>

#include <optional>
#include <vector>

// An earlier test of the same hydrant: its curve, in this chart's units, and a label (its date).
struct EarlierSupplyCurve {
    SupplyCurve curve;
    wxString label;
};

struct SupplyChart {
    SupplyCurve curve; // this test's; nothing but the frame and `texts.noCurve` when not Valid()
    double twentyPsi = 0;
    double flowAt20 = 0;
    HydrantClass hydrantClass = HydrantClass::C; // the colour of the mark at 20 psi
    // The mark's colour where it is not the class's (the Czech form's mark at 0.2 MPa).
    std::optional<draw::Rgb> markColour;
    // The chosen residual pressure and its flow, when there is one other than 20 psi.
    std::optional<double> target;
    double flowAtTarget = 0;
    std::optional<DemandCheck> demand;
    std::vector<EarlierSupplyCurve> earlier;

    // The words, in the language of the page or window the chart is on.
    struct Texts {
        wxString flowAxis;     // "Flow (L/min), Q^1.85 scale"
        wxString pressureAxis; // "Pressure (Bar)"
        wxString thisTest;     // legend of this test's curve
        wxString at20;         // legend of the mark at 20 psi, with the value
        wxString atTarget;     // legend of the mark at the chosen residual, with the value
        wxString demand;       // legend of the demand point, with its verdict
        wxString twentyPsi;    // label of the 20 psi line
        wxString noCurve;      // shown when there is no curve
    } texts;
};

// The chart of a test result; `demand`, `earlier` and the texts as the caller has them.
SupplyChart SupplyChartOf(const FlowTestResult& result, const std::optional<DemandCheck>& demand,
                          std::vector<EarlierSupplyCurve> earlier);

// The flow axis: the largest flow shown, a round value a little above every flow the chart
// marks (and the flow where the main runs dry, when that is not far off).
double SupplyChartFlowLimit(const SupplyChart& chart);
// Where flow q lies across the axis, 0 at the left to 1 at `limit`: (q / limit)^1.85.
double SupplyChartFlowPosition(double q, double limit);

// Draws the chart in the rectangle (user units of cr: points on a page, pixels in a window).
void DrawSupplyChart(cairo_t* cr, double left, double top, double width, double height,
                     const SupplyChart& chart);
