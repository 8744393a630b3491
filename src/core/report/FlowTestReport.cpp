/*
 * Lays a hydrant flow test out on one page and draws that page with cairo, either into a PDF or
 * into a pixel buffer. The report's figures stay in the recording's units, and the text helpers
 * convert each one to the units of the chosen form as it is written; only the supply chart is
 * scaled as a whole beforehand. Drawing runs down the page on a baseline y that each block hands
 * on to the next, while the signature lines are tied to the foot. Colour, font and line width live
 * in the cairo context and the helpers leave them changed, so set them again after calling one.
 */
#include "report/FlowTestReport.h"

#include "units/UnitTexts.h"
#include "analysis/FlowTestText.h"
#include "files/SafeFile.h"
#include "recordings/SaveFailure.h"
#include "register/SamplesHash.h"
#include "report/CairoDraw.h"
#include "i18n/NumberText.h"
#include "report/PdfPage.h"
#include "report/SupplyChart.h"
#include "units/UnitLabels.h"
#include "units/ExactUnits.h"

#include "i18n/Translate.h"

#include <wx/intl.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace draw;

namespace {
// The name of the class's colour in the page's language.
wxString ClassColourText(HydrantClass c) {
    // The switch has no default, so a compiler can point out a class added later; C leaves it to
    // share the final return, which also catches a value outside the enumeration.
    switch (c) {
    case HydrantClass::AA:
        return _("light blue");
    case HydrantClass::A:
        return _("green");
    case HydrantClass::B:
        return _("orange");
    case HydrantClass::C:
        break;
    }
    return _("red");
}

wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}

constexpr double kMargin = 50;

const Rgb kFlowColour{0.0, 0.2, 0.8};
const Rgb kPressureColour{0.8, 0.0, 0.0};
const Rgb kStaticBand{0.35, 0.55, 0.95};
const Rgb kFlowingBand{1.0, 0.6, 0.1};
// The Czech form's mark at 0.2 MPa: the required flow met, not met, or none asked for.
const Rgb kMet{0.0, 0.6, 0.2};
const Rgb kNotMet{0.86, 0.08, 0.08};
const Rgb kNothingRequired{0.05, 0.25, 0.7};

// The value scale of one curve. high must lie above low, since the curve and its axis both divide
// by the difference.
struct Range {
    double low = 0, high = 1;
};
// The finite values' range from zero, widened so that a flat series still has a height.
Range RangeFromZero(const std::vector<float>& v) {
    Range r;
    // Starting at 0 means that negative values never set the range: they fall below the frame and
    // are clipped. A highest value of 50 gives 0 to 55; a series that is empty, all zero or all
    // NaN gives 0 to 1.
    double high = 0;
    for (float x : v)
        if (std::isfinite(x))
            high = std::max<double>(high, x);
    r.high = high > 0 ? high * 1.1 : 1.0;
    return r;
}

// A plot's place on the page in points, and the times at its left and right edges. t1 must be
// greater than t0 before Px is used; DrawGraph sees to that.
struct Frame {
    double left, top, width, height;
    double t0, t1;
};

// The page's x of a time, linear and not limited to the frame. With left 88, width 170 and times 0
// to 100, t = 50 gives 88 + 0.5 × 170 = 173.
double Px(const Frame& f, double t) {
    return f.left + (t - f.t0) / (f.t1 - f.t0) * f.width;
}

void DrawCurve(cairo_t* cr, const Frame& f, const std::vector<float>& t,
               const std::vector<float>& y, Range range, Rgb colour) {
    // The clip lasts until cairo_restore; without that pair everything drawn later would be cut to
    // this frame too.
    cairo_save(cr);
    cairo_rectangle(cr, f.left, f.top, f.width, f.height);
    cairo_clip(cr);
    SetColour(cr, colour);
    cairo_set_line_width(cr, 1.2);
    // False means that the next point starts a new piece of line. A sample that is not finite
    // resets it, so the curve shows a gap there instead of a straight bridge; a lone sample
    // between two gaps leaves no ink.
    bool drawing = false;
    // The two series may differ in length; samples without a partner are left out.
    const size_t n = std::min(t.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(t[i]) || !std::isfinite(y[i])) {
            drawing = false;
            continue;
        }
        const double x = Px(f, t[i]);
        // Cairo's y grows downwards, so the share of the range is taken off the bottom edge. With
        // top 172, height 240 and a range of 0 to 55, the value 0 lies at 412 and 55 at 172.
        const double py =
            f.top + f.height - (y[i] - range.low) / (range.high - range.low) * f.height;
        if (drawing)
            cairo_line_to(cr, x, py);
        else
            cairo_move_to(cr, x, py);
        drawing = true;
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

// Tints the time span that a result was taken from. No span draws nothing.
void DrawBand(cairo_t* cr, const Frame& f, const std::optional<SampleSpan>& span, Rgb colour,
              const wxString& label) {
    if (!span)
        return;
    // The edges are held to the frame, because nothing clips here. A span wholly outside ends with
    // x1 below x0 and is skipped.
    const double x0 = std::max(f.left, Px(f, span->startTime));
    const double x1 = std::min(f.left + f.width, Px(f, span->endTime));
    if (x1 < x0)
        return;
    SetColour(cr, colour, 0.25);
    // A span of a single sample has no width, so the fill is at least 0.8 points wide to stay
    // visible.
    cairo_rectangle(cr, x0, f.top, std::max(x1 - x0, 0.8), f.height);
    cairo_fill(cr);
    SetColour(cr, colour, 0.9);
    cairo_set_line_width(cr, 0.8);
    cairo_move_to(cr, x0, f.top);
    cairo_line_to(cr, x0, f.top + f.height);
    cairo_move_to(cr, x1, f.top);
    cairo_line_to(cr, x1, f.top + f.height);
    cairo_stroke(cr);
    Font(cr, 8, true);
    Text(cr, (x0 + x1) / 2, f.top + 10, label, 1);
}

// Vertical axis ticks and labels at the left (side 0) or right (side 1) of the frame.
void DrawValueAxis(cairo_t* cr, const Frame& f, Range range, int side, Rgb colour,
                   const wxString& title) {
    const double step = NiceStep(range.high - range.low, 5);
    const double x = side == 0 ? f.left : f.left + f.width;
    Font(cr, 7.5);
    SetColour(cr, colour);
    cairo_set_line_width(cr, 0.6);
    // Ticks start at the first multiple of step inside the range. Adding step again and again
    // gathers rounding errors, and the small allowance keeps a last tick that lands a hair above
    // high.
    for (double v = std::ceil(range.low / step) * step; v <= range.high + step * 1e-9; v += step) {
        const double y = f.top + f.height - (v - range.low) / (range.high - range.low) * f.height;
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, side == 0 ? x - 3 : x + 3, y);
        cairo_stroke(cr);
        Text(cr, side == 0 ? x - 5 : x + 5, y + 2.5, Fixed(v, step < 1 ? 1 : 0), side == 0 ? 2 : 0);
    }
    // The turned title needs its own save and restore, or the shift and rotation would move all
    // later drawing. The left title reads upwards, the right one downwards, both centred on the
    // frame's height.
    cairo_save(cr);
    Font(cr, 8, true);
    cairo_translate(cr, side == 0 ? x - 34 : x + 38, f.top + f.height / 2);
    cairo_rotate(cr, side == 0 ? -M_PI / 2 : M_PI / 2);
    Text(cr, 0, 0, title, 1);
    cairo_restore(cr);
}

// Works on its own copy of the frame, whose times it takes from the samples; the t0 and t1 passed
// in are ignored.
void DrawGraph(cairo_t* cr, const FlowTestReport& r, const Frame& frameIn) {
    Frame f = frameIn;
    f.t0 = 0;
    f.t1 = 1;
    bool any = false;
    for (float t : r.time) {
        if (!std::isfinite(t))
            continue;
        // The first finite time sets both ends, so a recording that starts at 30 s is not
        // stretched back to 0.
        f.t0 = any ? std::min<double>(f.t0, t) : t;
        f.t1 = any ? std::max<double>(f.t1, t) : t;
        any = true;
    }
    // With no finite time, or a single one, the span would be zero and Px would divide by it; one
    // second is put in its place.
    if (!(f.t1 > f.t0))
        f.t1 = f.t0 + 1;

    // The bands come first so that their tint and edges lie under the curves, and the black frame
    // is drawn over both.
    DrawBand(cr, f, r.result.staticSpan, kStaticBand, U8("P_S"));
    DrawBand(cr, f, r.result.flowSpan, kFlowingBand, U8("Q_T, P_R"));

    // Flow and pressure each have their own scale, so where the two curves cross has no meaning.
    // The same ranges must go to the curves and to their axes.
    const Range flowRange = RangeFromZero(r.flow);
    const Range pressureRange = RangeFromZero(r.pressure);
    DrawCurve(cr, f, r.time, r.flow, flowRange, kFlowColour);
    DrawCurve(cr, f, r.time, r.pressure, pressureRange, kPressureColour);

    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 0.8);
    cairo_rectangle(cr, f.left, f.top, f.width, f.height);
    cairo_stroke(cr);

    DrawValueAxis(cr, f, flowRange, 0, kFlowColour, wxString::Format(_("Flow (%s)"), r.flowUnit));
    DrawValueAxis(cr, f, pressureRange, 1, kPressureColour,
                  wxString::Format(_("Pressure (%s)"), r.pressureUnit));

    // Time axis: seconds from the start.
    const double step = NiceStep(f.t1 - f.t0, 8);
    cairo_set_source_rgb(cr, 0, 0, 0);
    Font(cr, 7.5);
    cairo_set_line_width(cr, 0.6);
    // The first tick is a multiple of step, not the start itself: from t0 = 3 with a step of 5,
    // ceil(0.6) × 5 puts it at 5.
    for (double t = std::ceil(f.t0 / step) * step; t <= f.t1 + step * 1e-9; t += step) {
        const double x = Px(f, t);
        cairo_move_to(cr, x, f.top + f.height);
        cairo_line_to(cr, x, f.top + f.height + 3);
        cairo_stroke(cr);
        Text(cr, x, f.top + f.height + 12, Fixed(t, step < 1 ? 1 : 0), 1);
    }
    Font(cr, 8, true);
    Text(cr, f.left + f.width / 2, f.top + f.height + 24, _("Time (s)"), 1);
}

// Splits at line feeds.
std::vector<wxString> Lines(const wxString& text) {
    std::vector<wxString> lines;
    wxString rest = text;
    // A CR LF pair thus counts as one break. A lone carriage return vanishes and breaks nothing.
    rest.Replace("\r", "");
    while (true) {
        const int at = rest.Find('\n');
        if (at == wxNOT_FOUND) {
            // The rest is kept even when empty, so the result has at least one line, and a text
            // ending in a line feed yields an empty last one.
            lines.push_back(rest);
            break;
        }
        lines.push_back(rest.Left(at));
        rest = rest.Mid(at + 1);
    }
    return lines;
}

// A label and a value (possibly several lines); returns the baseline after it.
double Field(cairo_t* cr, double y, const wxString& label, const wxString& value) {
    Font(cr, 10, true);
    cairo_set_source_rgb(cr, 0, 0, 0);
    Text(cr, kMargin, y, label);
    Font(cr, 10);
    // An empty value becomes a dash. As Lines gives one line or more, y moves down by at least 13
    // points, and by 39 for a value of three lines, so the next field can't land on this one.
    for (const wxString& line : Lines(value.empty() ? wxString(U8("—")) : value)) {
        Text(cr, kMargin + 110, y, line);
        y += 13;
    }
    return y;
}

// Draws one row on the baseline y with a grey rule 5 points below it. It does not move y, which
// the caller must do, and it leaves the colour grey for whatever is drawn next.
void TableRow(cairo_t* cr, double y, const wxString& label, const wxString& symbol,
              const wxString& value) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    Font(cr, 10);
    Text(cr, kMargin + 6, y, label);
    Font(cr, 10, true);
    Text(cr, kMargin + 200, y, symbol);
    Font(cr, 10);
    Text(cr, kMargin + 250, y, value);
    cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
    cairo_set_line_width(cr, 0.5);
    cairo_move_to(cr, kMargin, y + 5);
    cairo_line_to(cr, kReportPageWidth - kMargin, y + 5);
    cairo_stroke(cr);
}

// The text as the page can show it: a title of megabytes would take the page, and the memory
// of every copy the drawing makes.
wxString CutForPage(const wxString& text, bool& cut) {
    // end is the index of the character being looked at. The loop stops at the first limit
    // reached, so a huge text is not walked to its end, and a text of exactly kReportTextLength
    // characters within the line limit comes back whole.
    size_t end = 0, lines = 1, length = 0;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it, ++end) {
        if (length == kReportTextLength || (*it == '\n' && lines == kReportTextLines)) {
            // The flag is set but never cleared here, so one flag can gather the outcome of
            // several calls. The cut falls on the line feed that would open one line too many,
            // which puts the ellipsis at the end of the last line kept.
            cut = true;
            return text.substr(0, end) + wxString::FromUTF8("\xE2\x80\xA6");
        }
        ++length;
        if (*it == '\n')
            ++lines;
    }
    return text;
}

// The units a form writes its figures in: psi, gpm and US gallons on NFPA 291's; MPa, l/s and
// cubic metres on ČSN 73 0873's.
struct FormUnits {
    PressureScale pressure;
    int pressureDecimals;
    FlowScale flow;
    int flowDecimals;
    VolumeUnit volume;
    int volumeDecimals;
};

FormUnits UnitsOfForm(const FlowTestReport& r) {
    // "0.448 MPa", "80.97 l/s", "2.98 m³"; "65.0 psi", "800.0 gpm", "786.7 US gal".
    const FormUnits csn{PressureScale::Megapascal, 3, FlowScale::LitresPerSecond, 2,
                        VolumeUnit::CubicMetre,    2};
    const FormUnits nfpa{PressureScale::Psi, 1, FlowScale::UsGallonsPerMinute, 1,
                         VolumeUnit::Gallon, 1};
    // One flag picks the whole set, so a page can't mix the units of the two forms.
    return r.csnForm ? csn : nfpa;
}

// What one of the recording's flow values is in the form's flow unit: 1 where no unit
// describes the recording's values, which the page then shows as they are.
double FormFlowFactor(const FlowTestReport& r) {
    // Converting 1 gives a plain factor, which works because flow units share their zero: from l/s
    // to gpm it is about 15.85, so 50 l/s become about 792.5 gpm.
    return r.flowScale ? ConvertFlow(1.0, *r.flowScale, UnitsOfForm(r).flow) : 1.0;
}

// Tests flowScale just as FlowNumber does. The two must agree, or a number left unconverted would
// carry the form's unit.
wxString FormFlowName(const FlowTestReport& r) {
    return r.flowScale ? FlowScaleSymbol(UnitsOfForm(r).flow) : r.flowUnit;
}

// A flow's number in the form's unit.
wxString FlowNumber(const FlowTestReport& r, double v) {
    if (!r.flowScale)
        return Fixed(v, 1);
    const FormUnits u = UnitsOfForm(r);
    return Fixed(ConvertFlow(v, *r.flowScale, u.flow), u.flowDecimals);
}

// A flow in the form's unit alone, for the rows that show more than one.
wxString PlainFlowText(const FlowTestReport& r, double v) {
    return FlowNumber(r, v) + " " + FormFlowName(r);
}

// A flow in the form's unit; on the NFPA form the recording's own figure beside it where that
// is in another unit.
wxString FlowText(const FlowTestReport& r, double v) {
    wxString text = PlainFlowText(r, v);
    // A recording of 50 l/s prints about 792.5 gpm, followed by 50.0 and its own unit in brackets.
    // Without a flowScale the figure already is the recording's own and nothing is added.
    if (!r.csnForm && r.flowScale && *r.flowScale != FlowScale::UsGallonsPerMinute)
        text += " (" + Fixed(v, 1) + " " + r.flowUnit + ")";
    return text;
}

// A pressure of the recording in the form's unit.
wxString PressureText(const FlowTestReport& r, double v) {
    // v must be in the recording's pressure unit. 65 psi on the Czech form gives 0.448 MPa.
    const FormUnits u = UnitsOfForm(r);
    return Fixed(ConvertPressure(v, r.pressureScale, u.pressure), u.pressureDecimals) + " " +
           PressureScaleSymbol(u.pressure);
}

// How long the water flowed and how much of it in the form's volume; on the NFPA form the
// recording's own volume beside the gallons.
wxString WaterText(const FlowTestReport& r) {
    const FlowTestResult& res = r.result;
    const FormUnits u = UnitsOfForm(r);
    wxString text =
        Fixed(res.flowingSeconds, 1) + " s, " +
        Fixed(ConvertVolume(res.waterUsed, res.volumeUnit, u.volume), u.volumeDecimals) + " " +
        VolumeUnitSymbol(u.volume);
    // Cubic metres get three decimals, since a litre is 0.001 of them. A recorded 2.978 m³ shows
    // as 786.7 US gallons with 2.978 in brackets.
    if (!r.csnForm && res.volumeUnit != u.volume)
        text += " (" + Fixed(res.waterUsed, res.volumeUnit == VolumeUnit::CubicMetre ? 3 : 1) +
                " " + r.volumeUnit + ")";
    return text;
}

// Checks the demand against the supply curve, all in the recording's units. The chart and the
// table both take their verdict from here and so can't disagree. Nothing is returned without a
// demand, a class, a valid curve and valid demand figures.
std::optional<DemandCheck> ReportDemand(const FlowTestReport& r) {
    const SupplyCurve curve = SupplyCurveOf(r.result);
    if (!r.demand || !r.result.HasClass() || !curve.Valid() || !ValidDemand(*r.demand))
        return std::nullopt;
    return CheckDemand(curve, *r.demand);
}

// A hydrant's text on one line of the page: line breaks become spaces, a long text is cut.
wxString OneLineForPage(const wxString& text, size_t limit) {
    wxString line = text;
    // One character is put in for one, so CR LF leaves two spaces. The limit counts characters
    // without the ellipsis that a cut adds.
    line.Replace("\r", " ");
    line.Replace("\n", " ");
    line.Replace("\t", " ");
    if (line.length() <= limit)
        return line;
    return line.Left(limit) + wxString::FromUTF8("\xE2\x80\xA6");
}

// A text that is none of the classes, an empty one included, counts as C. That affects the colour
// of the box alone, as the row prints the text as it was given.
HydrantClass ClassOfText(const wxString& text) {
    if (text == "AA")
        return HydrantClass::AA;
    if (text == "A")
        return HydrantClass::A;
    if (text == "B")
        return HydrantClass::B;
    return HydrantClass::C;
}

// The hydrant's earlier results between top and bottom; the latest ones when not all fit.
void DrawPreviousResults(cairo_t* cr, double top, double bottom, const FlowTestReport& r) {
    // r.hydrant must be set. The list has to run from oldest to newest, because the rows left out
    // are taken from its front.
    const std::vector<ReportHydrant::Result>& previous = r.hydrant->previous;
    constexpr double kRow = 12;
    double y = top;
    cairo_set_source_rgb(cr, 0, 0, 0);
    Font(cr, 11, true);
    Text(cr, kMargin, y, _("Earlier tests of the hydrant"));
    y += 15;
    if (previous.empty()) {
        Font(cr, 9);
        Text(cr, kMargin + 6, y, _("None, this is the hydrant's first test in the register."));
        return;
    }
    const double columns[] = {kMargin + 6, kMargin + 80, kMargin + 165, kMargin + 250,
                              kMargin + 440};
    Font(cr, 8, true);
    Text(cr, columns[0], y, _("Date"));
    Text(cr, columns[1], y, _("Static pressure P_S"));
    Text(cr, columns[2], y, _("Residual pressure P_R"));
    Text(cr, columns[3], y, _("Available flow Q_A at 20 psi"));
    Text(cr, columns[4], y, _("Class"));
    y += kRow;
    // The lower bound of 0 matters: a long page can push y past bottom, and a negative number must
    // not be cast to size_t. 100 points of space give 100 / 12, so 8 rows.
    const size_t room = static_cast<size_t>(std::max(0.0, (bottom - y) / kRow));
    size_t first = 0;
    if (previous.size() > room) {
        // One line says how many older ones are left out.
        first = previous.size() - (room > 0 ? room - 1 : 0);
        Font(cr, 8);
        cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
        Text(cr, columns[0], y,
             wxString::Format(_("… and %zu earlier tests (the whole history is in the register)"),
                              first));
        y += kRow;
    }
    for (size_t i = first; i < previous.size(); ++i) {
        const ReportHydrant::Result& e = previous[i];
        // Set anew in every turn, because the class box of the row before leaves white behind.
        cairo_set_source_rgb(cr, 0, 0, 0);
        Font(cr, 9);
        Text(cr, columns[0], y, e.date);
        // Earlier figures go through this report's conversions, so they must already be in this
        // recording's units, whatever units they were measured in.
        Text(cr, columns[1], y, PressureText(r, e.staticPressure));
        Text(cr, columns[2], y, PressureText(r, e.residualPressure));
        Text(cr, columns[3], y, FlowText(r, e.flowAt20Psi));
        const ClassColour c = HydrantClassColour(ClassOfText(e.hydrantClass));
        // The class colours run from 0 to 255, cairo's from 0 to 1.
        cairo_set_source_rgb(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
        cairo_rectangle(cr, columns[4], y - 8, 24, 10);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        Font(cr, 8, true);
        Text(cr, columns[4] + 12, y, e.hydrantClass, 1);
        y += kRow;
    }
}

} // namespace

// The chart in the form's units: on the NFPA form psi and gpm, the line at 20 psi and its mark
// in the class's colour; on the Czech form MPa and l/s, the line and its mark at 0.2 MPa in
// place of 20 psi's, the mark green or red by the required flow's check (blue without one)
// rather than by an NFPA class.
SupplyChart ReportSupplyChart(const FlowTestReport& r) {
    const std::optional<DemandCheck> demand = ReportDemand(r);
    // The chart is built in the recording's units first, and all its pressures and flows are then
    // scaled by p and q. A new figure in the chart needs the same step, or it would sit at the
    // wrong place on the axes.
    SupplyChart chart = SupplyChartOf(r.result, demand, r.earlierCurves);
    const FormUnits u = UnitsOfForm(r);
    const double p = ConvertPressure(1.0, r.pressureScale, u.pressure);
    const double q = FormFlowFactor(r);
    // This test's curve and the earlier ones get the same factors, so the earlier curves too must
    // come in this recording's units.
    auto curve = [&](SupplyCurve& c) {
        c.staticPressure *= p;
        c.residualPressure *= p;
        c.testFlow *= q;
    };
    curve(chart.curve);
    for (EarlierSupplyCurve& e : chart.earlier)
        curve(e.curve);
    if (r.csnForm) {
        // On the Czech form twentyPsi holds 0.2 MPa: it is the pressure of the marked line,
        // whatever the name says.
        chart.twentyPsi = ConvertPressure(0.2, PressureScale::Megapascal, u.pressure);
        chart.flowAt20 = r.result.flowAt02MPa * q;
        // A missing required flow is tested first, as requiredMet says something only when there
        // is one.
        chart.markColour = !r.result.requiredFlow ? kNothingRequired
                           : r.result.requiredMet ? kMet
                                                  : kNotMet;
    } else {
        chart.twentyPsi = ConvertPressure(20.0, PressureScale::Psi, u.pressure);
        chart.flowAt20 = r.result.flowAt20Psi * q;
    }
    if (chart.target) {
        *chart.target *= p;
        chart.flowAtTarget *= q;
        // A residual chosen at the line's pressure is the mark there already.
        if (std::fabs(*chart.target - chart.twentyPsi) <= 1e-9 * chart.twentyPsi)
            chart.target.reset();
    }
    if (chart.demand) {
        // The flags adequate and beyondSupply stay as they are: a change of unit alters the size
        // of the margin but not its sign.
        DemandCheck& d = *chart.demand;
        d.totalFlow *= q;
        d.requiredPressure *= p;
        d.pressureAvailable *= p;
        d.margin *= p;
    }

    // The texts below start from r.result, still in the recording's units, and not from the
    // chart's scaled figures, which would be converted a second time.
    SupplyChart::Texts& t = chart.texts;
    // Flow grows with the pressure drop to the power 0.54, so the drop grows with Q^1.85 (1 / 0.54
    // ≈ 1.85), and on this scale a supply curve is a straight line.
    t.flowAxis = wxString::Format(_("Flow (%s), Q^1.85 scale"), FormFlowName(r));
    t.pressureAxis = wxString::Format(_("Pressure (%s)"), PressureScaleSymbol(u.pressure));
    t.thisTest = _("This test");
    if (r.csnForm) {
        t.at20 = wxString::Format(_("Q at 0.2 MPa: %s"), PlainFlowText(r, r.result.flowAt02MPa));
        t.twentyPsi = Fixed(0.2, 1) + " " + PressureScaleSymbol(PressureScale::Megapascal);
    } else {
        t.at20 = _("Q_A at 20 psi: ") + PlainFlowText(r, r.result.flowAt20Psi);
        t.twentyPsi = "20 psi";
    }
    t.atTarget = wxString::Format(_("Q_D at %s: %s"), PressureText(r, r.result.targetResidual),
                                  PlainFlowText(r, r.result.availableFlow));
    if (demand)
        t.demand = demand->beyondSupply ? _("Demand: beyond the supply")
                   : demand->adequate   ? _("Demand: adequate")
                                        : _("Demand: not adequate");
    t.noCurve = _("No curve");
    return chart;
}

// Gathers what the recording and its result hold. The form, the hydrant, the demand, the earlier
// curves, the witness and the calibration date are not filled in here and keep their defaults
// until the caller sets them.
FlowTestReport MakeFlowTestReport(const Storage& recording, const FlowTestResult& result,
                                  FlowUnit flowUnit) {
    FlowTestReport r;
    // All four texts share textsCut, which ends up true if at least one of them was shortened.
    r.title = CutForPage(recording.GetTitle(), r.textsCut);
    r.startText = CutForPage(recording.GetStartText(), r.textsCut);
    r.note = CutForPage(recording.note, r.textsCut);
    r.textBox = CutForPage(recording.textBox, r.textsCut);
    r.serial = recording.GetSerial();
    r.time = recording.time;
    r.flow = recording.flow;
    r.pressure = recording.pressure;
    r.result = result;
    RecordingUnits units = recording.Units();
    // The caller's flow unit replaces the recording's own before the labels are made, so the
    // labels name the unit used for the conversions below.
    units.flow = flowUnit;
    const CsvUnitLabels labels = CsvLabels(units);
    r.flowUnit = labels.flow;
    r.pressureUnit = labels.pressure;
    r.volumeUnit = labels.volume;
    // 0 stands for a flow unit with no known conversion; the page then shows a dash for the water
    // used.
    r.toGpm = FlowToGallonsPerMinute(recording.GetMetric(), flowUnit).value_or(0.0);
    r.flowScale = FlowScaleOfRecording(recording.GetMetric(), flowUnit);
    r.pressureScale = PressureScaleOfCode(units.pressure);
    r.samplesSha256 = wxString::FromUTF8(RecordingSamplesHash(recording));
    return r;
}

void DrawFlowTestReport(cairo_t* cr, const FlowTestReport& r) {
    cairo_save(cr);
    // The white ground hides whatever the surface held before.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 0, 0, kReportPageWidth, kReportPageHeight);
    cairo_fill(cr);

    cairo_set_source_rgb(cr, 0, 0, 0);
    Font(cr, 18, true);
    Text(cr, kMargin, 64, _("Hydrant flow test"));
    Font(cr, 9);
    Text(cr, kReportPageWidth - kMargin, 64, r.csnForm ? _("by ČSN 73 0873") : _("by NFPA 291"), 2);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, kMargin, 72);
    cairo_line_to(cr, kReportPageWidth - kMargin, 72);
    cairo_stroke(cr);

    double y = 92;
    y = Field(cr, y, _("Recording"), r.title);
    y = Field(cr, y, _("Start"), r.startText);
    // A serial number of 0 counts as none, and Field turns the empty text into a dash.
    y = Field(cr, y, _("Serial number"),
              r.serial != 0 ? wxString::Format("%d", static_cast<int>(r.serial)) : wxString());
    y = Field(cr, y, _("Note"), r.note);
    y = Field(cr, y, _("Text"), r.textBox);
    if (r.hydrant) {
        wxString name = r.hydrant->identifier;
        if (!r.hydrant->label.empty())
            name += U8(" — ") + r.hydrant->label;
        y = Field(cr, y, _("Hydrant"), OneLineForPage(name, 70));
        y = Field(cr, y, _("Address"), OneLineForPage(r.hydrant->address, 70));
    }

    // The recording and the supply curve side by side; they keep their place when the texts
    // above are short, long texts push them down.
    const double graphTop = std::max(y + 8, 172.0);
    // Five fields of one line bring y to 92 + 5 × 13 = 157, so graphTop stays at 172. The two
    // hydrant lines make it 183, and graphTop moves to 191.
    const double graphHeight = 240;
    // The 38 points at the left hold the axis labels and the turned title. The frame ends at 258,
    // its right title stands at 296, and the supply chart starts at 312, so widening one means
    // moving the others.
    const Frame frame{kMargin + 38, graphTop, 170, graphHeight, 0, 1};
    DrawGraph(cr, r, frame);
    const FlowTestResult& res = r.result;
    DrawSupplyChart(cr, kMargin + 262, graphTop - 6, kReportPageWidth - 2 * kMargin - 262,
                    graphHeight + 34, ReportSupplyChart(r));

    y = graphTop + graphHeight + 50;
    cairo_set_source_rgb(cr, 0, 0, 0);
    Font(cr, 12, true);
    Text(cr, kMargin, y, _("Results"));
    y += 17;
    // Whether a pressure or flow was measured is read from its span, not from the value, so a
    // missing one shows a dash rather than a zero.
    const bool haveStatic = res.staticSpan.has_value();
    const bool haveFlow = res.flowSpan.has_value();
    constexpr double kRow = 14;
    const wxString none = U8("—");
    TableRow(cr, y, _("Static pressure"), "P_S",
             haveStatic ? PressureText(r, res.staticPressure) : none);
    y += kRow;
    // The drop beside the residual pressure: at least 10 % of static makes a sound test.
    TableRow(cr, y, _("Residual pressure"), "P_R",
             !haveFlow ? none
             : !haveStatic
                 ? PressureText(r, res.residualPressure)
                 : PressureText(r, res.residualPressure) + "   (" +
                       wxString::Format(_("drop %s %%"), Fixed(res.pressureDropPercent, 1)) + ")");
    y += kRow;
    // The parts are worth a row only when there are several. They are joined by plus signs without
    // a unit, which the test flow in the next row carries.
    if (res.outletFlows.size() > 1) {
        wxString outlets;
        for (double q : res.outletFlows)
            outlets += (outlets.empty() ? "" : " + ") + FlowNumber(r, q);
        TableRow(cr, y, _("Flowing outlets"), "", outlets);
        y += kRow;
    }
    TableRow(cr, y, _("Test flow"), "Q_T", haveFlow ? FlowText(r, res.testFlow) : none);
    y += kRow;
    TableRow(cr, y, _("Flowing time, water used"), "T, V",
             haveFlow && r.toGpm > 0 ? WaterText(r) : none);
    y += kRow;
    if (!r.csnForm) {
        TableRow(cr, y, _("Available flow at 20 psi"), "Q_A",
                 res.HasClass() ? FlowText(r, res.flowAt20Psi) : none);
        y += kRow;
        if (res.HasClass()) {
            // The row is drawn with an empty value first, then the coloured box goes into the
            // value column at the same offset of 250.
            TableRow(cr, y, _("Class by Q_A at 20 psi"), "", wxString());
            const ClassColour c = HydrantClassColour(res.hydrantClass);
            cairo_set_source_rgb(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
            cairo_rectangle(cr, kMargin + 250, y - 11, 40, 15);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 1, 1, 1);
            Font(cr, 10, true);
            Text(cr, kMargin + 270, y, HydrantClassName(res.hydrantClass), 1);
            cairo_set_source_rgb(cr, 0, 0, 0);
            Font(cr, 10);
            Text(cr, kMargin + 298, y, ClassColourText(res.hydrantClass));
        } else {
            TableRow(cr, y, _("Class by Q_A at 20 psi"), "", none);
        }
        y += kRow;
    }
    TableRow(cr, y, _("Flow at 0.2 MPa"), "", res.HasClass() ? FlowText(r, res.flowAt02MPa) : none);
    y += kRow;
    // Without a class the row above shows a dash, and there is no flow to hold the required one
    // against.
    if (res.requiredFlow && res.HasClass()) {
        TableRow(cr, y, _("Required flow at 0.2 MPa"), "",
                 FlowText(r, *res.requiredFlow) + "   " +
                     (res.requiredMet ? _("adequate") : _("not adequate")));
        y += kRow;
    }
    // The chosen pressure is an input and not a result, so it is printed even when the test gave
    // none.
    TableRow(cr, y, _("Chosen residual pressure"), "P_D", PressureText(r, res.targetResidual));
    y += kRow;
    TableRow(cr, y, _("Flow at the chosen pressure"), "Q_D",
             res.Ok() ? FlowText(r, res.availableFlow) : none);
    y += kRow;
    if (const std::optional<DemandCheck> d = ReportDemand(r)) {
        // The demand's flows and pressure are in the recording's units like the rest. A demand of
        // 500 gpm with 250 for hoses at 40 psi reads as 500.0 gpm + hose 250.0 gpm at 40.0 psi.
        wxString need = PlainFlowText(r, r.demand->flow);
        if (r.demand->hoseFlow > 0)
            need += _(" + hose ") + PlainFlowText(r, r.demand->hoseFlow);
        TableRow(cr, y, _("Demand"), "", need + _(" at ") + PressureText(r, d->requiredPressure));
        y += kRow;
        // Beyond the supply there is no pressure left to state, so the margin gets a verdict
        // without a number.
        if (d->beyondSupply) {
            TableRow(cr, y, _("Pressure at the demand flow"), "",
                     wxString::Format(_("none: the supply cannot deliver %s"),
                                      PlainFlowText(r, d->totalFlow)));
            y += kRow;
            TableRow(cr, y, _("Margin"), "", _("not adequate"));
        } else {
            TableRow(cr, y, _("Pressure at the demand flow"), "",
                     PressureText(r, d->pressureAvailable) + _(" at ") +
                         PlainFlowText(r, d->totalFlow));
            y += kRow;
            // The plus is added by hand, while a minus comes with the number: 5 psi reads +5.0 psi
            // and -3 reads -3.0 psi.
            TableRow(cr, y, _("Margin"), "",
                     (d->margin >= 0 ? "+" : "") + PressureText(r, d->margin) + "   " +
                         (d->adequate ? _("adequate") : _("not adequate")));
        }
        y += kRow;
    }
    if (!res.Ok()) {
        cairo_set_source_rgb(cr, 0.7, 0, 0);
        Font(cr, 10, true);
        Text(cr, kMargin + 6, y, _("No result: ") + FlowTestProblemText(res.problem));
        y += kRow;
    }
    // Each warning pushes y down, which leaves fewer rows for the earlier tests further below.
    for (FlowTestWarning w : res.warnings) {
        cairo_set_source_rgb(cr, 0.6, 0.3, 0);
        Font(cr, 9, true);
        Text(cr, kMargin + 6, y, FlowTestWarningText(w));
        y += 13;
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    Font(cr, 9);
    Text(cr, kMargin + 6, y, FlowTestSpansText(res));
    y += 16;
    Font(cr, 11);
    // For example Q_T = 800 gpm with P_S = 65 and P_R = 50 psi gives at 20 psi 800 × (45 /
    // 15)^0.54, about 1448 gpm, which is class A.
    Text(cr, kMargin + 6, y, ShownDecimals(U8("Q = Q_T × ((P_S − P) / (P_S − P_R))^0.54")));
    y += 14;
    Font(cr, 8);
    Text(cr, kMargin + 6, y,
         r.csnForm ? _("ČSN 73 0873: the hydrant must deliver its required flow at a residual "
                       "pressure of at least 0.2 MPa")
                   : _("NFPA 291 classes by Q_A at 20 psi: AA ≥ 1500, A 1000–1499, B 500–999, "
                       "C < 500 US gal/min"));

    // The tester's line sits at the foot of the page.
    const double foot = kReportPageHeight - 70;
    // The history gets what is left between the text above and the signature lines, which never
    // move for it.
    if (r.hydrant)
        DrawPreviousResults(cr, y + 24, foot - 22, r);
    Font(cr, 10);
    Text(cr, kMargin, foot, _("Tested by (name):"));
    Text(cr, kMargin + 300, foot, _("Signature:"));
    cairo_set_line_width(cr, 0.6);
    cairo_move_to(cr, kMargin + 130, foot + 2);
    cairo_line_to(cr, kMargin + 285, foot + 2);
    cairo_move_to(cr, kMargin + 345, foot + 2);
    cairo_line_to(cr, kReportPageWidth - kMargin, foot + 2);
    cairo_stroke(cr);
    Text(cr, kMargin, foot + 28, _("Date:"));
    cairo_move_to(cr, kMargin + 45, foot + 30);
    cairo_line_to(cr, kMargin + 200, foot + 30);
    cairo_stroke(cr);
    Font(cr, 9);
    // Both lines have fixed places and limited lengths, so leaving one out does not shift the
    // other.
    if (!r.witness.empty())
        Text(cr, kMargin + 300, foot + 28, _("Witness: ") + OneLineForPage(r.witness, 40));
    if (!r.calibrationDate.empty())
        Text(cr, kMargin + 300, foot + 40,
             _("Gauges calibrated: ") + OneLineForPage(r.calibrationDate, 20));
    if (!r.samplesSha256.empty()) {
        Font(cr, 7);
        Text(cr, kMargin, foot + 52, _("Samples SHA-256: ") + r.samplesSha256);
    }
    cairo_restore(cr);
}

bool WriteFlowTestReportPdf(const FlowTestReport& report, const std::string& path,
                            wxString& error) {
    std::string why;
    // If this is still 0 after a failure there is no code to explain, and the text in why is shown
    // instead.
    int code = 0;
    if (WritePdfPage(
            kReportPageWidth, kReportPageHeight,
            [&report](cairo_t* cr) { DrawFlowTestReport(cr, report); }, path, why, &code))
        return true;
    // A file that does not read back says what was wrong with it.
    error = code != 0 && code != SafeFile::kReadBackFailed ? SaveFailureText(code, path)
                                                           : wxString::FromUTF8(why);
    return false;
}

std::vector<unsigned char> RenderFlowTestReport(const FlowTestReport& report, int width, int height,
                                                int& stride) {
    // A size of zero or less is raised to one pixel, so that a usable surface can be made.
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The caller needs the stride to read the result: row n starts at n × stride, and a row may be
    // longer than its pixels.
    stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    std::vector<unsigned char> pixels(static_cast<size_t>(stride) * height, 0xFF);
    // The surface draws straight into the vector's memory and does not own it, so the vector must
    // not be resized while the surface lives.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        pixels.data(), CAIRO_FORMAT_RGB24, width, height, stride);
    cairo_t* cr = cairo_create(surface);
    // The page is drawn in points and stretched to the pixels. The two directions scale
    // separately, so width and height must keep the page's proportions or the picture is
    // distorted.
    cairo_scale(cr, width / kReportPageWidth, height / kReportPageHeight);
    DrawFlowTestReport(cr, report);
    cairo_destroy(cr);
    // Flushing makes sure that all drawing has reached pixels before they are returned.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    return pixels;
}
