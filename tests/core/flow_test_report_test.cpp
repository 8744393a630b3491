// The flow test report as a PDF file: one A4 page that holds the recording's texts, the
// figures, the class and the formula, or the reason why there is no answer; a failed write
// leaves nothing behind.
#include "AnalysisRecordings.h"
#include "PdfTools.h"
#include "TestFiles.h"
#include "analysis/FlowTestText.h"
#include "files/SafeFile.h"
#include "i18n/Language.h"
#include "recordings/SaveFailure.h"
#include "register/SamplesHash.h"
#include "report/FlowTestReport.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <cairo.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double psiPerBar = 14.503774;
constexpr double litresPerGallon = 3.785411784;

// 65 psi static, 800 US gal/min at 50 psi residual, recorded in bar and L/min: 20 static
// samples, a 4-sample ramp, 60 flowing, a ramp, 20 static again.
Storage Example(double gpm = 800) {
    std::vector<SampleRow> rows;
    auto add = [&](double g, double psi) {
        const float t = static_cast<float>(rows.size() + 1);
        rows.push_back(
            {t, static_cast<float>(g * litresPerGallon), static_cast<float>(psi / psiPerBar), 0});
    };
    for (int k = 0; k < 20; ++k)
        add(0, 65);
    for (int k = 1; k <= 4; ++k)
        add(gpm * k / 5, 65 - 15 * k / 5.0);
    for (int k = 0; k < 60; ++k)
        add(gpm, 50);
    for (int k = 1; k <= 4; ++k)
        add(gpm * (5 - k) / 5, 50 + 15 * k / 5.0);
    for (int k = 0; k < 20; ++k)
        add(0, 65);
    Storage s = RecordingOf(rows, 1000, 0, 98);
    s.SetTitle("Hydrant 12");
    s.note = wxString::FromUTF8("Ulice Nádražní");
    s.textBox = "H-12\nDN 80";
    s.SetSerial(4711);
    return s;
}

// In a folder of this test program's own: other runs of the tests may be at work beside it.
std::string TempPath(const char* name) {
    static const std::string dir = MakeTempDir("pulvane-report");
    return dir + "/" + name;
}

// Installs a language for one test and puts the previous one back.
struct LanguageScope {
    explicit LanguageScope(const std::string& language) : before(CurrentLanguage()) {
        UseLanguage(language);
    }
    ~LanguageScope() { UseLanguage(before); }
    wxInitializer wx;
    std::string before;
};

struct ReportCase {
    const char* name;
    Storage recording;
    FlowTestOptions options;
    std::vector<std::string> expected; // pieces of the page's text
    std::optional<Demand> demand = std::nullopt;
    std::vector<std::string> absent = {};
};

} // namespace

TEST(FlowTestReport, OneA4PageWithTheFiguresOrTheReason) {
    LanguageScope english("en");
    FlowTestOptions overlapping;
    overlapping.staticSpan = TimeSpan{30, 80}; // inside the flowing span
    FlowTestOptions at40Psi;
    at40Psi.targetResidual = 40;
    FlowTestOptions above;
    above.targetResidual = 70;
    // In the recording's units, bar and L/min: 2000 L/min at 2 bar with 1000 L/min for hoses
    // (3000 L/min on the curve, 3.47 bar there), and the same at 5 bar.
    const Demand met{2000, 2, 1000};
    const Demand unmet{2000, 5, 1000};
    const std::vector<ReportCase> cases = {
        {"class-a",
         Example(),
         {},
         {"Hydrant flow test", "Hydrant 12", "Nádražní", "H-12", "DN 80", "4711",
          // P_S, P_R and P_D in psi; Q_T and Q_A in gpm with the recording's L/min beside them
          "65.0 psi", "50.0 psi", "20.0 psi", "800.0 gpm (3028.3 L/min)",
          "1447.9 gpm (5480.9 L/min)", "A", "green", "Q = Q_T", "Signature",
          // the supply curve beside the recording
          "Q^1.85 scale", "This test", "Q_A at 20 psi: 1447.9 gpm",
          // the recording itself in its own units
          "Flow (L/min)", "Pressure (Bar)"},
         std::nullopt,
         {"Demand", "4.48 Bar", "Flow (L/min), Q^1.85"}},
        {"class-aa", Example(1000), {}, {"1809.9 gpm", "AA", "light blue"}},
        // The class stays the one of the flow at 20 psi; the flow at 40 psi is its own row.
        {"target-40-psi",
         Example(),
         at40Psi,
         {"Available flow at 20 psi", "1447.9 gpm", "green", "40.0 psi",
          "Flow at the chosen pressure", "1054.1 gpm", "Q_D at 40.0 psi: 1054.1 gpm"}},
        {"target-above-static",
         Example(),
         above,
         {"1447.9 gpm", "green", "No result",
          std::string(FlowTestProblemText(FlowTestProblem::TargetNotBelowStatic).utf8_str())}},
        {"demand-met",
         Example(),
         {},
         {"Demand", "528.3 gpm + hose 264.2 gpm", "at 29.0 psi", "50.3 psi at 792.5 gpm",
          "+21.3 psi", "adequate", "Demand: adequate"},
         met},
        {"demand-unmet",
         Example(),
         {},
         {"-22.3 psi", "not adequate", "Demand: not adequate"},
         unmet},
        {"no-answer",
         Example(),
         overlapping,
         {"No result", std::string(FlowTestProblemText(FlowTestProblem::SpansOverlap).utf8_str()),
          "No curve"}},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempPath(c.name) + ".pdf";
        FlowTestOptions options = c.options;
        options.flowUnit = FlowUnitLitresPerMinute;
        const FlowTestResult r = AnalyseFlowTest(c.recording, options);
        FlowTestReport report = MakeFlowTestReport(c.recording, r, FlowUnitLitresPerMinute);
        report.demand = c.demand;
        wxString error;
        ASSERT_TRUE(WriteFlowTestReportPdf(report, path, error)) << error;

        if (!pdftools::kCanRead) {
            EXPECT_TRUE(pdftools::IsPdf(path));
            wxRemoveFile(path);
            continue;
        }
        const std::string info = pdftools::Info(path);
        EXPECT_EQ(pdftools::InfoField(info, "Pages"), "1") << info;
        EXPECT_EQ(pdftools::InfoField(info, "Page size"), "595.276 x 841.89 pts (A4)");
        const std::string text = pdftools::Text(path);
        for (const std::string& piece : c.expected)
            EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
        for (const std::string& piece : c.absent)
            EXPECT_EQ(text.find(piece), std::string::npos) << piece << "\n" << text;
        wxRemoveFile(path);
    }
}

// The page as a PNG of 150 dots per inch, for the pictures in docs/.
void SavePicture(const FlowTestReport& report, const std::string& path) {
    const int width = 1240, height = 1754;
    int stride = 0;
    std::vector<unsigned char> pixels = RenderFlowTestReport(report, width, height, stride);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        pixels.data(), CAIRO_FORMAT_RGB24, width, height, stride);
    EXPECT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS) << path;
    cairo_surface_destroy(surface);
}

// The page is in the user's language with its number format; the Czech form (ČSN 73 0873)
// gives MPa and l/s and the check at 0.2 MPa in place of the NFPA classes; the checks an
// engineer makes are on the page, with the witness, the gauges' calibration and the SHA-256
// of the samples at its foot. With PULVANE_SCREENSHOT_DIR set the English NFPA page and the
// Czech ČSN page are saved there as flow-test-report-en-nfpa.png and -cs-csn.png.
TEST(FlowTestReport, LanguagesFormsAndChecks) {
    const Storage s = Example();
    FlowTestOptions options;
    options.flowUnit = FlowUnitLitresPerMinute;
    options.requiredFlow = 80 * 60.0; // 80 l/s in L/min; the flow at 0.2 MPa is 80.9 l/s
    const FlowTestResult result = AnalyseFlowTest(s, options);
    struct Case {
        const char* language;
        bool csn;
        std::vector<std::string> present, absent;
    };
    const Case cases[] = {
        {"en",
         false,
         {"Witness: P. Dvořák", "Gauges calibrated: 2024-03-01",
          "Samples SHA-256: " + RecordingSamplesHash(s), "Hydrant flow test", "by NFPA 291",
          "Static pressure", "65.0 psi", "green", "drop 23.1 %", "Flow at 0.2 MPa",
          "Required flow at 0.2 MPa", "adequate", "Static span: 1.0 to 20.0 s", "Signature",
          "projected (the dashed line)", "Flowing time, water used",
          "59.0 s, 786.7 US gal (2977.9 L)",
          // the supply curve in psi and gpm, marked at 20 psi
          "Flow (gpm), Q^1.85 scale", "Pressure (psi)", "Q_A at 20 psi: 1447.9 gpm"},
         {"Zkouška", "zelená", " až ", "0.448 MPa", "Pressure (MPa)", "Q at 0.2 MPa", "4.48 Bar",
          "Flow (L/min), Q^1.85"}},
        // The Czech form's supply curve in MPa and l/s, marked at 0.2 MPa.
        {"en",
         true,
         {"by ČSN 73 0873", "Flow (l/s), Q^1.85 scale", "Pressure (MPa)", "Q at 0.2 MPa: 80.97 l/s",
          "0.2 MPa", "59.0 s, 2.98 m³"},
         {"Flow (L/min), Q^1.85", "Q_A at 20 psi", "Class by Q_A", "gpm", "US gal)"}},
        {"cs",
         false,
         {"Zkouška hydrantu", "podle NFPA 291", "Statický tlak", "65,0 psi", "zelená",
          "pokles 23,1 %", "Průtok při 0,2 MPa", "vyhovuje", "1447,9 gpm (5480,9 L/min)",
          "Statický úsek: 1,0 až 20,0 s", "Podpis", "Průtok (gpm), stupnice Q^1,85", "Tlak (psi)",
          "Q_A při 20 psi: 1447,9 gpm", "Doba průtoku, spotřeba vody",
          "59,0 s, 786,7 US gal (2977,9 L)"},
         {"Hydrant flow test", "green", "Signature", "4,48 Bar"}},
        {"cs",
         true,
         {"Svědek: P. Dvořák", "Manometry kalibrovány: 2024-03-01",
          "SHA-256 vzorků: " + RecordingSamplesHash(s), "podle ČSN 73 0873", "0,448 MPa",
          "0,345 MPa", "50,47 l/s", "80,97 l/s", "Požadovaný průtok při 0,2 MPa",
          "80,00 l/s vyhovuje", "alespoň 0,2 MPa", "59,0 s, 2,98 m³",
          "Průtok (l/s), stupnice Q^1,85", "Tlak (MPa)", "Q při 0,2 MPa: 80,97 l/s"},
         {"Třída podle Q_A", "zelená", "Třídy NFPA 291", "Q_A při 20 psi"}},
    };
    // The NFPA form's figures are the analysis's in psi and gpm, to the tenth.
    const struct {
        double value;
        const char* unit;
    } nfpaFigures[] = {
        {result.staticPressure * psiPerBar, "psi"},   // P_S
        {result.residualPressure * psiPerBar, "psi"}, // P_R
        {result.testFlow / litresPerGallon, "gpm"},   // Q_T
        {result.flowAt20PsiGpm, "gpm"},               // Q_A
        {result.flowAt02MPaGpm, "gpm"},
        {*options.requiredFlow / litresPerGallon, "gpm"},
        {result.waterUsed / litresPerGallon, "US gal"},
    };
    const std::string path = TempPath("languages") + ".pdf";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.csn ? " csn" : " nfpa"));
        LanguageScope scope(c.language);
        FlowTestReport report = MakeFlowTestReport(s, result, FlowUnitLitresPerMinute);
        report.csnForm = c.csn;
        report.witness = wxString::FromUTF8("P. Dvořák");
        report.calibrationDate = "2024-03-01";
        if (const char* dir = std::getenv("PULVANE_SCREENSHOT_DIR");
            dir && (std::string(c.language) == "en") != c.csn)
            SavePicture(report, std::string(dir) + "/flow-test-report-" + c.language +
                                    (c.csn ? "-csn" : "-nfpa") + ".png");
        wxString error;
        ASSERT_TRUE(WriteFlowTestReportPdf(report, path, error)) << error;
        if (!pdftools::kCanRead)
            GTEST_SKIP() << "poppler cannot run here";
        const std::string text = pdftools::Text(path);
        for (const std::string& piece : c.present)
            EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
        for (const std::string& piece : c.absent)
            EXPECT_EQ(text.find(piece), std::string::npos) << piece << "\n" << text;
        for (const auto& figure : nfpaFigures) {
            if (c.csn)
                break;
            wxString piece = wxString::Format("%.1f %s", figure.value, figure.unit);
            if (std::string(c.language) == "cs")
                piece.Replace(".", ",");
            EXPECT_NE(text.find(piece.utf8_string()), std::string::npos) << piece << "\n" << text;
        }
    }
    wxRemoveFile(path);
}

// The supply chart is drawn in the form's units, earlier tests and the demand with it: psi and
// gpm with the line at 20 psi on the NFPA form, MPa and l/s with the line at 0.2 MPa on the
// Czech one, whatever units the recording is in (bar and L/min here).
TEST(FlowTestReport, TheSupplyChartIsInTheFormsUnits) {
    LanguageScope english("en");
    const Storage s = Example();
    FlowTestOptions options;
    options.flowUnit = FlowUnitLitresPerMinute;
    options.targetResidual = 40; // psi
    const FlowTestResult result = AnalyseFlowTest(s, options);
    ASSERT_TRUE(result.Ok());
    const SupplyCurve earlier{70 / psiPerBar, 55 / psiPerBar, 1000 * litresPerGallon};
    const struct {
        bool csn;
        double pressure, flow; // one psi and one gpm in the form's units
        double line;           // the pressure of the line and its mark
        const char *flowAxis, *pressureAxis;
    } forms[] = {
        {false, 1, 1, 20, "Flow (gpm), Q^1.85 scale", "Pressure (psi)"},
        {true, 1 / psiPerBar / 10, litresPerGallon / 60, 0.2, "Flow (l/s), Q^1.85 scale",
         "Pressure (MPa)"},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.csn ? "csn" : "nfpa");
        FlowTestReport report = MakeFlowTestReport(s, result, FlowUnitLitresPerMinute);
        report.csnForm = f.csn;
        report.earlierCurves = {{earlier, "2020-05-01"}};
        report.demand = Demand{600 * litresPerGallon, 40 / psiPerBar, 0}; // 600 gpm at 40 psi
        const SupplyChart chart = ReportSupplyChart(report);
        EXPECT_NEAR(chart.curve.staticPressure, 65 * f.pressure, 1e-3 * f.pressure);
        EXPECT_NEAR(chart.curve.residualPressure, 50 * f.pressure, 1e-3 * f.pressure);
        EXPECT_NEAR(chart.curve.testFlow, 800 * f.flow, 1e-3 * f.flow);
        ASSERT_EQ(chart.earlier.size(), 1u);
        EXPECT_NEAR(chart.earlier[0].curve.staticPressure, 70 * f.pressure, 1e-9);
        EXPECT_NEAR(chart.earlier[0].curve.testFlow, 1000 * f.flow, 1e-9);
        EXPECT_DOUBLE_EQ(chart.twentyPsi, f.line);
        EXPECT_NEAR(chart.flowAt20,
                    (f.csn ? result.flowAt02MPaGpm : result.flowAt20PsiGpm) * f.flow, 1e-6);
        ASSERT_TRUE(chart.target.has_value());
        EXPECT_NEAR(*chart.target, 40 * f.pressure, 1e-9);
        EXPECT_NEAR(chart.flowAtTarget, result.availableFlowGpm * f.flow, 1e-6);
        ASSERT_TRUE(chart.demand.has_value());
        EXPECT_NEAR(chart.demand->totalFlow, 600 * f.flow, 1e-9);
        EXPECT_NEAR(chart.demand->requiredPressure, 40 * f.pressure, 1e-9);
        EXPECT_EQ(chart.texts.flowAxis, f.flowAxis);
        EXPECT_EQ(chart.texts.pressureAxis, f.pressureAxis);
    }
}

// The span times the page shows are the samples' own, to the tenth, as the window shows them.
TEST(FlowTestReport, SpanTimesAreTheSamplesToTheTenth) {
    LanguageScope english("en");
    Storage s = Example();
    FlowTestOptions o;
    o.flowUnit = FlowUnitLitresPerMinute;
    o.staticSpan = TimeSpan{0.5, 20.96}; // samples at 1 … 20 s
    const std::string path = TempPath("spans") + ".pdf";
    wxString error;
    ASSERT_TRUE(
        WriteFlowTestReportPdf(MakeFlowTestReport(s, AnalyseFlowTest(s, o), FlowUnitLitresPerMinute), path, error));
    if (!pdftools::kCanRead)
        GTEST_SKIP() << "poppler cannot run here";
    const std::string text = pdftools::Text(path);
    EXPECT_NE(text.find("Static span: 1.0 to 20.0 s; flowing span: 25.0 to 84.0 s"),
              std::string::npos)
        << text;
    wxRemoveFile(path);
}

TEST(FlowTestReport, AFailedWriteLeavesNoFile) {
    const std::string folder = TempPath("missing-folder");
    const std::string path = folder + "/report.pdf";
    const Storage s = Example();
    wxString error;
    EXPECT_FALSE(WriteFlowTestReportPdf(MakeFlowTestReport(s, AnalyseFlowTest(s), FlowUnitLitresPerMinute), path, error));
    EXPECT_EQ(error, "the folder " + folder + " does not exist");
    EXPECT_FALSE(wxFileExists(path));
}

// The reason names what is really wrong, looked at again on the disk: a folder that is there
// is never said to be missing.
TEST(FlowTestReport, SaveFailuresNameTheirCause) {
    const std::string dir = TempPath("causes");
    wxMkdir(dir);
    wxMkdir(dir + "/report.pdf");
    struct Case {
        int code;
        std::string path;
        std::string text;
    };
    const Case cases[] = {
        {ENOENT, dir + "/gone/report.pdf", "the folder " + dir + "/gone does not exist"},
        {ENOENT, dir + "/report2.pdf", "the file could not be made in the folder " + dir},
        {EACCES, dir + "/report2.pdf", "you may not write in the folder " + dir},
        {EISDIR, dir + "/report.pdf", "a folder of that name is there"},
        {SafeFile::kNotRegularFile, dir + "/fifo",
         "what stands under that name is no ordinary file"},
        {ENOSPC, dir + "/report2.pdf", "the disk is full"},
        {EROFS, dir + "/report2.pdf", "the disk is read-only"},
        {ENAMETOOLONG, dir + "/x.pdf", "the file name is too long"},
        {EXDEV, dir + "/report2.pdf", "system error " + std::to_string(EXDEV) + " ("},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SaveFailureText(c.code, c.path).StartsWith(wxString::FromUTF8(c.text)))
            << c.code << ": " << SaveFailureText(c.code, c.path);

    // Through the writer: a folder in the name's place, a disk that fills up.
    const Storage s = Example();
    const FlowTestReport report = MakeFlowTestReport(s, AnalyseFlowTest(s), FlowUnitLitresPerMinute);
    wxString error;
    EXPECT_FALSE(WriteFlowTestReportPdf(report, dir + "/report.pdf", error));
    EXPECT_EQ(error, "a folder of that name is there");
    SafeFile::SimulateFullDiskAfter(1000);
    EXPECT_FALSE(WriteFlowTestReportPdf(report, dir + "/full.pdf", error));
    SafeFile::SimulateFullDiskAfter(-1);
    EXPECT_EQ(error, "the disk is full");
    EXPECT_FALSE(wxFileExists(dir + "/full.pdf"));
    wxRmdir(dir + "/report.pdf");
    wxRmdir(dir);
}

// A recording without samples still gives a page (empty graph, no answer), never a crash.
TEST(FlowTestReport, EmptyRecordingRendersAPage) {
    Storage empty = RecordingOf({});
    int stride = 0;
    const std::vector<unsigned char> pixels =
        RenderFlowTestReport(MakeFlowTestReport(empty, AnalyseFlowTest(empty), FlowUnitLitresPerMinute), 60, 85, stride);
    EXPECT_EQ(pixels.size(), static_cast<size_t>(stride) * 85);
}
