// Numbers as the window shows them in each language, and the flow test report that follows
// the window's language while files keep their points.
#include "AnalysisRecordings.h"
#include "PdfTools.h"
#include "TestFiles.h"
#include "i18n/Language.h"
#include "i18n/NumberText.h"
#include "recordings/CsvExport.h"
#include "report/FlowTestReport.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <string>
#include <vector>

namespace {

// Installs a language (the catalogue lookup needs wxWidgets' base started, as pulvane-cli has
// it) and puts the previous one back for the tests that run after.
struct LanguageScope {
    explicit LanguageScope(const std::string& language) : before(CurrentLanguage()) {
        UseLanguage(language);
    }
    ~LanguageScope() { UseLanguage(before); }
    wxInitializer wx;
    std::string before;
};

struct NumberCase {
    double value;
    int decimals;
    const char* czech;
    const char* english;
};

struct TextCase {
    const char* text;
    const char* czech;
};

} // namespace

TEST(ShownNumbers, DecimalCommaInCzechPointElsewhere) {
    const NumberCase numbers[] = {
        {1.5, 1, "1,5", "1.5"},
        {-0.25, 2, "-0,25", "-0.25"},
        {3101.93, 2, "3101,93", "3101.93"},
        {606.04, 1, "606,0", "606.0"},
        {12, 0, "12", "12"},
        {0.2, 4, "0,2000", "0.2000"},
    };
    // Only the decimal point between two digits changes: a full stop, an abbreviation and a
    // point without digits on both sides stay.
    const TextCase texts[] = {
        {"1.5 s", "1,5 s"},
        {"Q = Q_T x (a / b)^0.54", "Q = Q_T x (a / b)^0,54"},
        {"0.0 - 12.25 bar", "0,0 - 12,25 bar"},
        {"Hotovo.", "Hotovo."},
        {"m3/h. 5", "m3/h. 5"},
        {".5 and 5.", ".5 and 5."},
        {"", ""},
    };
    // "" is the program's own texts (C locale, a language without a catalogue).
    for (const std::string language : {"cs", "en", ""}) {
        SCOPED_TRACE("language \"" + language + "\"");
        LanguageScope scope(language);
        const bool czech = language == "cs";
        EXPECT_EQ(ShownDecimalSeparator(), czech ? wxChar(',') : wxChar('.'));
        for (const NumberCase& c : numbers)
            EXPECT_EQ(ShownNumber(c.value, c.decimals).ToStdString(),
                      czech ? c.czech : c.english)
                << c.value;
        for (const TextCase& c : texts)
            EXPECT_EQ(ShownDecimals(c.text).ToStdString(), czech ? c.czech : c.text) << c.text;
    }
}

// The report a Czech user saves writes decimal commas like the dialog; an English one points.
// The CSV written meanwhile keeps its points whatever the language.
TEST(ShownNumbers, ReportFollowsTheLanguageAndCsvKeepsItsPoints) {
    std::vector<SampleRow> rows;
    for (int i = 1; i <= 40; ++i)
        rows.push_back({static_cast<float>(i), i <= 20 ? 0.0f : 3000.5f, i <= 20 ? 4.5f : 3.25f,
                        0});
    const Storage s = RecordingOf(rows, 1000, 0, 98);
    FlowTestOptions o;
    o.flowUnit = FlowUnitLitresPerMinute;
    o.staticSpan = TimeSpan{0.5, 20.4};
    o.flowSpan = TimeSpan{21.5, 40.5};
    const std::string path = MakeTempDir("pulvane-number-text") + "/report.pdf";
    struct Case {
        const char* language;
        std::vector<std::string> present, absent;
    };
    const Case cases[] = {
        {"cs", {"1,0 až 20,0 s", "22,0 až 40,0 s", "^0,54"}, {"1.0 až", "^0.54"}},
        {"en", {"1.0 to 20.0 s", "22.0 to 40.0 s", "^0.54"}, {"1,0 to", "^0,54", "až"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        LanguageScope scope(c.language);
        wxString error;
        ASSERT_TRUE(WriteFlowTestReportPdf(MakeFlowTestReport(s, AnalyseFlowTest(s, o), FlowUnitLitresPerMinute), path,
                                           error))
            << error;
        const std::string text = pdftools::kCanRead ? pdftools::Text(path) : "";
        for (const std::string& piece : c.present)
            EXPECT_TRUE(!pdftools::kCanRead || text.find(piece) != std::string::npos)
                << piece << "\n" << text;
        for (const std::string& piece : c.absent)
            EXPECT_EQ(text.find(piece), std::string::npos) << piece;
        const std::string csv = FormatCsv("x.csv", s, FlowUnitLitresPerMinute);
        EXPECT_NE(csv.find("3000.50"), std::string::npos);
        EXPECT_EQ(csv.find("3000,50"), std::string::npos);
        // The header's unit words are the file format's, not the window's ("bar" in Czech).
        EXPECT_NE(csv.find("Cas (s),Prutok (L/min),Objem (L),Tlak (Bar)\n"), std::string::npos)
            << csv;
        wxRemoveFile(path);
    }
}
