// The hydrant register on both databases, with the same cases: each test runs once on an
// SQLite file and once on a database of a throwaway PostgreSQL server.
#include "PdfTools.h"
#include "PostgresServer.h"
#include "RegisterRecordings.h"
#include "TestFiles.h"
#include "analysis/FlowTest.h"
#include "recordings/WorkspaceFile.h"
#include "register/ConnectionText.h"
#include "register/FiledTestReport.h"
#include "register/PostgresClient.h"
#include "register/Register.h"
#include "register/RegisterExport.h"
#include "register/SamplesHash.h"
#include "register/Schema.h"
#include "register/UserName.h"
#include "units/Units.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <functional>
#include <regex>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Stands in for the clock both when filing and when listing, so filing stamps, due dates and the
// refusal of future tests give the same result on whatever day the tests run.
const wxDateTime kNow(1, wxDateTime::Jul, 2024, 12, 0, 0);

class RegisterTest : public ::testing::TestWithParam<SqlDialect> {
protected:
    void SetUp() override {
        dir = MakeTempDir("pulvane-register");
        if (GetParam() == SqlDialect::SQLite) {
            // The fixture does not make the data folder itself, so opening a register for the
            // first time also has to cope with a folder that is not there yet.
            location = dir + "/data/hydrants.sqlite";
        } else {
            pgtest::Server& server = pgtest::Server::Get();
            // A skip in SetUp keeps the test body from running, so a machine without a PostgreSQL
            // server reports these tests as skipped and not as failed. TearDown still runs, with
            // reg empty.
            if (!server.Running())
                GTEST_SKIP() << server.Why();
            location = server.NewDatabase("register");
            ASSERT_FALSE(location.empty());
        }
    }
    void TearDown() override {
        // The register is closed before its folder goes, since an open database file can keep the
        // folder from being removed. The error code overload keeps a failed removal from throwing
        // out of the teardown.
        reg.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The new register is opened before the assignment drops the old one, so for a moment both
    // exist. Tests that need the first closed beforehand call reg.reset() themselves.
    HydrantRegister& Open() {
        std::string error;
        reg = HydrantRegister::Open(location, error);
        EXPECT_TRUE(reg) << error;
        return *reg;
    }

    // Files a test of this recording under identifier; the error text when refused.
    std::string File(const std::string& identifier, const Storage& recording,
                     const std::string& notes = "", std::optional<double> lat = {},
                     std::optional<double> lon = {}) {
        FilingRequest request;
        request.hydrant.identifier = identifier;
        request.hydrant.latitude = lat;
        request.hydrant.longitude = lon;
        // Only a pointer is stored, so the recording has to outlive the FileTest call. Here it is
        // the caller's object, which does.
        request.recording = &recording;
        request.technician = "J. Novák";
        request.notes = notes;
        request.now = kNow;
        std::string error;
        // Success gives an empty text whatever error holds, so callers compare with "" and see the
        // reason in the failure output.
        return reg->FileTest(request, error) ? std::string() : error;
    }

    // The PostgreSQL database of this case.
    std::string CurrentDatabase() {
        std::vector<SqlRow> rows;
        std::string error;
        EXPECT_TRUE(reg->Connection().Execute("SELECT current_database()", {}, &rows, error));
        return rows.empty() ? "" : rows[0][0].AsText();
    }

    // Returns -1 when the query gives no row, so a failed count cannot pass for an empty table.
    int64_t CountTests() {
        std::vector<SqlRow> rows;
        std::string error;
        EXPECT_TRUE(reg->Connection().Execute("SELECT COUNT(*) FROM tests", {}, &rows, error));
        return rows.empty() ? -1 : rows[0][0].AsInteger();
    }

    // The day is passed in and defaults to kNow, with an interval of 12 months, so a listing never
    // depends on the date of the machine.
    std::vector<HydrantStatus> List(HydrantFilter filter, int months = 12,
                                    wxDateTime today = kNow) {
        std::vector<HydrantStatus> rows;
        std::string error;
        EXPECT_TRUE(reg->ListHydrants({filter, today, months}, rows, error)) << error;
        return rows;
    }

    std::string dir;
    std::string location;
    std::unique_ptr<HydrantRegister> reg;
};

TEST_P(RegisterTest, CreatedOnFirstUseAndOpensAgain) {
    Open();
    EXPECT_EQ(reg->SchemaVersion(), kRegisterSchemaVersion);
    ASSERT_EQ(File("H-1", HydrantRecording()), "");
    // Closing first makes the second Open read what was really stored, not what the first register
    // may still hold in memory.
    reg.reset();
    Open();
    EXPECT_EQ(List(HydrantFilter::All).size(), 1u);
}

TEST_P(RegisterTest, FiledTestKeepsFiguresAndSamples) {
    Open();
    const Storage recording = HydrantRecording(70, 50, 3000);
    FlowTestOptions at20;
    // The expected figures come from a direct analysis with the default options. The filing below
    // asks for another target pressure as well, and must still keep the figures at 20 psi equal to
    // these.
    const FlowTestResult expected = AnalyseFlowTest(recording, at20);
    ASSERT_TRUE(expected.Ok());

    FilingRequest request;
    request.hydrant.identifier = "PRG-0042";
    request.hydrant.label = "Na Příkopě 12";
    request.hydrant.latitude = 50.0865;
    request.hydrant.longitude = 14.4237;
    request.recording = &recording;
    request.technician = "J. Novák";
    // 2 bar is 2 × 14.5038 = 29.0075 psi. The recording is in psi, so the target has to be stored
    // converted, as the check further down expects.
    request.analysis.targetResidual = 2.0;
    request.analysis.targetResidualUnit = PressureScale::Bar;
    request.now = kNow;
    std::string error;
    const std::optional<FiledTest> filed = reg->FileTest(request, error);
    ASSERT_TRUE(filed) << error;

    std::optional<Hydrant> h = reg->FindHydrant("PRG-0042", error);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->label, "Na Příkopě 12");
    EXPECT_DOUBLE_EQ(*h->latitude, 50.0865);

    std::vector<FiledTest> history;
    ASSERT_TRUE(reg->History(h->id, history, error)) << error;
    ASSERT_EQ(history.size(), 1u);
    const FiledTest& t = history[0];
    // The recording's date is written day first, 3/06/2024. It is stored year first, a form in
    // which sorting as text is also sorting by date.
    EXPECT_EQ(t.testedAt, "2024-06-03 10:20:40");
    EXPECT_EQ(t.technician, "J. Novák");
    EXPECT_DOUBLE_EQ(t.staticPressure, expected.staticPressure);
    EXPECT_DOUBLE_EQ(t.residualPressure, expected.residualPressure);
    EXPECT_DOUBLE_EQ(t.testFlow, expected.testFlow);
    EXPECT_DOUBLE_EQ(t.availableFlow20, expected.availableFlow);
    EXPECT_DOUBLE_EQ(t.availableFlow20Gpm, expected.availableFlowGpm);
    EXPECT_NEAR(t.targetResidual, 29.0075, 1e-3); // 2 bar in psi
    // A higher residual pressure leaves less drop to drive the flow. At 20 psi the drop is 70 - 20
    // = 50, at the target 70 - 29.0075 = 40.99, so about 4420 l/min against about 4920.
    EXPECT_LT(t.availableFlowTarget, t.availableFlow20);
    EXPECT_EQ(t.hydrantClass, "A"); // 3000 L/min × 2.5^0.54: about 1300 US gal/min
    EXPECT_EQ(t.filedAt, "2024-07-01 12:00:00");

    // The samples come back as they went in, so the test can be analysed again.
    Storage back("", 0, 1, false, 0, 0);
    ASSERT_TRUE(reg->LoadRecording(t.id, back, error)) << error;
    // The samples are compared exactly, without a tolerance, so a store that rounded them on the
    // way, for example through a short decimal text, would fail here.
    EXPECT_EQ(back.time, recording.time);
    EXPECT_EQ(back.flow, recording.flow);
    EXPECT_EQ(back.pressure, recording.pressure);
    EXPECT_DOUBLE_EQ(AnalyseFlowTest(back, at20).availableFlow, expected.availableFlow);

    std::vector<std::string> report;
    EXPECT_TRUE(reg->Check(report, error)) << error;
}

// What an engineer signs with a test: the outlets' flows, the flow required at 0.2 MPa, the
// report's form, the witness and the calibration date; a test of the recording's own flow has
// no outlets list.
TEST_P(RegisterTest, FiledTestKeepsItsOutletsRequiredFlowAndSignatures) {
    Open();
    const Storage recording = HydrantRecording(70, 50, 3000);
    FlowOutlet pitot;
    pitot.pitotPressure = 25;
    pitot.diameter = 2.5;
    FilingRequest request;
    request.hydrant.identifier = "CSN-1";
    request.recording = &recording;
    request.technician = "J. Novák";
    request.witness = "P. Svoboda";
    request.calibrationDate = "2024-01-15";
    request.csnForm = true;
    request.analysis.outlets = {pitot, pitot};
    request.analysis.requiredFlow = 1000;
    request.now = kNow;
    std::string error;
    ASSERT_TRUE(reg->FileTest(request, error)) << error;
    ASSERT_EQ(File("NFPA-1", recording), "");

    std::vector<FiledTest> tests;
    ASSERT_TRUE(reg->AllTests(tests, error)) << error;
    ASSERT_EQ(tests.size(), 2u);
    const FiledTest& csn = tests[0].witness.empty() ? tests[1] : tests[0];
    const FiledTest& nfpa = tests[0].witness.empty() ? tests[0] : tests[1];
    const nlohmann::json outlets = nlohmann::json::parse(csn.outlets);
    ASSERT_EQ(outlets.size(), 2u);
    EXPECT_NEAR(outlets[0].get<double>() + outlets[1].get<double>(), csn.testFlow, 1e-6);
    EXPECT_EQ(csn.requiredFlow, std::optional<double>(1000));
    EXPECT_EQ(csn.form, "csn");
    EXPECT_EQ(csn.witness, "P. Svoboda");
    EXPECT_EQ(csn.calibrationDate, "2024-01-15");
    EXPECT_EQ(nfpa.outlets, "");
    EXPECT_FALSE(nfpa.requiredFlow);
    EXPECT_EQ(nfpa.form, "nfpa");

    // Worked out again from its stored samples and the outlets' flows kept with it, each test
    // is what was filed: pitot flows are not taken for the recording's own.
    std::vector<std::string> unsound;
    ASSERT_TRUE(reg->VerifyTests(
        "",
        [&](const TestVerification& v) {
            if (!v.Sound())
                unsound.push_back(v.hydrant);
        },
        error))
        << error;
    EXPECT_TRUE(unsound.empty()) << unsound[0];
}

TEST_P(RegisterTest, HistoryInDateOrderAndLaterDetailsReplaceEarlier) {
    Open();
    // The tests are filed in the order 2023, 2021, 2024, so a history that merely kept the filing
    // order would fail. Only the last filing brings coordinates, which must reach the hydrant the
    // first one created.
    ASSERT_EQ(File("H-7", HydrantRecording(70, 55, 2500, "10/05/2023 09:00:00")), "");
    ASSERT_EQ(File("H-7", HydrantRecording(70, 50, 2800, "1/04/2021 09:00:00")), "");
    ASSERT_EQ(File("H-7", HydrantRecording(70, 45, 2900, "2/02/2024 09:00:00"), "", 49.2, 16.6),
              "");
    std::string error;
    const std::optional<Hydrant> h = reg->FindHydrant("H-7", error);
    ASSERT_TRUE(h && h->latitude);
    EXPECT_DOUBLE_EQ(*h->longitude, 16.6);
    std::vector<FiledTest> history;
    ASSERT_TRUE(reg->History(h->id, history, error));
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].testedAt, "2021-04-01 09:00:00");
    EXPECT_EQ(history[2].testedAt, "2024-02-02 09:00:00");

    const std::vector<HydrantStatus> all = List(HydrantFilter::All);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].testCount, 3);
    ASSERT_TRUE(all[0].lastTest);
    EXPECT_EQ(all[0].lastTest->testedAt, "2024-02-02 09:00:00");
    // Counted from the latest test by its own date: 2 February 2024 plus 12 months.
    EXPECT_EQ(all[0].dueDate, "2025-02-02");
}

TEST_P(RegisterTest, DueAndNeverTestedFilters) {
    Open();
    // The first three dates lie around the limit. With 12 months and a today of 1 July 2024 they
    // fall due on 30 June, 1 July and 2 July, so the day itself counts as due and the day after
    // does not.
    ASSERT_EQ(File("A-due", HydrantRecording(70, 50, 3000, "30/06/2023 08:00:00")), "");
    ASSERT_EQ(File("B-due-today", HydrantRecording(70, 50, 3000, "1/07/2023 08:00:00")), "");
    ASSERT_EQ(File("C-not-due", HydrantRecording(70, 50, 3000, "2/07/2023 08:00:00")), "");
    ASSERT_EQ(File("D-recent", HydrantRecording(70, 50, 3000, "31/01/2024 08:00:00")), "");
    // Added without a test, this hydrant has no date to count from. It must show under All and
    // NeverTested but not under Due.
    Hydrant never;
    never.identifier = "E-never";
    std::string error;
    ASSERT_TRUE(reg->AddHydrant(never, error)) << error;

    auto ids = [](const std::vector<HydrantStatus>& rows) {
        std::vector<std::string> out;
        for (const HydrantStatus& r : rows)
            out.push_back(r.hydrant.identifier);
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(ids(List(HydrantFilter::All)),
              (V{"A-due", "B-due-today", "C-not-due", "D-recent", "E-never"}));
    EXPECT_EQ(ids(List(HydrantFilter::Due)), (V{"A-due", "B-due-today"}));
    EXPECT_EQ(ids(List(HydrantFilter::NeverTested)), (V{"E-never"}));
    // Five months after 31 January is the end of June: due by 1 July with a shorter interval.
    EXPECT_EQ(ids(List(HydrantFilter::Due, 5)),
              (V{"A-due", "B-due-today", "C-not-due", "D-recent"}));
}

TEST_P(RegisterTest, ExportsGeoJsonCsvAndXlsx) {
    Open();
    ASSERT_EQ(File("G-1, \"north\"", HydrantRecording(), "", 50.1, 14.4), "");
    // No coordinates: not on the map. Its test's notes go into the workbook's tests sheet.
    ASSERT_EQ(File("G-2", HydrantRecording(), "valve stiff"), "");
    const std::vector<HydrantStatus> rows = List(HydrantFilter::All);
    const RegisterExportResult geo = ExportGeoJson(rows, dir + "/h.geojson");
    ASSERT_TRUE(geo.ok) << geo.error;
    EXPECT_EQ(geo.written, 1u);
    EXPECT_EQ(geo.skipped, 1u);
    const nlohmann::json geojson = nlohmann::json::parse(ReadAll(dir + "/h.geojson"));
    ASSERT_EQ(geojson["features"].size(), 1u);
    const nlohmann::json& point = geojson["features"][0];
    EXPECT_EQ(point["geometry"]["coordinates"], nlohmann::json::parse("[14.4, 50.1]"));
    EXPECT_EQ(point["properties"]["identifier"], "G-1, \"north\"");
    EXPECT_EQ(point["properties"]["class"], "A");
    EXPECT_EQ(point["properties"]["due"], "2025-06-03");

    ASSERT_TRUE(ExportHydrantCsv(rows, dir + "/h.csv").ok);
    const std::string csv = ReadAll(dir + "/h.csv");
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "identifier,label,address,latitude,longitude,tests,last test,technician,"
              "static pressure,residual pressure,pressure unit,test flow,"
              "available flow at 20 psi,flow unit,available flow at 20 psi (US gal/min),class,"
              "due,change at 20 psi (%),fall,notes");
    EXPECT_NE(csv.find("\n\"G-1, \"\"north\"\"\",,,50.1,14.4,1,2024-06-03 10:20:40,"),
              std::string::npos)
        << csv;

    if (XlsxExportAvailable()) {
        std::vector<FiledTest> tests;
        std::string error;
        ASSERT_TRUE(reg->AllTests(tests, error));
        ASSERT_EQ(tests.size(), 2u);
        EXPECT_EQ(tests[1].notes, "valve stiff");
        const RegisterExportResult x = ExportRegisterXlsx(rows, tests, dir + "/h.xlsx");
        ASSERT_TRUE(x.ok) << x.error;
        EXPECT_EQ(ReadAll(dir + "/h.xlsx").substr(0, 2), "PK");
        if (pdftools::kCanRead) {
            WriteAll(dir + "/read.py", R"(import json, sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1])["Tests"]
print(json.dumps([[c.value for c in row][-1] for row in sheet.iter_rows()]))
)");
            EXPECT_EQ(nlohmann::json::parse(
                          pdftools::Run("/usr/bin/python3 " + dir + "/read.py " + dir + "/h.xlsx"),
                          nullptr, false),
                      nlohmann::json::parse(R"(["notes", null, "valve stiff"])"));
        }
    }
}

// The report of a filed test names its hydrant and lists the tests before it (not those
// after), in the report's own units, with their supply curves on the chart.
TEST_P(RegisterTest, ReportOfAFiledTestNamesTheHydrantAndItsEarlierTests) {
    Open();
    // The first test was taken by a logger showing bar.
    Storage inBar = HydrantRecording(70, 50, 3000, "3/06/2022 10:20:40");
    for (float& p : inBar.pressure)
        p = static_cast<float>(p / 14.503773773);
    inBar.pressureUnit = PressureUnitBar;
    ASSERT_EQ(File("H-R", inBar), "");
    ASSERT_EQ(File("H-R", HydrantRecording(68, 45, 2900, "5/06/2023 09:00:00")), "");
    ASSERT_EQ(File("H-R", HydrantRecording(65, 40, 2800, "4/06/2024 09:30:00")), "");
    std::string error;
    std::optional<Hydrant> h = reg->FindHydrant("H-R", error);
    ASSERT_TRUE(h);
    h->label = "U školy";
    h->address = "Hlavní 5, Brno";
    ChangeNote note;
    note.reason = "the label was missing";
    ASSERT_TRUE(reg->CorrectHydrant(*h, note, error)) << error;
    std::vector<FiledTest> history;
    ASSERT_TRUE(reg->History(h->id, history, error));
    ASSERT_EQ(history.size(), 3u);

    const std::optional<FlowTestReport> middle = FiledTestReport(*reg, history[1].id, error);
    ASSERT_TRUE(middle) << error;
    EXPECT_DOUBLE_EQ(middle->result.flowAt20Psi, history[1].availableFlow20);
    ASSERT_TRUE(middle->hydrant);
    EXPECT_EQ(middle->hydrant->identifier, "H-R");
    EXPECT_EQ(middle->hydrant->label, wxString::FromUTF8("U školy"));
    EXPECT_EQ(middle->hydrant->address, wxString::FromUTF8("Hlavní 5, Brno"));
    ASSERT_EQ(middle->hydrant->previous.size(), 1u);
    const ReportHydrant::Result& first = middle->hydrant->previous[0];
    EXPECT_EQ(first.date, "2022-06-03");
    EXPECT_NEAR(first.staticPressure, 70, 1e-3); // bar brought to this report's psi
    EXPECT_NEAR(first.residualPressure, 50, 1e-3);
    EXPECT_NEAR(first.flowAt20Psi, history[0].availableFlow20, 1e-6 * first.flowAt20Psi);
    EXPECT_EQ(first.hydrantClass, wxString::FromUTF8(history[0].hydrantClass));
    ASSERT_EQ(middle->earlierCurves.size(), 1u);
    EXPECT_EQ(middle->earlierCurves[0].label, "2022-06-03");
    EXPECT_NEAR(middle->earlierCurves[0].curve.testFlow, 3000, 1e-6);

    const std::optional<FlowTestReport> last = FiledTestReport(*reg, history[2].id, error);
    ASSERT_TRUE(last) << error;
    ASSERT_EQ(last->hydrant->previous.size(), 2u);
    EXPECT_EQ(last->earlierCurves.size(), 2u);
    const std::string pdf = dir + "/report.pdf";
    wxString why;
    ASSERT_TRUE(WriteFlowTestReportPdf(*last, pdf, why)) << why;
    const std::string text = pdftools::kCanRead ? pdftools::Text(pdf) : "";
    for (const char* shown : {"H-R — U školy", "Hlavní 5, Brno", "Earlier tests of the hydrant",
                              "2022-06-03", "2023-06-05", "70.0 psi", "45.0 psi"})
        EXPECT_TRUE(!pdftools::kCanRead || text.find(shown) != std::string::npos)
            << shown << "\n" << text;

    const std::optional<FlowTestReport> firstReport = FiledTestReport(*reg, history[0].id, error);
    ASSERT_TRUE(firstReport) << error;
    EXPECT_TRUE(firstReport->hydrant->previous.empty());
    EXPECT_TRUE(firstReport->earlierCurves.empty());
    EXPECT_FALSE(FiledTestReport(*reg, history[2].id + 100, error));
    EXPECT_NE(error.find("no test"), std::string::npos) << error;
}

// A hydrant tested for decades: the page lists the latest tests that fit and says how many
// older ones it leaves out; the chart draws the latest few curves.
TEST_P(RegisterTest, ReportOfALongHistoryShowsTheLatestTests) {
    Open();
    constexpr int kYears = 24;
    for (int y = 0; y <= kYears; ++y)
        ASSERT_EQ(File("OLD", HydrantRecording(70, 50 - y % 7, 3000,
                                               "1/05/" + std::to_string(2000 + y) + " 08:00:00")),
                  "");
    std::string error;
    const std::optional<Hydrant> h = reg->FindHydrant("OLD", error);
    std::vector<FiledTest> history;
    ASSERT_TRUE(h && reg->History(h->id, history, error));
    const std::optional<FlowTestReport> report = FiledTestReport(*reg, history.back().id, error);
    ASSERT_TRUE(report) << error;
    EXPECT_EQ(report->hydrant->previous.size(), static_cast<size_t>(kYears));
    ASSERT_EQ(report->earlierCurves.size(), kReportEarlierCurves);
    EXPECT_EQ(report->earlierCurves.back().label, "2023-05-01");
    const std::string pdf = dir + "/long.pdf";
    wxString why;
    ASSERT_TRUE(WriteFlowTestReportPdf(*report, pdf, why)) << why;
    if (!pdftools::kCanRead)
        GTEST_SKIP() << "poppler cannot run here";
    EXPECT_EQ(pdftools::InfoField(pdftools::Info(pdf), "Pages"), "1");
    const std::string text = pdftools::Text(pdf);
    EXPECT_NE(text.find("2023-05-01"), std::string::npos) << text;
    EXPECT_EQ(text.find("2000-05-01"), std::string::npos) << text;
    EXPECT_NE(text.find("earlier tests (the whole history"), std::string::npos) << text;
    EXPECT_NE(text.find("Signature"), std::string::npos) << "the signature line stays";
}

TEST_P(RegisterTest, FirstSchemaIsMigratedWithItsData) {
    {
        std::string error;
        std::unique_ptr<SqlConnection> db = GetParam() == SqlDialect::SQLite
                                                ? OpenSqlite(location, error)
                                                : OpenPostgres(location, error);
        ASSERT_TRUE(db) << error;
        for (const std::string& s : SchemaStatements(1, GetParam()))
            ASSERT_TRUE(db->Execute(s, {}, nullptr, error)) << error;
        ASSERT_TRUE(db->Execute("INSERT INTO hydrants (identifier, label) VALUES (?, ?)",
                                {"OLD-1", "from the first release"}, nullptr, error));
    }
    Open();
    EXPECT_EQ(reg->SchemaVersion(), 5);
    std::string error;
    const std::optional<Hydrant> old = reg->FindHydrant("OLD-1", error);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->label, "from the first release");
    ASSERT_EQ(File("OLD-1", HydrantRecording()), "");
    std::vector<FiledTest> history;
    ASSERT_TRUE(reg->History(old->id, history, error));
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].filedAt, "2024-07-01 12:00:00");
}

// A register of the fourth schema keeps its tests, which have no flowing time or water used;
// a test filed after the migration has them (3000 L/min for 19 s).
TEST_P(RegisterTest, FourthSchemaIsMigratedWithItsTests) {
    {
        std::string error;
        std::unique_ptr<SqlConnection> db = GetParam() == SqlDialect::SQLite
                                                ? OpenSqlite(location, error)
                                                : OpenPostgres(location, error);
        ASSERT_TRUE(db) << error;
        for (int v = 1; v <= 4; ++v)
            for (const std::string& s : SchemaStatements(v, GetParam()))
                ASSERT_TRUE(db->Execute(s, {}, nullptr, error)) << error;
        ASSERT_TRUE(
            db->Execute("INSERT INTO hydrants (identifier) VALUES ('OLD-4')", {}, nullptr, error));
        ASSERT_TRUE(db->Execute(
            "INSERT INTO tests (hydrant_id, tested_at, pressure_unit, flow_unit, metric, "
            "static_pressure, residual_pressure, test_flow, available_flow_20, "
            "available_flow_20_gpm, target_residual, available_flow_target, hydrant_class, "
            "witness) SELECT id, '2023-06-03 10:20:40', 112, 0, 1, 70, 50, 3000, 4200, 1110, 20, "
            "4200, 'A', 'P. Dvořák' FROM hydrants",
            {}, nullptr, error))
            << error;
    }
    Open();
    EXPECT_EQ(reg->SchemaVersion(), 5);
    ASSERT_EQ(File("OLD-4", HydrantRecording()), "");
    std::string error;
    const std::optional<Hydrant> old = reg->FindHydrant("OLD-4", error);
    ASSERT_TRUE(old) << error;
    std::vector<FiledTest> history;
    ASSERT_TRUE(reg->History(old->id, history, error)) << error;
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].witness, "P. Dvořák");
    EXPECT_FALSE(history[0].flowingSeconds);
    EXPECT_FALSE(history[0].waterUsed);
    ASSERT_TRUE(history[1].flowingSeconds && history[1].waterUsed);
    EXPECT_DOUBLE_EQ(*history[1].flowingSeconds, 19);
    EXPECT_NEAR(*history[1].waterUsed, 3000 * 19 / 60.0, 1e-6);
}

TEST_P(RegisterTest, NewerSchemaIsRefusedAndLeftAlone) {
    Open();
    std::string error;
    // Only the stored version number is changed. The tables still fit this program, so the refusal
    // can come from nothing but the number.
    ASSERT_TRUE(reg->Connection().Execute(
        "UPDATE register_meta SET value = '9' WHERE name = 'schema_version'", {}, nullptr, error));
    reg.reset();
    EXPECT_FALSE(HydrantRegister::Open(location, error));
    EXPECT_NE(error.find("newer version of the program (schema 9"), std::string::npos) << error;
}

TEST_P(RegisterTest, ConcurrentFilersLoseNothing) {
    Open();
    constexpr int kFilers = 4, kEach = 5;
    // Each filing of its own recording: one filed twice under a hydrant would be refused.
    std::vector<Storage> recordings;
    for (int k = 0; k < kFilers * kEach; ++k)
        recordings.push_back(
            HydrantRecording(70, 50, 3000, "3/06/2024 10:" + std::to_string(10 + k) + ":00"));
    std::vector<std::thread> filers;
    std::vector<std::string> errors(kFilers);
    for (int f = 0; f < kFilers; ++f) {
        filers.emplace_back([&, f] {
            std::string error;
            auto mine = HydrantRegister::Open(location, error);
            for (int i = 0; i < kEach && mine; ++i) {
                FilingRequest request;
                // All create the same new hydrant at once, and one of their own.
                request.hydrant.identifier = i % 2 ? "SHARED" : "OWN-" + std::to_string(f);
                request.recording = &recordings[static_cast<size_t>(f * kEach + i)];
                request.now = kNow;
                if (!mine->FileTest(request, error))
                    break;
            }
            errors[f] = mine ? error : "open: " + error;
        });
    }
    for (std::thread& t : filers)
        t.join();
    for (const std::string& e : errors)
        EXPECT_EQ(e, "");
    EXPECT_EQ(CountTests(), kFilers * kEach);
    const std::vector<HydrantStatus> rows = List(HydrantFilter::All);
    ASSERT_EQ(rows.size(), static_cast<size_t>(kFilers + 1));
    int counted = 0;
    for (const HydrantStatus& r : rows)
        counted += r.testCount;
    EXPECT_EQ(counted, kFilers * kEach);
    std::vector<std::string> report;
    std::string error;
    EXPECT_TRUE(reg->Check(report, error)) << error;
}

// Texts stored exactly as given, never read as SQL.
TEST_P(RegisterTest, QuotesAndSemicolonsAreStoredAsGiven) {
    Open();
    // Besides quotes and statement ends, the last text holds ?, $1 and %s, which would be changed
    // if a text were ever pasted into a statement with placeholders or used as a format.
    const std::string nasty[] = {"O'Brien's hydrant", "x\"; DROP TABLE tests; --",
                                 "'); DELETE FROM hydrants; --", "Ulice \\ 5 ? $1 %s"};
    for (const std::string& text : nasty) {
        ASSERT_EQ(File(text, HydrantRecording(), text), "") << text;
        std::string error;
        const std::optional<Hydrant> h = reg->FindHydrant(text, error);
        ASSERT_TRUE(h) << text;
        std::vector<FiledTest> history;
        ASSERT_TRUE(reg->History(h->id, history, error));
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(history[0].notes, text);
    }
    // One test for each text. A DELETE or DROP that had been run would lower the count or make the
    // query fail.
    EXPECT_EQ(CountTests(), 4);
}

// Each refusal names the reason and changes nothing.
TEST_P(RegisterTest, BadInputIsRefusedWithAMessage) {
    Open();
    // One accepted test is stored first, so the final count also shows that a refusal does not
    // harm what was there.
    ASSERT_EQ(File("KEEP", HydrantRecording()), "");
    const std::string tenMegabytes(10 * 1024 * 1024, 'x');
    // The two recordings that cannot be analysed: one with no flow and no change in pressure, one
    // whose pressure rises from 70 to 72 under flow, so that there is no drop to calculate with.
    Storage flat = HydrantRecording(70, 70, 0);
    Storage noDrop = HydrantRecording(70, 72, 3000);
    // A day after kNow is refused, while the next recording, five minutes ahead, is accepted. A
    // logger clock that runs a little fast must not block filing.
    Storage future = HydrantRecording(70, 50, 3000, "2/07/2024 12:00:00");
    Storage clockFast = HydrantRecording(70, 50, 3000, "1/07/2024 12:05:00");
    struct Case {
        const char* name;
        std::string identifier;
        const Storage* recording;
        std::string notes;
        std::optional<double> lat, lon;
        const char* message; // empty: accepted
    };
    const Storage good = HydrantRecording();
    // The coordinates lie just outside their ranges. Not-a-number has a case of its own because
    // every ordered comparison with it is false, so a plain check for too small or too large would
    // let it through.
    const Case cases[] = {
        {"10 MB note", "N-1", &good, tenMegabytes, {}, {}, "longer than 100000 characters"},
        {"10 MB identifier", tenMegabytes, &good, "", {}, {}, "longer than 64 characters"},
        {"empty identifier", "  ", &good, "", {}, {}, "no identifier"},
        {"line break in identifier", "A\nB", &good, "", {}, {}, "line break"},
        {"zero byte in note", "N-2", &good, std::string("a\0b", 3), {}, {}, "zero byte"},
        {"latitude past the pole", "N-3", &good, "", 90.5, 14.0, "latitude"},
        {"longitude past the date line", "N-4", &good, "", 50.0, -180.01, "longitude"},
        {"latitude not a number", "N-5", &good, "", std::nan(""), 14.0, "latitude"},
        {"latitude alone", "N-6", &good, "", 50.0, {}, "both the latitude and the longitude"},
        {"no flow", "N-7", &flat, "", {}, {}, "cannot be filed"},
        {"no pressure drop", "N-8", &noDrop, "", {}, {}, "cannot be filed"},
        {"date in the future", "N-9", &future, "", {}, {}, "in the future"},
        {"logger clock minutes fast", "N-10", &clockFast, "", {}, {}, ""},
    };
    int accepted = 0;
    for (const Case& c : cases) {
        const std::string error = File(c.identifier, *c.recording, c.notes, c.lat, c.lon);
        if (*c.message == 0) {
            EXPECT_EQ(error, "") << c.name;
            ++accepted;
        } else {
            EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        }
    }
    // KEEP and the one accepted case make 2. A refused case that had left a test behind would
    // raise the count.
    EXPECT_EQ(CountTests(), 1 + accepted);
    std::string error;
    // N-1 was refused for its note, so the hydrant must be missing too: a refusal may not leave
    // behind a hydrant without the test that was to create it.
    EXPECT_FALSE(reg->FindHydrant("N-1", error));
}

// The same recording filed again under its hydrant (the button pressed twice, the file filed
// again) is refused naming the test it is; another hydrant may take it.
TEST_P(RegisterTest, RecordingFiledTwiceIsRefusedNamingTheEarlierTest) {
    Open();
    const Storage recording = HydrantRecording();
    ASSERT_EQ(File("H-1", HydrantRecording(70, 55, 2500, "1/06/2023 09:00:00")), "");
    ASSERT_EQ(File("H-1", recording), "");
    std::string error;
    const int64_t hydrantId = reg->FindHydrant("H-1", error)->id;
    std::vector<FiledTest> history;
    ASSERT_TRUE(reg->History(hydrantId, history, error));
    const std::string earlier = "This recording is already filed under hydrant H-1: test " +
                                std::to_string(history[1].id) + " of 2024-06-03 10:20:40.";
    EXPECT_EQ(File("H-1", recording, "pressed twice"), earlier);
    // Tests filed before the register kept the hash are compared too.
    ASSERT_TRUE(
        reg->Connection().Execute("UPDATE tests SET samples_sha256 = NULL", {}, nullptr, error));
    EXPECT_EQ(File("H-1", recording), earlier);
    EXPECT_EQ(CountTests(), 2);
    EXPECT_EQ(File("H-2", recording), "");
    EXPECT_EQ(File("H-1", HydrantRecording(70, 50, 3000, "3/06/2024 10:20:41")), "");
    EXPECT_EQ(CountTests(), 4);
    EXPECT_EQ(List(HydrantFilter::All)[0].testCount, 3);
}

// Corrections and deletions, each with its reason, leave the values before in the audit
// trail; the hydrant's count and last test follow a deleted test.
TEST_P(RegisterTest, CorrectionsAndDeletionsLeaveAnAuditTrail) {
    Open();
    ASSERT_EQ(File("H-A", HydrantRecording(70, 55, 2500, "1/06/2023 09:00:00"), "first"), "");
    ASSERT_EQ(File("H-A", HydrantRecording(70, 50, 3000, "3/06/2024 10:20:40")), "");
    Hydrant spare;
    spare.identifier = "H-B";
    spare.label = "mistyped";
    std::string error;
    ASSERT_TRUE(reg->AddHydrant(spare, error)) << error;
    Hydrant h = *reg->FindHydrant("H-A", error);
    std::vector<FiledTest> tests;
    ASSERT_TRUE(reg->History(h.id, tests, error));
    ASSERT_EQ(tests.size(), 2u);

    ChangeNote note{"the plate reads Na Příkopě", "", kNow};
    Hydrant corrected = h;
    corrected.identifier = "H-renamed"; // the identifier stays
    corrected.label = "Na Příkopě";
    corrected.latitude = 50.0865;
    corrected.longitude = 14.4237;
    ASSERT_TRUE(reg->CorrectHydrant(corrected, note, error)) << error;
    EXPECT_FALSE(reg->CorrectHydrant(corrected, note, error));
    EXPECT_EQ(error, "Nothing to change: the register already holds these values.");
    TestCorrection technician;
    technician.technician = "P. Dvořák";
    ASSERT_TRUE(reg->CorrectTest(tests[0].id, technician, {"the other crew tested"}, error))
        << error;
    ASSERT_TRUE(reg->DeleteTest(tests[1].id, {"filed under the wrong hydrant"}, error)) << error;
    EXPECT_FALSE(reg->DeleteHydrant(h.id, {"no such hydrant"}, error));
    EXPECT_EQ(error, "Hydrant H-A still has 1 test: delete it first.");
    ASSERT_TRUE(reg->DeleteHydrant(spare.id, {"created by mistake"}, error)) << error;

    // Refused: no reason, a test that is not there; nothing of them in the trail.
    EXPECT_FALSE(reg->CorrectTest(tests[0].id, technician, {"  "}, error));
    EXPECT_EQ(error, "Give the reason for the change.");
    EXPECT_FALSE(reg->DeleteTest(tests[1].id, {"again"}, error));
    EXPECT_EQ(error, "There is no test " + std::to_string(tests[1].id) + " in the register.");

    const Hydrant now = *reg->FindHydrant("H-A", error);
    EXPECT_EQ(now.label, "Na Příkopě");
    EXPECT_EQ(now.latitude, 50.0865);
    ASSERT_TRUE(reg->History(h.id, tests, error));
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(tests[0].technician, "P. Dvořák");
    EXPECT_EQ(tests[0].notes, "first");
    const std::vector<HydrantStatus> rows = List(HydrantFilter::All);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].testCount, 1);
    EXPECT_EQ(rows[0].lastTest->id, tests[0].id);
    std::vector<std::string> report;
    EXPECT_TRUE(reg->Check(report, error)) << error;

    std::vector<AuditEntry> trail;
    ASSERT_TRUE(reg->AuditTrail("H-A", trail, error)) << error;
    ASSERT_EQ(trail.size(), 3u);
    const struct {
        const char* action;
        bool test;
        const char* reason;
        nlohmann::json old;
    } expected[] = {
        {"edit-hydrant",
         false,
         "the plate reads Na Příkopě",
         {{"label", ""}, {"latitude", nullptr}, {"longitude", nullptr}}},
        {"edit-test", true, "the other crew tested", {{"technician", "J. Novák"}}},
        {"delete-test", true, "filed under the wrong hydrant", nullptr},
    };
    for (size_t i = 0; i < trail.size(); ++i) {
        const AuditEntry& e = trail[i];
        SCOPED_TRACE(e.action);
        EXPECT_EQ(e.action, expected[i].action);
        EXPECT_EQ(e.reason, expected[i].reason);
        EXPECT_EQ(e.hydrantId, h.id);
        EXPECT_EQ(e.hydrantIdentifier, "H-A");
        EXPECT_EQ(e.testId.has_value(), expected[i].test);
        EXPECT_EQ(e.changedBy, CurrentUserName());
        EXPECT_TRUE(std::regex_match(e.changedAt, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
            << e.changedAt;
        const nlohmann::json old = nlohmann::json::parse(e.oldValues);
        if (!expected[i].old.is_null()) {
            EXPECT_EQ(old, expected[i].old);
        }
    }
    EXPECT_EQ(trail[0].changedAt,
              std::string(kNow.Format("%Y-%m-%dT%H:%M:%SZ", wxDateTime::UTC).utf8_str()));
    // A deleted test keeps its figures, spans and the hash of its recording.
    const nlohmann::json deleted = nlohmann::json::parse(trail[2].oldValues);
    EXPECT_EQ(*trail[2].testId, deleted["id"]);
    EXPECT_EQ(deleted["testedAt"], "2024-06-03 10:20:40");
    EXPECT_EQ(deleted["class"], "A");
    EXPECT_TRUE(deleted["static_from"].is_number()) << deleted;
    EXPECT_EQ(deleted["samplesSha256"],
              RecordingSamplesHash(HydrantRecording(70, 50, 3000, "3/06/2024 10:20:40")));

    // A deleted hydrant's trail is found by its identifier.
    ASSERT_TRUE(reg->AuditTrail("H-B", trail, error)) << error;
    ASSERT_EQ(trail.size(), 1u);
    EXPECT_EQ(trail[0].action, "delete-hydrant");
    EXPECT_EQ(nlohmann::json::parse(trail[0].oldValues)["label"], "mistyped");
    EXPECT_FALSE(reg->FindHydrant("H-B", error));
}

// Every text of the register is UTF-8 without a zero byte, on both databases: a name in
// another encoding is refused naming its field, before the database sees it.
TEST_P(RegisterTest, TextsMustBeUtf8WithoutZeroBytes) {
    Open();
    ASSERT_EQ(File("KEEP", HydrantRecording()), "");
    const std::string latin1 = "N\xe1"
                               "dra\xbe\xed 5"; // "Nádraží 5" in ISO 8859-2
    const std::string zero("a\0b", 3);
    struct Field {
        const char* name;
        std::function<void(FilingRequest&, const std::string&)> set;
    };
    const Field fields[] = {
        {"hydrant identifier",
         [](FilingRequest& r, const std::string& t) { r.hydrant.identifier = t; }},
        {"hydrant label", [](FilingRequest& r, const std::string& t) { r.hydrant.label = t; }},
        {"hydrant address", [](FilingRequest& r, const std::string& t) { r.hydrant.address = t; }},
        {"hydrant notes", [](FilingRequest& r, const std::string& t) { r.hydrant.notes = t; }},
        {"technician's name", [](FilingRequest& r, const std::string& t) { r.technician = t; }},
        {"test notes", [](FilingRequest& r, const std::string& t) { r.notes = t; }},
    };
    const Storage recording = HydrantRecording(70, 50, 3000, "1/06/2024 08:00:00");
    for (const Field& f : fields) {
        for (const auto& [text, problem] : {std::pair(latin1, "is not valid UTF-8 text."),
                                            std::pair(zero, "contains a zero byte.")}) {
            FilingRequest request;
            request.hydrant.identifier = "NEW";
            request.recording = &recording;
            request.now = kNow;
            f.set(request, text);
            std::string error;
            EXPECT_FALSE(reg->FileTest(request, error));
            const bool control = text == zero && f.name == std::string("hydrant identifier");
            EXPECT_EQ(error, control ? "The hydrant identifier contains a line break or a "
                                       "control character."
                                     : std::string("The ") + f.name + " " + problem);
        }
    }
    // Corrections are checked alike, their reason too.
    std::string error;
    Hydrant h = *reg->FindHydrant("KEEP", error);
    h.address = latin1;
    EXPECT_FALSE(reg->CorrectHydrant(h, {"typo"}, error));
    EXPECT_EQ(error, "The hydrant address is not valid UTF-8 text.");
    h.address = "Nádraží 5";
    EXPECT_FALSE(reg->CorrectHydrant(h, {latin1}, error));
    EXPECT_EQ(error, "The reason for the change is not valid UTF-8 text.");
    std::vector<FiledTest> tests;
    ASSERT_TRUE(reg->History(h.id, tests, error));
    TestCorrection notes;
    notes.notes = zero;
    EXPECT_FALSE(reg->CorrectTest(tests[0].id, notes, {"typo"}, error));
    EXPECT_EQ(error, "The test notes contains a zero byte.");
    EXPECT_EQ(CountTests(), 1);
    EXPECT_EQ(List(HydrantFilter::All).size(), 1u);
    std::vector<AuditEntry> trail;
    ASSERT_TRUE(reg->AuditTrail("KEEP", trail, error));
    EXPECT_TRUE(trail.empty());
}

// A register that may only be read opens read-only: it lists, and every change is refused
// with the same message, with nothing written to it or beside it.
TEST_P(RegisterTest, ReadOnlyRegisterListsAndRefusesChanges) {
    Open();
    ASSERT_EQ(File("RO-1", HydrantRecording()), "");
    std::string error;
    const int64_t hydrantId = reg->FindHydrant("RO-1", error)->id;
    if (GetParam() == SqlDialect::PostgreSQL) {
        // A session made read-only after the open: the server's own refusal.
        ASSERT_TRUE(reg->Connection().Execute("SET default_transaction_read_only = on", {},
                                              nullptr, error));
        const std::string refused = File("RO-2", HydrantRecording());
        EXPECT_NE(refused.find("The hydrant register was not changed: "), std::string::npos)
            << refused;
        EXPECT_NE(refused.find("read-only"), std::string::npos) << refused;
        EXPECT_EQ(CountTests(), 1);
        // Then the database itself, for every connection from now on.
        ASSERT_TRUE(reg->Connection().Execute("SET default_transaction_read_only = off", {},
                                              nullptr, error));
        ASSERT_TRUE(reg->Connection().Execute("ALTER DATABASE " + CurrentDatabase() +
                                                  " SET default_transaction_read_only = on",
                                              {}, nullptr, error))
            << error;
    }
    reg.reset();
    namespace fs = std::filesystem;
    const fs::path file = fs::u8path(location), folder = file.parent_path();
    struct Way {
        const char* name;
        std::function<void()> make, undo;
        std::string location;
    };
    std::vector<Way> ways;
    if (GetParam() == SqlDialect::SQLite) {
        auto mode = [](const fs::path& p, fs::perms perms) {
            return [p, perms] { fs::permissions(p, perms); };
        };
        ways = {
            {"a file of mode 0444", mode(file, fs::perms(0444)), mode(file, fs::perms(0644)),
             location},
#ifndef _WIN32 // a Windows folder's read-only mark does not keep files from being written
            {"a read-only folder", mode(folder, fs::perms(0555)), mode(folder, fs::perms(0755)),
             location},
#endif
            // SQLite makes its shared memory file beside it, as for any reader.
            {"a read-only URI", [] {}, [] {}, "file:" + location + "?mode=ro"},
        };
    } else {
        ways = {{"a read-only database", [] {}, [] {}, location}};
    }
    const std::string bytes = GetParam() == SqlDialect::SQLite ? ReadAll(location) : "";
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        way.make();
        reg = HydrantRegister::Open(way.location, error);
        ASSERT_TRUE(reg) << error;
        EXPECT_TRUE(reg->ReadOnly());
        EXPECT_EQ(List(HydrantFilter::All).size(), 1u);
        std::vector<FiledTest> history;
        EXPECT_TRUE(reg->History(hydrantId, history, error)) << error;
        EXPECT_EQ(history.size(), 1u);
        std::vector<AuditEntry> trail;
        EXPECT_TRUE(reg->AuditTrail("RO-1", trail, error)) << error;

        const std::string readOnly = "The hydrant register was not changed: the register is "
                                     "read-only";
        EXPECT_EQ(File("RO-2", HydrantRecording()), readOnly);
        Hydrant corrected = *reg->GetHydrant(hydrantId, error);
        corrected.label = "new";
        EXPECT_FALSE(reg->CorrectHydrant(corrected, {"a reason"}, error));
        EXPECT_EQ(error, readOnly);
        EXPECT_FALSE(reg->DeleteTest(history[0].id, {"a reason"}, error));
        EXPECT_EQ(error, readOnly);
        reg.reset();
        way.undo();
        if (GetParam() == SqlDialect::SQLite && way.location == location) {
            EXPECT_EQ(ReadAll(location), bytes);
            EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, RegisterTest,
                         ::testing::Values(SqlDialect::SQLite, SqlDialect::PostgreSQL),
                         [](const auto& info) {
                             // The names become part of the test names, for example
                             // Databases/RegisterTest.ConcurrentFilersLoseNothing/SQLite.
                             // GoogleTest allows only letters, digits and underscores there.
                             return info.param == SqlDialect::SQLite ? "SQLite" : "PostgreSQL";
                         });

// ---- what only a file can do

class RegisterFileTest : public ::testing::Test {
protected:
    void SetUp() override { dir = MakeTempDir("pulvane-register-file"); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string dir;
};

TEST_F(RegisterFileTest, FileThatIsNoRegisterIsRefusedAndNotOverwritten) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // The header of an SQLite file is these 15 characters and a zero byte. The zero is added
    // separately because a string made from a literal ends at the first one. The file then passes
    // a look at its header and fails only when its contents are read.
    std::string damaged = "SQLite format 3";
    damaged.push_back('\0');
    damaged += std::string(4096, '\x5a');
    const Case cases[] = {
        {"a text file", "hydrant;flow\nH-1;900\n", "not an SQLite database"},
        {"a workspace file", ReadAll(TestDataFile("workspace_480000.zorq")),
         "not an SQLite database"},
        {"an SQLite header over garbage", damaged, "damaged or not a database"},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/register.sqlite";
        WriteAll(path, c.bytes);
        std::string error;
        EXPECT_FALSE(HydrantRegister::Open(path, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        // Compared byte by byte, so an attempt to open that repaired, emptied or extended the file
        // would show.
        EXPECT_EQ(ReadAll(path), c.bytes) << c.name;
    }
}

// Another program's database, and a register of a newer program, are only read: not a byte of
// the file changes (nor its journal mode), and nothing is left beside it.
TEST_F(RegisterFileTest, OtherDatabasesAreRefusedBeforeAnythingIsWritten) {
    // Written with SQLite alone, in its own default journal mode, as another program does.
    auto make = [&](const std::string& path, const std::vector<std::string>& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        for (const std::string& statement : sql)
            ASSERT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
                << statement << ": " << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
    std::vector<std::string> newer;
    for (int v = 1; v <= kRegisterSchemaVersion; ++v)
        for (const std::string& statement : SchemaStatements(v, SqlDialect::SQLite))
            newer.push_back(statement);
    newer.push_back("UPDATE register_meta SET value = '9' WHERE name = 'schema_version'");
    const struct {
        const char* name;
        std::vector<std::string> sql;
        const char* message;
    } cases[] = {
        {"another program's tables",
         {"CREATE TABLE invoices (n INTEGER)"},
         "other tables and no hydrant register"},
        {"another program's empty database",
         {"PRAGMA application_id = 42"},
         "belongs to another program"},
        {"a register of a newer program", newer, "newer version of the program (schema 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir + "/" + std::to_string(&c - cases);
        fs::create_directory(folder);
        const std::string path = folder + "/db.sqlite";
        make(path, c.sql);
        const std::string before = ReadAll(path);
        std::string error;
        EXPECT_FALSE(HydrantRegister::Open(path, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(ReadAll(path), before);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
}

// A register made by this program carries its application id; an empty file becomes one.
TEST_F(RegisterFileTest, NewRegisterCarriesTheProgramsApplicationId) {
    const std::string path = dir + "/empty.sqlite";
    WriteAll(path, "");
    std::string error;
    auto reg = HydrantRegister::Open(path, error);
    ASSERT_TRUE(reg) << error;
    std::vector<SqlRow> rows;
    ASSERT_TRUE(reg->Connection().Execute("PRAGMA application_id", {}, &rows, error));
    EXPECT_EQ(rows[0][0].AsInteger(), 0x50554C56);
    rows.clear();
    ASSERT_TRUE(reg->Connection().Execute("PRAGMA journal_mode", {}, &rows, error));
    EXPECT_EQ(rows[0][0].AsText(), "wal");
}

TEST_F(RegisterFileTest, FullDiskRefusesAndKeepsWhatIsStored) {
    std::string error;
    auto reg = HydrantRegister::Open(dir + "/full.sqlite", error);
    ASSERT_TRUE(reg) << error;
    const Storage recording = HydrantRecording();
    FilingRequest request;
    request.hydrant.identifier = "F-1";
    request.recording = &recording;
    request.now = kNow;
    // This filing has to succeed before the limit is set, so that there is stored data to protect
    // and the schema already has its pages.
    ASSERT_TRUE(reg->FileTest(request, error)) << error;
    // No room for another page: the database is as full as a full disk makes it.
    std::vector<SqlRow> rows;
    // Setting the limit to the present number of pages keeps the file from growing. SQLite holds
    // this limit for the connection, not in the file, so the filing below has to use the same
    // register.
    ASSERT_TRUE(reg->Connection().Execute("PRAGMA page_count", {}, &rows, error));
    ASSERT_TRUE(reg->Connection().Execute("PRAGMA max_page_count = " + rows[0][0].AsText(), {},
                                          nullptr, error));
    request.hydrant.identifier = "F-2";
    // A long note makes sure that the row needs new pages and does not fit into room left over in
    // the present ones.
    request.notes = std::string(50000, 'n');
    EXPECT_FALSE(reg->FileTest(request, error));
    EXPECT_NE(error.find("full"), std::string::npos) << error;
    std::vector<HydrantStatus> list;
    ASSERT_TRUE(reg->ListHydrants({}, list, error));
    // The hydrant F-2 must be missing as well, since it and its test are stored together or not at
    // all.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].testCount, 1);
}

// A text that a spreadsheet would run as a formula opens as text: a single quote before it in
// the CSV, a plain string cell in the xlsx.
TEST(RegisterExport, TextsThatLookLikeFormulasStayText) {
    struct Case {
        std::string text;
        std::string csv;
    };
    const Case cases[] = {
        {"=HYPERLINK(\"http://x\";\"y\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\""},
        {"+420 777 123", "'+420 777 123"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\t=1+1", "'\t=1+1"},
        {"\r=1+1", "\"'\r=1+1\""},
        {"=1,2", "\"'=1,2\""},
        {"a=b", "a=b"},
        {"", ""},
    };
    std::vector<HydrantStatus> rows;
    for (const Case& c : cases) {
        HydrantStatus s;
        s.hydrant.identifier = "=H";
        s.hydrant.label = c.text;
        s.hydrant.notes = c.text;
        rows.push_back(s);
    }
    const std::string csv = FormatHydrantCsv(rows);
    size_t at = csv.find('\n') + 1;
    for (const Case& c : cases) {
        const std::string line =
            "'=H," + c.csv + ",,,,0" + std::string(13, ',') + "," + c.csv + "\n";
        EXPECT_EQ(csv.compare(at, line.size(), line), 0) << c.text << "\n" << csv.substr(at);
        at += line.size();
    }

    if (!XlsxExportAvailable())
        return;
    const std::string dir = MakeTempDir("pulvane-register-xlsx");
    ASSERT_TRUE(ExportRegisterXlsx(rows, {}, dir + "/h.xlsx").ok);
    if (!pdftools::kCanRead)
        GTEST_SKIP() << "Python cannot run here";
    WriteAll(dir + "/read.py", R"(import json, sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1])["Hydrants"]
print(json.dumps([[c.value, c.data_type] for row in sheet.iter_rows(min_row=2)
                  for c in (row[0], row[1], row[19])]))
)");
    const nlohmann::json cells = nlohmann::json::parse(
        pdftools::Run("/usr/bin/python3 " + dir + "/read.py " + dir + "/h.xlsx"), nullptr, false);
    ASSERT_TRUE(cells.is_array()) << cells;
    ASSERT_EQ(cells.size(), 3 * std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cells[3 * i], nlohmann::json::parse(R"(["=H", "s"])"));
        if (cases[i].text.empty() || cases[i].text[0] == '\r' || cases[i].text[0] == '\t')
            continue; // a control character is written escaped; an empty cell is no cell
        for (size_t k : {1, 2}) {
            EXPECT_EQ(cells[3 * i + k][0], cases[i].text);
            EXPECT_EQ(cells[3 * i + k][1], "s") << cases[i].text;
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// PostgreSQL hands numbers back as text: they read the same whatever the numeric locale, also
// one with a decimal comma where the machine has it.
TEST(RegisterSqlValue, NumbersFromTextIgnoreTheLocale) {
    const struct {
        const char* text;
        double value;
    } cases[] = {{"3785.41", 3785.41}, {"-33.9", -33.9}, {"1e-07", 1e-07}, {"49", 49}};
    // Copied into a string because a later setlocale call may overwrite the text it points to.
    std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // The second locale is tried only if the first is not installed. With neither, the checks
    // still run in the present locale, and comma in the failure text tells which it was.
    const bool comma = std::setlocale(LC_NUMERIC, "cs_CZ.UTF-8") ||
                       std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(SqlValue(c.text).AsReal(), c.value) << c.text << " comma " << comma;
        EXPECT_EQ(SqlValue(c.text).AsOptionalReal(), c.value) << c.text;
    }
    EXPECT_TRUE(std::isnan(SqlValue("NaN").AsReal()));
    // The locale belongs to the whole process, so it is put back for later tests. The checks above
    // are EXPECTs, which do not leave the function, so a failure still reaches this line.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

// No message carries a password: neither the location it repeats nor the server's words.
TEST(RegisterConnectionText, PasswordsAreRedacted) {
    const struct {
        std::string given, shown;
    } cases[] = {
        {"host=db.example user=ops password=s3cret dbname=hydrants",
         "host=db.example user=ops password=*** dbname=hydrants"},
        {"password = 'it\\'s secret' dbname=h", "password = '***' dbname=h"},
        {"dbname=h password=", "dbname=h password=***"},
        {"postgresql://ops:s3cret@db.example:5432/hydrants?sslmode=require",
         "postgresql://ops:***@db.example:5432/hydrants?sslmode=require"},
        {"postgres://ops:p@ss/w0rd@db/h", "postgres://ops:***@db/h"},
        {"postgresql:///h?host=/run/postgresql&password=s3cret&user=ops",
         "postgresql:///h?host=/run/postgresql&password=***&user=ops"},
        {"postgresql://ops@db/h?user=a@b", "postgresql://ops@db/h?user=a@b"},
        {"dbname=h passfile=/home/ops/.pgpass", "dbname=h passfile=/home/ops/.pgpass"},
        {"/home/ops/hydrants.sqlite", "/home/ops/hydrants.sqlite"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RedactConnectionString(c.given), c.shown) << c.given;
    EXPECT_EQ(RedactPasswordsIn("password s3cret refused", "password=s3cret"),
              "password *** refused");

    // A server that cannot be reached (no socket in an empty folder).
    const std::string dir = MakeTempDir("pulvane-register-unreachable");
    for (const std::string& location : {"host=" + dir + " user=ops password=s3cret dbname=hydrants",
                                        "postgresql://ops:s3cret@/hydrants?host=" + dir}) {
        std::string error;
        EXPECT_FALSE(HydrantRegister::Open(location, error));
        EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
        EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
        EXPECT_NE(error.find(RedactConnectionString(location)), std::string::npos) << error;
    }
}

#ifndef _WIN32
// The client library comes when a PostgreSQL register is first opened, once; one that is not
// there, or is no libpq, is refused with its name and the reason.
TEST(RegisterPostgresClient, LoadedOnceAndAMissingOneIsReported) {
    std::string error;
    const PostgresClient* client = ThePostgresClient(error);
    ASSERT_TRUE(client) << error;
    EXPECT_EQ(ThePostgresClient(error), client);
    EXPECT_TRUE(client->PQconnectdbParams && client->PQgetResult);
    const struct {
        const char* library;
        const char* why;
    } refused[] = {{"libpq-not-installed.so.5", "libpq-not-installed.so.5"},
                   {"libz.so.1", "no PQconnectdbParams"}};
    for (const auto& c : refused) {
        error.clear();
        EXPECT_FALSE(LoadPostgresClient(c.library, error));
        EXPECT_EQ(error.find(std::string("the PostgreSQL client library ") + c.library +
                             " cannot be loaded: "),
                  0u)
            << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}
#endif

TEST(RegisterSamplesHash, Sha256OfKnownTexts) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256Hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(RegisterDueDate, MonthsAfterTheTest) {
    struct Case {
        const char* tested;
        int months;
        const char* due;
    } cases[] = {
        {"2024-06-03 10:20:40", 12, "2025-06-03"},
        {"2024-01-31 08:00:00", 1, "2024-02-29"},
        {"2023-01-31 08:00:00", 1, "2023-02-28"},
        {"2024-11-15 00:00:00", 3, "2025-02-15"},
        {"2024-02-29 00:00:00", 12, "2025-02-28"},
        {"garbage", 12, ""},
        // Dates not written digit for digit read as scanf reads them.
        {"2024-6-3", 12, "2025-06-03"},
        {"2024-06-031", 1, "2024-07-31"},
        {" 2024-06-03", 1, "2024-07-03"},
        {"2024-13-01", 1, ""},
        {"2024-06-00", 1, ""},
        {"2026-12-15", -12, "2025-12-15"},
        {"12024-01-15", 1, "12024-02-15"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DueDateAfter(c.tested, c.months), c.due) << c.tested;
}

} // namespace
