/*
 * Builds the supply chart's data from a test result and draws it in a given rectangle.
 * SupplyChartOf fills in the figures and leaves the texts to the caller, who sets them before
 * DrawSupplyChart. That function finds the end of each axis from the values to be shown, puts them
 * in an Axes, and passes it to the helpers for ticks, curves and legend. Axes::X places flows
 * through SupplyChartFlowPosition, the function other code can call to find the same positions.
 * Later drawing covers earlier drawing, so the order is grid, earlier curves, this test, demand,
 * frame, legend.
 */
#include "report/SupplyChart.h"

#include "analysis/FlowTestText.h"
#include "report/CairoDraw.h"

#include <algorithm>
#include <cmath>

using namespace draw;

namespace {

// The curves plot as straight lines only while this agrees with the exponent SupplyCurve uses,
// because Line draws each of them from its end points alone.
constexpr double kLossExponent = 1.85;

constexpr Rgb Bytes(int r, int g, int b) {
    return {r / 255.0, g / 255.0, b / 255.0};
}
const Rgb kCurveColour = Bytes(13, 64, 179);
const Rgb kTargetColour = Bytes(242, 140, 0);
const Rgb kAdequate = Bytes(0, 153, 51);
const Rgb kInadequate = Bytes(217, 26, 26);
const Rgb kGrid = Bytes(219, 219, 219);
// Earlier tests, paler than this one and told apart from each other.
const Rgb kEarlierColours[] = {
    Bytes(140, 173, 235), Bytes(148, 209, 148), Bytes(242, 184, 128),
    Bytes(199, 166, 230), Bytes(153, 204, 209),
};

// Decimals needed to write multiples of a step: 20 gives 0, 0.2 gives 1 and 0.05 gives 2. The 1e-9
// keeps a step of 0.1 at one decimal should its logarithm come out a hair beyond -1.
int Decimals(double step) {
    return step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
}

// Maps flow and pressure to user units inside the plot area. X puts zero and negative flows on the
// left edge but does not stop at the right one, so callers compare its result with right before
// they draw a mark. Y is linear and has no stop at either end.
struct Axes {
    double left, top, right, bottom;
    double flowLimit, pressureLimit;

    double X(double q) const {
        return left + SupplyChartFlowPosition(q, flowLimit) * (right - left);
    }
    double Y(double p) const { return bottom - p / pressureLimit * (bottom - top); }
};

// Only adds the circle to the path. cairo_arc draws a line to it from any current point, so the
// path must be empty before the call.
void Dot(cairo_t* cr, double x, double y, double radius) {
    cairo_arc(cr, x, y, radius, 0, 2 * M_PI);
}

// Marker shapes, centred on (x, y); `kind` 0 dot, 1 square, 2 triangle.
void Marker(cairo_t* cr, int kind, double x, double y, Rgb fill) {
    // Drops any point left over from earlier drawing, which would otherwise be joined to the dot.
    cairo_new_path(cr);
    switch (kind) {
    case 0:
        Dot(cr, x, y, 3.4);
        break;
    case 1:
        cairo_rectangle(cr, x - 3, y - 3, 6, 6);
        break;
    default:
        cairo_move_to(cr, x, y - 4.2);
        cairo_line_to(cr, x + 4, y + 2.8);
        cairo_line_to(cr, x - 4, y + 2.8);
        cairo_close_path(cr);
        break;
    }
    SetColour(cr, fill);
    // Keeps the path, so that the same shape gets its black outline below.
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 0.7);
    cairo_stroke(cr);
}

// The curve as the straight line it is on this paper, clipped to the plot area: solid up to
// the tested flow, dashed beyond it, where it is a projection.
void Line(cairo_t* cr, const Axes& a, const SupplyCurve& c, Rgb colour, double width) {
    // The clip is part of the saved state; the restore at the end lifts it, so that marks and
    // labels drawn later can reach past the plot area.
    cairo_save(cr);
    cairo_rectangle(cr, a.left, a.top, a.right - a.left, a.bottom - a.top);
    cairo_clip(cr);
    SetColour(cr, colour);
    cairo_set_line_width(cr, width);
    const double tested = std::min(c.testFlow, a.flowLimit);
    cairo_move_to(cr, a.X(0), a.Y(c.staticPressure));
    cairo_line_to(cr, a.X(tested), a.Y(c.PressureAt(tested)));
    cairo_stroke(cr);
    if (c.Projected(a.flowLimit)) {
        // Dashes grow with the line: a width of 1.8 gives 7.2 on and 4.5 off.
        const double dash[] = {4 * width, 2.5 * width};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_move_to(cr, a.X(tested), a.Y(c.PressureAt(tested)));
        cairo_line_to(cr, a.X(a.flowLimit), a.Y(c.PressureAt(a.flowLimit)));
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void Dashed(cairo_t* cr, double x0, double y0, double x1, double y1, Rgb colour) {
    const double dash[] = {3, 2};
    // Saved so that the dash pattern does not carry over into the solid strokes that follow.
    cairo_save(cr);
    cairo_set_dash(cr, dash, 2, 0);
    SetColour(cr, colour);
    cairo_set_line_width(cr, 0.8);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void FlowTicks(cairo_t* cr, const Axes& a) {
    const double step = NiceStep(a.flowLimit, 10);
    const int decimals = Decimals(step);
    Font(cr, 7);
    // Labelled from the right, where the scale is widest; a label that would touch the one to
    // its right is left out, the tick and its grid line stay.
    double freeRight = a.right + 100;
    // The 1e-9 keeps the tick at the limit itself when the division comes out just under a whole
    // number.
    for (int k = static_cast<int>(std::floor(a.flowLimit / step + 1e-9)); k >= 0; --k) {
        const double q = k * step;
        const double x = a.X(q);
        SetColour(cr, kGrid);
        cairo_set_line_width(cr, 0.5);
        cairo_move_to(cr, x, a.top);
        cairo_line_to(cr, x, a.bottom);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, x, a.bottom);
        cairo_line_to(cr, x, a.bottom + 3);
        cairo_stroke(cr);
        const wxString label = Fixed(q, decimals);
        const double w = TextWidth(cr, label);
        // For example, on an axis 400 wide that ends at 1000, with a tick every 100 and labels 12
        // wide, 200 lies 20.4 from the left and leaves 14.4 free. 100 lies at 5.7 and needs 14.7
        // with its gap of 3, so its label is dropped; freeRight stays put, and the 0 still fits.
        if (x + w / 2 + 3 <= freeRight) {
            Text(cr, x, a.bottom + 11, label, 1);
            freeRight = x - w / 2;
        }
    }
}

void PressureTicks(cairo_t* cr, const Axes& a) {
    const double step = NiceStep(a.pressureLimit, 5);
    const int decimals = Decimals(step);
    Font(cr, 7);
    // The pressure scale is even, so every tick has its label. The tolerance keeps the top one
    // when k * step rounds to just over the limit.
    for (int k = 0; k * step <= a.pressureLimit * (1 + 1e-9); ++k) {
        const double p = k * step;
        const double y = a.Y(p);
        SetColour(cr, kGrid);
        cairo_set_line_width(cr, 0.5);
        cairo_move_to(cr, a.left, y);
        cairo_line_to(cr, a.right, y);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, a.left - 3, y);
        cairo_line_to(cr, a.left, y);
        cairo_stroke(cr);
        Text(cr, a.left - 5, y + 2.5, Fixed(p, decimals), 2);
    }
}

// width is read for lines only; marker entries pass 0.
struct LegendEntry {
    int kind; // -1 a line, else a marker
    Rgb colour;
    double width;
    wxString text;
};

void Legend(cairo_t* cr, const Axes& a, const std::vector<LegendEntry>& entries) {
    if (entries.empty())
        return;
    // Set before measuring, because TextWidth depends on the font in use.
    Font(cr, 7);
    double textWidth = 0;
    for (const LegendEntry& e : entries)
        textWidth = std::max(textWidth, TextWidth(cr, e.text));
    const double row = 10;
    // The 26 is 22 from the box's edge to the text, room for the line or marker, and 4 after it.
    const double w = std::min(textWidth + 26, a.right - a.left - 8);
    const double h = row * entries.size() + 5;
    const double x = a.right - w - 4;
    double y = a.top + 4;
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
    cairo_set_line_width(cr, 0.5);
    cairo_stroke(cr);
    y += row;
    for (const LegendEntry& e : entries) {
        const double mid = y - 2.5;
        if (e.kind < 0) {
            SetColour(cr, e.colour);
            cairo_set_line_width(cr, e.width);
            cairo_move_to(cr, x + 4, mid);
            cairo_line_to(cr, x + 18, mid);
            cairo_stroke(cr);
        } else {
            Marker(cr, e.kind, x + 11, mid, e.colour);
        }
        cairo_set_source_rgb(cr, 0, 0, 0);
        Font(cr, 7);
        Text(cr, x + 22, y, e.text);
        y += row;
    }
}

} // namespace

SupplyChart SupplyChartOf(const FlowTestResult& r, const std::optional<DemandCheck>& demand,
                          std::vector<EarlierSupplyCurve> earlier) {
    SupplyChart chart;
    if (r.HasClass())
        chart.curve = SupplyCurveOf(r);
    chart.twentyPsi = r.twentyPsi;
    chart.flowAt20 = r.flowAt20Psi;
    chart.hydrantClass = r.hydrantClass;
    // The comparison is relative, so a residual that differs from 20 psi only by the rounding of a
    // unit conversion counts as the same and gets no second mark.
    if (r.Ok() && std::fabs(r.targetResidual - r.twentyPsi) > 1e-9 * std::fabs(r.twentyPsi)) {
        chart.target = r.targetResidual;
        chart.flowAtTarget = r.availableFlow;
    }
    chart.demand = demand;
    chart.earlier = std::move(earlier);
    return chart;
}

double SupplyChartFlowPosition(double q, double limit) {
    // Written as negations so that NaN gives 0 as well, and a zero limit is never divided by. Half
    // the limit lies at 0.5^1.85, about 0.28 of the width; a flow over the limit gives more than
    // 1.
    if (!(limit > 0) || !(q > 0))
        return 0;
    return std::pow(q / limit, kLossExponent);
}

double SupplyChartFlowLimit(const SupplyChart& c) {
    double largest = 0;
    auto take = [&](double q) {
        // An infinite flow would stretch the axis without end, so it is passed over.
        if (std::isfinite(q))
            largest = std::max(largest, q);
    };
    auto takeCurve = [&](const SupplyCurve& curve) {
        if (!curve.Valid())
            return;
        take(curve.testFlow);
        take(curve.FlowAt(c.twentyPsi));
    };
    takeCurve(c.curve);
    for (const EarlierSupplyCurve& e : c.earlier)
        takeCurve(e.curve);
    if (c.target)
        take(c.flowAtTarget);
    if (c.demand)
        take(c.demand->totalFlow);
    // Show where the main runs dry when that is near enough not to squeeze the rest.
    if (c.curve.Valid()) {
        // Must come after the other flows, as it is measured against the largest of them. If that
        // is 1000, a main that runs dry at 1400 is taken in and 1512 goes to NiceCeiling; one at
        // 1600 is left out and 1080 goes in.
        const double dry = c.curve.FlowAt(0);
        if (dry <= 1.5 * largest)
            take(dry);
    }
    return NiceCeiling(largest * 1.08);
}

void DrawSupplyChart(cairo_t* cr, double left, double top, double width, double height,
                     const SupplyChart& c) {
    cairo_save(cr);
    double pressureTop = 0;
    auto takePressure = [&](double p) {
        if (std::isfinite(p))
            pressureTop = std::max(pressureTop, p);
    };
    if (c.curve.Valid())
        takePressure(c.curve.staticPressure);
    for (const EarlierSupplyCurve& e : c.earlier)
        if (e.curve.Valid())
            takePressure(e.curve.staticPressure);
    if (c.demand)
        takePressure(c.demand->requiredPressure);
    // Taken in whatever the test gave, so that the 20 psi line lies inside the frame and the scale
    // has a height even without a curve.
    takePressure(c.twentyPsi);

    // The margins hold what is written outside the plot: tick labels and the turned title in the
    // 40 at the left, flow labels and their title in the 28 below.
    Axes a{left + 40,
           top + 6,
           left + width - 8,
           top + height - 28,
           SupplyChartFlowLimit(c),
           NiceCeiling(pressureTop * 1.08)};
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, a.left, a.top, a.right - a.left, a.bottom - a.top);
    cairo_fill(cr);
    PressureTicks(cr, a);
    FlowTicks(cr, a);

    Font(cr, 7.5, true);
    cairo_set_source_rgb(cr, 0, 0, 0);
    Text(cr, (a.left + a.right) / 2, a.bottom + 23, c.texts.flowAxis, 1);
    cairo_save(cr);
    // Moved first and turned second, so the title turns about its own anchor point; the restore
    // brings back upright coordinates for the rest.
    cairo_translate(cr, a.left - 30, (a.top + a.bottom) / 2);
    cairo_rotate(cr, -M_PI / 2);
    Text(cr, 0, 0, c.texts.pressureAxis, 1);
    cairo_restore(cr);

    std::vector<LegendEntry> legend;
    if (c.curve.Valid()) {
        size_t colour = 0;
        for (const EarlierSupplyCurve& e : c.earlier) {
            if (!e.curve.Valid())
                continue;
            // The index moves on only for curves that are drawn, and a sixth one starts again with
            // the first shade.
            const Rgb shade = kEarlierColours[colour++ % std::size(kEarlierColours)];
            Line(cr, a, e.curve, shade, 1.2);
            legend.push_back({-1, shade, 1.2, e.label});
        }
        // The 20 psi line, and this test's curve over it.
        Dashed(cr, a.left, a.Y(c.twentyPsi), a.right, a.Y(c.twentyPsi), {0.45, 0.45, 0.45});
        Font(cr, 6.5);
        cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
        Text(cr, a.left + 3, a.Y(c.twentyPsi) - 2.5, c.texts.twentyPsi);
        Line(cr, a, c.curve, kCurveColour, 1.8);
        // Drawn after the earlier tests so as to lie over them, yet listed first in the legend.
        legend.insert(legend.begin(), {-1, kCurveColour, 1.8, c.texts.thisTest});

        SetColour(cr, kCurveColour);
        Dot(cr, a.X(0), a.Y(c.curve.staticPressure), 2.6);
        cairo_fill(cr);
        Dot(cr, a.X(c.curve.testFlow), a.Y(c.curve.residualPressure), 2.6);
        cairo_fill(cr);

        const ClassColour k = HydrantClassColour(c.hydrantClass);
        const Rgb classColour =
            c.markColour.value_or(Rgb{k.red / 255.0, k.green / 255.0, k.blue / 255.0});
        // A mark beyond the right edge is left out, but its legend entry below is added all the
        // same, so the words still appear. At zero flow the drop line would run along the axis,
        // and only the marker is drawn.
        if (a.X(c.flowAt20) <= a.right) {
            if (c.flowAt20 > 0)
                Dashed(cr, a.X(c.flowAt20), a.Y(c.twentyPsi), a.X(c.flowAt20), a.bottom,
                       {0.3, 0.3, 0.3});
            Marker(cr, 0, a.X(c.flowAt20), a.Y(c.twentyPsi), classColour);
        }
        legend.push_back({0, classColour, 0, c.texts.at20});
        if (c.target) {
            if (a.X(c.flowAtTarget) <= a.right) {
                Dashed(cr, a.X(c.flowAtTarget), a.Y(*c.target), a.X(c.flowAtTarget), a.bottom,
                       kTargetColour);
                Marker(cr, 1, a.X(c.flowAtTarget), a.Y(*c.target), kTargetColour);
            }
            legend.push_back({1, kTargetColour, 0, c.texts.atTarget});
        }
    }
    // Outside the curve's block, so the demand point shows even when the test gave no curve; only
    // the margin line needs one.
    if (c.demand) {
        const DemandCheck& d = *c.demand;
        const Rgb verdict = d.adequate ? kAdequate : kInadequate;
        const double x = a.X(d.totalFlow);
        if (x <= a.right) {
            // The margin: from the demand up (or down) to the curve at the same flow.
            if (c.curve.Valid())
                Dashed(cr, x, a.Y(d.requiredPressure), x, a.Y(d.pressureAvailable), verdict);
            Marker(cr, 2, x, a.Y(d.requiredPressure), verdict);
        }
        legend.push_back({2, verdict, 0, c.texts.demand});
    }

    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 0.8);
    cairo_rectangle(cr, a.left, a.top, a.right - a.left, a.bottom - a.top);
    cairo_stroke(cr);
    if (!c.curve.Valid()) {
        Font(cr, 8);
        cairo_set_source_rgb(cr, 0.6, 0, 0);
        Text(cr, (a.left + a.right) / 2, (a.top + a.bottom) / 2, c.texts.noCurve, 1);
    }
    // Last, because its nearly opaque box has to cover the grid and curves beneath it.
    Legend(cr, a, legend);
    cairo_restore(cr);
}
