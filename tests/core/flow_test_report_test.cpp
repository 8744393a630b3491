// The flow test report as a PDF file: one A4 page that holds the recording's texts, the
// figures, the class and the formula, or the reason why there is no answer; a failed write
// leaves nothing behind.
#include "AnalysisRecordings.h"
#include "PdfTools.h"
#include "TestFiles.h"
#include "analysis/FlowTestText.h"
#include "report/FlowTestReport.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <cmath>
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

std::string TempPath(const char* name) {
    return (wxFileName::GetTempDir() + "/pulvane-report-" + name).ToStdString();
}

struct ReportCase {
    const char* name;
    Storage recording;
    FlowTestOptions options;
    std::vector<std::string> expected; // pieces of the page's text
};

} // namespace

TEST(FlowTestReport, OneA4PageWithTheFiguresOrTheReason) {
    FlowTestOptions noPressureDrop;
    noPressureDrop.staticSpan = TimeSpan{30, 80}; // inside the flowing span
    const std::vector<ReportCase> cases = {
        {"class-a",
         Example(),
         {},
         {"Zkouška hydrantu", "Hydrant 12", "Nádražní", "H-12", "DN 80", "4711",
          // P_S, P_R and P_D in bar; Q_T and Q_A in L/min and US gal/min
          "4.48 Bar", "3.45 Bar", "1.38 Bar", "3028.3 L/min (800.0 US gal/min)",
          "(1447.9 US gal/min)", "A", "zelená", "Q_A = Q_T", "Podpis"}},
        {"class-aa", Example(1000), {}, {"(1809.9 US gal/min)", "AA", "světle modrá"}},
        {"no-answer",
         Example(),
         noPressureDrop,
         {"Bez výsledku",
          std::string(FlowTestProblemText(FlowTestProblem::NoPressureDrop).utf8_str())}},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempPath(c.name) + ".pdf";
        FlowTestOptions options = c.options;
        options.flowUnit = 0;
        const FlowTestResult r = AnalyseFlowTest(c.recording, options);
        std::string error;
        ASSERT_TRUE(WriteFlowTestReportPdf(MakeFlowTestReport(c.recording, r, 0), path, error))
            << error;

#ifdef _WIN32
        // poppler is a Linux program: scripts/windows.sh reads a report made on Windows with it.
        EXPECT_EQ(ReadAll(path).rfind("%PDF-", 0), 0u);
#else
        const std::string info = pdftools::Info(path);
        EXPECT_EQ(pdftools::InfoField(info, "Pages"), "1") << info;
        EXPECT_EQ(pdftools::InfoField(info, "Page size"), "595.276 x 841.89 pts (A4)");
        const std::string text = pdftools::Text(path);
        for (const std::string& piece : c.expected)
            EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
#endif
        wxRemoveFile(path);
    }
}

TEST(FlowTestReport, AFailedWriteLeavesNoFile) {
    const std::string path = TempPath("missing-folder") + "/report.pdf";
    const Storage s = Example();
    std::string error;
    EXPECT_FALSE(WriteFlowTestReportPdf(MakeFlowTestReport(s, AnalyseFlowTest(s), 0), path, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(wxFileExists(path));
}

// A recording without samples still gives a page (empty graph, no answer), never a crash.
TEST(FlowTestReport, EmptyRecordingRendersAPage) {
    Storage empty = RecordingOf({});
    int stride = 0;
    const std::vector<unsigned char> pixels =
        RenderFlowTestReport(MakeFlowTestReport(empty, AnalyseFlowTest(empty), 0), 60, 85, stride);
    EXPECT_EQ(pixels.size(), static_cast<size_t>(stride) * 85);
}
