#pragma once
// The hydrant flow test report: one A4 page with the recording's texts, a graph of flow and
// pressure with the two spans beside the water-supply curve, the table of figures (with a
// demand check when there is a demand) and the formula, and a line for the tester's
// signature. Drawn with cairo alone, so that the printout, the PDF file and
// pulvane-cli (which has no display) all draw the same page through one function.

#include "analysis/FlowTest.h"
#include "analysis/SupplyCurve.h"
#include "report/SupplyChart.h"
#include "recordings/Storage.h"

#include <wx/string.h>

#include <cairo.h>

#include <optional>
#include <string>
#include <vector>

// A4 in PostScript points.
constexpr double kReportPageWidth = 595.2756;
constexpr double kReportPageHeight = 841.8898;

constexpr size_t kReportTextLength = 200;
constexpr size_t kReportTextLines = 3;

// The hydrant a filed test belongs to, and its results before this test, in the recording's
// units (the page writes them in its form's).
struct ReportHydrant {
    wxString identifier;
    wxString label;
    wxString address;
    struct Result {
        wxString date; // "YYYY-MM-DD"
        double staticPressure = 0;
        double residualPressure = 0;
        double flowAt20Psi = 0;
        wxString hydrantClass; // "AA", "A", "B", "C"
    };
    std::vector<Result> previous; // oldest first
};

struct FlowTestReport {
    wxString title;
    wxString startText;
    wxString note;
    wxString textBox;
    // Whether a text above was longer than the page shows (kReportTextLength characters or
    // kReportTextLines lines) and was cut, ending in "…".
    bool textsCut = false;
    int32_t serial = 0;
    std::vector<float> time, flow, pressure;
    FlowTestResult result;
    wxString flowUnit;     // label of the recording's flow values
    wxString pressureUnit; // label of the recording's pressure values
    wxString volumeUnit;   // label of the volume beside the flow unit (the water used)
    double toGpm = 0;      // flow unit to US gal/min; 0 when the unit is not known
    // The scale of the recording's flow values; nothing where no unit describes them.
    std::optional<FlowScale> flowScale;
    // A demand to check against the supply curve, in the recording's units (as every figure
    // here: the page converts them into its form's units).
    std::optional<Demand> demand;
    // Earlier tests of the same hydrant, drawn paler on the supply curve.
    std::vector<EarlierSupplyCurve> earlierCurves;
    // The hydrant of a filed test: named under the recording's texts, its previous results
    // listed under the figures.
    std::optional<ReportHydrant> hydrant;
    // The Czech form (ČSN 73 0873): MPa, l/s and the check at 0.2 MPa in place of the NFPA
    // form's psi, gpm and classes. Either form keeps the recording's units in its graph of the
    // recording.
    bool csnForm = false;
    PressureScale pressureScale = PressureScale::Psi; // of the recording's pressure values
    // The SHA-256 of the samples (register/SamplesHash.h), which a filed test keeps too, and
    // for a filed test who witnessed it and when its gauges were calibrated; each printed
    // at the foot where it is not empty.
    wxString samplesSha256;
    wxString witness;
    wxString calibrationDate;
};

// The report of `recording` analysed in flow unit `flowUnit` (the unit its values are in).
FlowTestReport MakeFlowTestReport(const Storage& recording, const FlowTestResult& result,
                                  FlowUnit flowUnit);

// The page's supply chart in its form's units and the language installed; the flow test
// window shows the same one.
SupplyChart ReportSupplyChart(const FlowTestReport& report);

// Draws the page on cr, whose user space is the page in points (0, 0 top left).
void DrawFlowTestReport(cairo_t* cr, const FlowTestReport& report);

// Writes the page as a one-page PDF, through a temporary file so that a failed write leaves an
// existing file whole. False with the reason in `error`, in the user's language, when nothing
// was written.
bool WriteFlowTestReportPdf(const FlowTestReport& report, const std::string& path, wxString& error);

// The page as an RGB image of width × height pixels (white background), for printers and
// previews that take pictures: rows of 4-byte cairo pixels (BGRA in memory), `stride` apart.
std::vector<unsigned char> RenderFlowTestReport(const FlowTestReport& report, int width, int height,
                                                int& stride);
