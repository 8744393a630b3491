// pulvane-cli register on both databases: filing from workspace files, the list and a
// hydrant's history as JSON, exports that other programs read back, and two processes filing
// at once.
#include "CliTestSupport.h"
#include "PostgresServer.h"
#include "RegisterRecordings.h"
#include "recordings/WorkspaceFile.h"
#include "register/Register.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include <filesystem>
#include <thread>

namespace {

using namespace clitest;
using Json = nlohmann::json;

// Runs a shell command; its exit status and what it printed.
std::pair<int, std::string> Shell(const std::string& command) {
    // The redirection added at the end sends stderr down the same pipe, so a failed run's message
    // arrives in the text that the tests print. In a command made of several parts it applies to
    // the last one only.
    std::string out;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    // A pipe that cannot be opened gives -1, the value a command ended by a signal also gets
    // below, so a caller that compares with 0 needs no further case.
    if (!p)
        return {-1, ""};
    // The output is read to its end before pclose waits for the command. Waiting first could hang
    // on a command that prints more than the pipe holds.
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int status = ::pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Runs each of its tests once per database. SetUp leaves in db what --db takes, a file path for
// SQLite or the name the server helper returns for PostgreSQL, and in workspace a file of three
// recordings that the tests file by number.
class CliRegisterTest : public CliTest, public ::testing::WithParamInterface<SqlDialect> {
protected:
    // The base SetUp comes first, since Path is used right after it. A skip or a failed assertion
    // in here keeps the test body from running, so no test meets an empty db.
    void SetUp() override {
        CliTest::SetUp();
        if (GetParam() == SqlDialect::SQLite) {
            db = Path("register.sqlite");
        } else {
            pgtest::Server& server = pgtest::Server::Get();
            // Without a running PostgreSQL server the test is skipped with the server's reason and
            // not failed; the SQLite run does not depend on it.
            if (!server.Running())
                GTEST_SKIP() << server.Why();
            db = server.NewDatabase("cli");
            ASSERT_FALSE(db.empty());
        }
        // Three recordings of one site, tested in different years.
        workspace = Path("site.zorq");
        // The numbers are static pressure and residual pressure in PSI and flow in L/min.
        // Recordings count from 1 on the command line. The third flows nothing, which the refusals
        // rely on, and the dates are written day first: 3/06/2022 is read back as 2022-06-03.
        ASSERT_TRUE(WriteWorkspaceFile(
            workspace, {HydrantRecording(70, 50, 3000, "3/06/2022 10:20:40"),
                        HydrantRecording(70, 55, 2000, "3/06/2023 10:20:40"),
                        HydrantRecording(70, 70, 0, "4/06/2023 10:20:40")}));
    }
    // Takes the arguments by value because it puts the command and the database in front of them:
    // {"list"} becomes register --db <db> list.
    CliRun Register(std::vector<std::string> args) {
        args.insert(args.begin(), {"register", "--db", db});
        return Cli(args);
    }
    std::string db;
    std::string workspace;
};

// Files two recordings under PRG-1 and one under PRG-2, then reads the register back through list,
// history and check, so that figures computed when filing are compared with those shown later.
TEST_P(CliRegisterTest, AddListAndHistory) {
    CliRun r = Register({"add", workspace, "--recording", "1", "--hydrant", "PRG-1", "--lat",
                         "50.08", "--lon", "14.42", "--technician", "J. Novák"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Flow at 20 psi is the test flow times ((static - 20) / (static - residual)) to the power
    // 0.54. Here that is 3000 * (50 / 20)^0.54 = 4920.5 L/min, which divided by 3.785411784 gives
    // 1299.9 US gal/min.
    EXPECT_NE(r.out.find("under hydrant PRG-1: 1299.9 US gal/min at 20 psi, class A"),
              std::string::npos)
        << r.out;
    ASSERT_EQ(Register({"add", workspace, "-r", "2", "--hydrant", "PRG-1"}).status, 0);
    // Recording 2 is filed a second time, under another hydrant, and this is accepted. The refusal
    // of a repeated recording is tested further down for the same hydrant.
    ASSERT_EQ(Register({"add", workspace, "-r", "2", "--hydrant", "PRG-2"}).status, 0);

    r = Register({"list", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json list = Json::parse(r.out);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["identifier"], "PRG-1");
    EXPECT_EQ(list[0]["tests"], 2);
    // The list takes its figures from the latest test, recording 2 of 2023, not from the first one
    // filed.
    EXPECT_EQ(list[0]["lastTest"], "2023-06-03 10:20:40");
    EXPECT_EQ(list[0]["class"], "A"); // about 1012 US gal/min
    // Recording 2 falls from 70 to 55 PSI at 2000 L/min, hence 50 / 15. The expected value is
    // computed here from the formula, and 0.01 US gal/min is allowed for samples stored as floats.
    EXPECT_NEAR(list[0]["availableFlow20Gpm"].get<double>(), 2000 * std::pow(50.0 / 15, 0.54) /
                                                                 3.785411784, 0.01);
    // With no interval set, the next test falls due one year after the last.
    EXPECT_EQ(list[0]["due"], "2024-06-03");
    // Only the first filing gave coordinates. The second, which gave none, must not clear them.
    EXPECT_EQ(list[0]["latitude"], 50.08);

    r = Register({"history", "PRG-1", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json history = Json::parse(r.out);
    EXPECT_EQ(history["hydrant"]["identifier"], "PRG-1");
    ASSERT_EQ(history["tests"].size(), 2u);
    // The history runs from the oldest test to the newest, the order the indexes below depend on.
    EXPECT_EQ(history["tests"][0]["testedAt"], "2022-06-03 10:20:40");
    EXPECT_EQ(history["tests"][0]["technician"], "J. Novák");
    EXPECT_EQ(history["tests"][0]["pressureUnit"], "PSI");
    EXPECT_EQ(history["tests"][0]["flowUnit"], "L/min");

    r = Register({"check"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Three tests, since recording 2 counts once under each hydrant.
    EXPECT_NE(r.out.find("2 hydrants, 3 tests"), std::string::npos) << r.out;
}

// Status 1 stands for a request the data or the register refuses, status 2 for a command line that
// is itself wrong, such as an export with no format or an unknown pressure unit.
TEST_P(CliRegisterTest, RefusalsAreOneLineAndStoreNothing) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"add", workspace, "-r", "3", "--hydrant", "X"}, 1, "no flowing phase"},
        {{"add", workspace, "--hydrant", "X", "--lat", "91", "--lon", "14"}, 1, "latitude"},
        {{"add", workspace, "-r", "4", "--hydrant", "X"}, 1, "no recording 4"},
        {{"add", Path("missing.zorq"), "--hydrant", "X"}, 1, "missing.zorq"},
        {{"history", "X"}, 1, "there is no hydrant \"X\" in the register"},
        {{"export"}, 2, "give --geojson, --csv or --xlsx"},
        {{"add", workspace, "--hydrant", "X", "--residual", "2", "furlongs"}, 2,
         "is no pressure"},
    };
    // The cases share one register and run in order, so anything a refused add left behind would
    // still be there for the list after the loop.
    for (const Case& c : cases) {
        const CliRun r = Register(c.args);
        ExpectOneLineFailure(r, c.status, c.message);
    }
    // Hydrant X must not exist either: an add refused for its recording or its latitude may not
    // leave an empty hydrant. An empty list is still valid JSON.
    const CliRun r = Register({"list", "--json"});
    EXPECT_EQ(r.out, "[]\n");
}

// The identifiers hold a quotation mark and a semicolon, characters that JSON and CSV treat
// specially, and other programs read the files so that a mistake in the writer is not hidden by a
// matching one in a reader of our own.
TEST_P(CliRegisterTest, ExportsReadBackInOtherPrograms) {
    ASSERT_EQ(Register({"add", workspace, "--hydrant", "A \"quoted\"", "--lat", "49.19", "--lon",
                        "16.61"})
                  .status,
              0);
    // The negative latitude also shows that a value starting with a minus sign is taken as the
    // value of --lat and not as another option.
    ASSERT_EQ(Register({"add", workspace, "-r", "2", "--hydrant", "B;2", "--lat", "-33.9",
                        "--lon", "151.2"})
                  .status,
              0);
    // A hydrant with no coordinates cannot be a point on a map, so it is missing from the GeoJSON
    // but still counted in the workbook.
    ASSERT_EQ(Register({"add", workspace, "-r", "2", "--hydrant", "C-nowhere"}).status, 0);
    const std::string geo = Path("h.geojson"), csv = Path("h.csv"), xlsx = Path("h.xlsx");
    // One call writes all three formats; the options do not exclude each other.
    const CliRun r = Register({"export", "--geojson", geo, "--csv", csv, "--xlsx", xlsx});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Wrote 2 hydrants to " + geo + " (1 without coordinates left out)"),
              std::string::npos)
        << r.out;

    // A small GeoJSON check: a FeatureCollection of Points at positions on the globe, each with
    // the hydrant's class and available flow.
    const std::string script = Path("check_geojson.py");
    // The script stops with a non-zero status at the first failed assertion. What it prints is
    // compared as well, because the assertions alone would pass with an empty list of features.
    WriteAll(script, R"(import json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
assert doc["type"] == "FeatureCollection"
assert isinstance(doc["features"], list)
for f in doc["features"]:
    assert f["type"] == "Feature"
    g = f["geometry"]
    assert g["type"] == "Point"
    lon, lat = g["coordinates"]
    assert all(isinstance(v, (int, float)) for v in (lon, lat))
    assert -180 <= lon <= 180 and -90 <= lat <= 90
    p = f["properties"]
    assert isinstance(p["identifier"], str)
    assert p["class"] in ("AA", "A", "B", "C", None)
    assert p["availableFlow20Gpm"] is None or p["availableFlow20Gpm"] > 0
    print(p["identifier"], lon, lat, p["class"])
)");
    auto [status, out] = Shell("/usr/bin/python3 " + script + " " + geo);
    EXPECT_EQ(status, 0) << out;
    // GeoJSON puts longitude before latitude, so 16.61 comes before 49.19. Swapped, both points
    // here would fail: the first by this text, the second by the script, as 151.2 is no latitude.
    EXPECT_EQ(out, "A \"quoted\" 16.61 49.19 A\nB;2 151.2 -33.9 A\n");

    const std::string reader = Path("read_xlsx.py");
    // Prints each sheet's title and number of rows, then the first two cells of row 2, the first
    // row under the headings.
    WriteAll(reader, R"(import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
for sheet in book.worksheets:
    print(sheet.title, sheet.max_row)
    for row in sheet.iter_rows(min_row=2, max_row=2, values_only=True):
        print(row[0], row[1])
)");
    std::tie(status, out) = Shell("/usr/bin/python3 " + reader + " " + xlsx);
    EXPECT_EQ(status, 0) << out;
    // Four rows are the headings and three entries, on both sheets. None is how openpyxl gives an
    // empty cell, here the label that was never set.
    EXPECT_EQ(out, "Hydrants 4\nA \"quoted\" None\nTests 4\nA \"quoted\" 2022-06-03 10:20:40\n");

    const std::string table = ReadAll(csv);
    // CSV doubles a quotation mark inside a field and puts the field in quotes. The two empty
    // fields after it are the label and the address, and the leading newline ties the match to the
    // start of a row.
    EXPECT_NE(table.find("\n\"A \"\"quoted\"\"\",,,49.19,16.61,1,2022-06-03 10:20:40,"),
              std::string::npos)
        << table;
}

// Every way to a report of a filed test names the hydrant and lists what it gave before.
TEST_P(CliRegisterTest, ReportsOfFiledTestsNameTheHydrantAndItsEarlierTests) {
    // The label starts with an equals sign and the address has accented letters; both must reach
    // the PDF text unchanged.
    ASSERT_EQ(Register({"add", workspace, "-r", "1", "--hydrant", "R-1", "--label", "=U mostu",
                        "--address", "Nádražní 3"})
                  .status,
              0);
    // The first of three ways to a report: filing with --pdf, then report on a filed test, then
    // flowtest on a recording that is not in the register.
    const std::string added = Path("added.pdf");
    CliRun r = Register({"add", workspace, "-r", "2", "--hydrant", "R-1", "--pdf", added});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Wrote the report of test "), std::string::npos) << r.out;
    // The history names each test's number, which --test takes.
    r = Register({"history", "R-1"});
    // Numbers are given in the order of filing in a new register, so recording 1 is test 1 and the
    // --test 2 used below is recording 2.
    EXPECT_NE(r.out.find("2022-06-03 10:20:40  test 1: 70.00 PSI static"), std::string::npos)
        << r.out;
    const std::string reported = Path("reported.pdf");
    r = Register({"report", "R-1", "--test", "2", "--pdf", reported});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Wrote the report of test 2 to "), std::string::npos) << r.out;
    // flowtest of a recording not filed: the hydrant's tests before it are its history.
    const std::string later = Path("later.zorq");
    // Dated after both filed tests, so both belong in its history.
    ASSERT_TRUE(WriteWorkspaceFile(later, {HydrantRecording(70, 52, 2600, "3/06/2024 10:00:00")}));
    const std::string flowtest = Path("flowtest.pdf");
    // Here --hydrant and --db only look the hydrant up: the recording itself is not filed.
    r = Cli({"flowtest", later, "--pdf", flowtest, "--hydrant", "R-1", "--db", db});
    ASSERT_EQ(r.status, 0) << r.err;

    // shown holds the dates the table of earlier tests must list, absent those it must not. For
    // the two reports of test 2 the test's own date is absent, since a test is not earlier than
    // itself.
    struct Case {
        std::string pdf;
        std::vector<std::string> shown, absent;
    };
    const Case cases[] = {
        {added, {"2022-06-03"}, {"2023-06-03"}},
        {reported, {"2022-06-03"}, {"2023-06-03"}},
        {flowtest, {"2022-06-03", "2023-06-03"}, {}},
    };
    for (const Case& c : cases) {
        // The status is not checked: if the text cannot be extracted, the searches below fail and
        // print what the command said.
        const std::string text = Shell("pdftotext -layout '" + c.pdf + "' -").second;
        for (const std::string& s : {std::string("R-1 — =U mostu"), std::string("Nádražní 3"),
                                     std::string("Earlier tests of the hydrant")})
            EXPECT_NE(text.find(s), std::string::npos) << c.pdf << ": " << s << "\n" << text;
        // Three spaces after the date pick out a column of the table, whose spacing -layout keeps.
        // A date followed by a time, or standing in a sentence, does not match.
        for (const std::string& s : c.shown)
            EXPECT_NE(text.find(s + "   "), std::string::npos) << c.pdf << ": " << s << "\n" << text;
        for (const std::string& s : c.absent)
            EXPECT_EQ(text.find(s + "   "), std::string::npos) << c.pdf << ": " << s << "\n" << text;
    }

    // Refusals name their cause and write nothing.
    struct Refusal {
        std::vector<std::string> args;
        const char* message;
    };
    const std::string none = Path("none.pdf");
    // The causes are a hydrant that does not exist, a test the hydrant does not have, the same
    // unknown hydrant through flowtest, and a report that would overwrite the workspace being
    // read.
    const Refusal refusals[] = {
        {{"register", "--db", db, "report", "NOPE", "--pdf", none}, "no hydrant \"NOPE\""},
        {{"register", "--db", db, "report", "R-1", "--test", "999", "--pdf", none},
         "has no test 999"},
        {{"flowtest", later, "--pdf", none, "--hydrant", "NOPE", "--db", db},
         "no hydrant \"NOPE\""},
        {{"register", "--db", db, "add", workspace, "--hydrant", "R-2", "--pdf", workspace},
         ""},
    };
    for (const Refusal& f : refusals) {
        r = Cli(f.args);
        EXPECT_NE(r.status, 0) << f.args[3];
        EXPECT_NE(r.err.find(f.message), std::string::npos) << r.err;
        // None of the refused commands may leave a file at the report's path, not even an empty
        // one.
        EXPECT_FALSE(std::filesystem::exists(none));
    }
    // The report path in the last case is refused before anything is filed, so its hydrant was
    // never created.
    EXPECT_TRUE(Register({"history", "R-2"}).status != 0) << "nothing filed under R-2";
}

// Two real processes file into one register at once: both tests are stored.
TEST_P(CliRegisterTest, TwoProcessesFilingAtOnce) {
    // Eight recordings, four filed by each process: a recording is filed only once.
    std::vector<Storage> eight;
    // Each recording gets its own minute, 10:20:40 to 10:27:40, so that none is refused as already
    // filed.
    for (int k = 0; k < 8; ++k)
        eight.push_back(
            HydrantRecording(70, 50, 3000, "3/06/2022 10:2" + std::to_string(k) + ":40"));
    const std::string many = Path("many.zorq");
    ASSERT_TRUE(WriteWorkspaceFile(many, eight));
    // Files four recordings in a row, each with a new process, and stops at the first failure so
    // that out keeps the status and text of that run. It relies on out starting with status 0.
    auto file = [&](const std::string& hydrant, int first, std::pair<int, std::string>& out) {
        for (int i = 0; i < 4 && out.first == 0; ++i)
            out = Shell(std::string(PULVANE_CLI_BINARY) + " --settings none register --db '" + db +
                        "' add " + many + " -r " + std::to_string(first + i) + " --hydrant " +
                        hydrant);
    };
    std::pair<int, std::string> a{0, ""}, b{0, ""};
    // Both threads file under the same hydrant, which does not exist yet, so its creation is
    // contested as well as the tests. Each thread writes to its own pair, which is read only after
    // both joins.
    std::thread first([&] { file("SAME", 1, a); });
    std::thread second([&] { file("SAME", 5, b); });
    first.join();
    second.join();
    EXPECT_EQ(a.first, 0) << a.second;
    EXPECT_EQ(b.first, 0) << b.second;
    const CliRun r = Register({"list", "--json"});
    const Json list = Json::parse(r.out);
    // One entry shows that the two processes did not each create the hydrant; eight tests show
    // that no filing was lost.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["tests"], 8);
}

// The same recording filed again is refused naming the test it is; nothing more is stored.
TEST_P(CliRegisterTest, RecordingFiledTwiceIsRefused) {
    ASSERT_EQ(Register({"add", workspace, "-r", "1", "--hydrant", "D-1"}).status, 0);
    // The refusal names the hydrant, the number and the time of the test already stored, enough to
    // find it with history.
    ExpectOneLineFailure(Register({"add", workspace, "-r", "1", "--hydrant", "D-1"}), 1,
                         "This recording is already filed under hydrant D-1: test 1 of "
                         "2022-06-03 10:20:40.");
    EXPECT_EQ(Json::parse(Register({"list", "--json"}).out)[0]["tests"], 1);
}

// verify reads back every test's stored recording: one whose samples were changed in the
// database since it was filed is named with what differs, the others are sound.
TEST_P(CliRegisterTest, VerifyNamesTheTestWhoseSamplesChanged) {
    ASSERT_EQ(Register({"add", workspace, "-r", "1", "--hydrant", "V-1"}).status, 0);
    ASSERT_EQ(Register({"add", workspace, "-r", "2", "--hydrant", "V-1"}).status, 0);
    CliRun r = Register({"verify"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "V-1 test 1: sound\nV-1 test 2: sound\n");

    {
        // The block ends the register's connection before the program opens the same database
        // again.
        std::string error;
        std::unique_ptr<HydrantRegister> reg = HydrantRegister::Open(db, error);
        ASSERT_TRUE(reg) << error;
        // The values are placeholders that LoadRecording replaces with the recording of test 2.
        Storage recording("", 0, 1, false, 0, 0);
        ASSERT_TRUE(reg->LoadRecording(2, recording, error)) << error;
        for (float& q : recording.flow)
            q *= 1.1f;
        // The stored samples are changed directly in the table, around the register's own editing.
        // The flow and the hash kept from the filing stay as they were, and that is what verify
        // can compare against.
        ASSERT_TRUE(reg->Connection().Execute(
            "UPDATE test_recordings SET workspace = ? WHERE test_id = ?",
            {FormatWorkspace(Workspace{recording}), int64_t{2}}, nullptr, error))
            << error;
    }
    r = Register({"verify"});
    // One differing test is enough for status 1, though the sound ones are still listed.
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("V-1 test 1: sound\n"), std::string::npos) << r.out;
    // 2000 L/min times 1.1 is 2200. The available flow grows in the same proportion, so it is
    // reported as well as the hash.
    EXPECT_NE(r.out.find("V-1 test 2 differs: hash; test flow 2200.0, filed 2000.0; available "
                         "flow at 20 psi "),
              std::string::npos)
        << r.out;
    // Only one hydrant's tests; a hydrant the register does not have is refused.
    EXPECT_EQ(Register({"verify", "V-1"}).status, 1);
    ExpectOneLineFailure(Register({"verify", "V-9"}), 1,
                         "there is no hydrant \"V-9\" in the register");
    // check finds the same fault through the same reading.
    r = Register({"check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Test 2 of hydrant V-1 (2023-06-03 10:20:40): its samples no longer "
                         "give the flow filed"),
              std::string::npos)
        << r.out;
}

// Filing keeps the witness, the gauges' calibration date, the required flow, the form, the
// flowing time and the water used; the history shows them.
TEST_P(CliRegisterTest, FilingKeepsWitnessCalibrationRequiredFlowAndForm) {
    CliRun r = Register({"add", workspace, "-r", "1", "--hydrant", "W-1", "--witness", "P. Dvořák",
                         "--calibrated", "2023-01-15", "--required", "10", "ls", "--form", "csn"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Register({"history", "W-1", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json t = Json::parse(r.out)["tests"][0];
    EXPECT_EQ(t["witness"], "P. Dvořák");
    EXPECT_EQ(t["calibrated"], "2023-01-15");
    // 10 L/s times 60 is 600 L/min: the required flow is kept in the recording's unit, not in the
    // one typed.
    EXPECT_NEAR(t["requiredFlow"].get<double>(), 600.0, 1e-9); // the recording's L/min
    EXPECT_EQ(t["form"], "csn");
    EXPECT_DOUBLE_EQ(t["flowingSeconds"].get<double>(), 19); // 3000 L/min for 19 s
    // 3000 L/min is 50 L each second, and 19 seconds of it make 950 L.
    EXPECT_NEAR(t["waterUsed"].get<double>(), 950, 1e-3);
    EXPECT_EQ(t["volumeUnit"], "L");
    r = Register({"history", "W-1"});
    EXPECT_NE(r.out.find(", witness P. Dvořák, gauges calibrated 2023-01-15, required 600.0 L/min "
                         "at 0.2 MPa, ČSN form\n"),
              std::string::npos)
        << r.out;
    // The date has the right form but February has no 30th day, so the calendar is checked too. It
    // counts as a wrong command line, status 2.
    EXPECT_EQ(
        Register({"add", workspace, "-r", "2", "--hydrant", "W-1", "--calibrated", "2023-02-30"})
            .status,
        2);
}

// The list and the exports show each hydrant's flow at 20 psi against its test before and flag
// a fall of more than the share pulvane-register.ini sets (20 % unless it says otherwise).
TEST_P(CliRegisterTest, ListShowsTheTrendAndFlagsAFall) {
    ASSERT_EQ(Register({"add", workspace, "-r", "1", "--hydrant", "T-1"}).status, 0);
    ASSERT_EQ(Register({"add", workspace, "-r", "2", "--hydrant", "T-1"}).status, 0);
    ASSERT_EQ(Register({"add", workspace, "-r", "2", "--hydrant", "T-2"}).status, 0);
    // Both tests start at 70 PSI, so this is 3831.6 / 4920.5 - 1, about -0.2213. The conversion to
    // US gallons would cancel out and is left off.
    const double change = (2000 * std::pow(50.0 / 15, 0.54)) / (3000 * std::pow(2.5, 0.54)) - 1;
    // A fall of 22.1 % is over the default 20 and under 25, so the same two tests are flagged in
    // the first case and not in the second.
    struct Case {
        const char* settings;
        bool flagged;
    } cases[] = {{"", true}, {"flow-fall-percent=25\n", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        // The file is written anew for each case and read by the next run of the program. The
        // register stays the one passed with --db, so only the limit changes.
        WriteAll(Path("pulvane-register.ini"), c.settings);
        CliRun r = Register({"list", "--json"});
        ASSERT_EQ(r.status, 0) << r.err;
        const Json list = Json::parse(r.out);
        // The change keeps its sign, -22.13, while the fall is the same size as a positive number.
        EXPECT_NEAR(list[0]["changePercent"].get<double>(), change * 100, 1e-6);
        EXPECT_NEAR(list[0]["fallPercent"].get<double>(), -change * 100, 1e-6);
        EXPECT_EQ(list[0]["fallFlagged"], c.flagged);
        EXPECT_TRUE(list[1]["changePercent"].is_null()); // one test only
        EXPECT_EQ(list[1]["fallFlagged"], false);
        r = Register({"list"});
        // The text list rounds to whole percent and uses the typographic minus sign U+2212, not a
        // hyphen.
        EXPECT_NE(
            r.out.find(std::string("\tchange \u2212") + "22 %" + (c.flagged ? " fall" : "") + "\t"),
            std::string::npos)
            << r.out;
        ASSERT_EQ(Register({"export", "--csv", Path("h.csv")}).status, 0);
        const std::string csv = ReadAll(Path("h.csv"));
        // The CSV keeps one decimal and a plain hyphen, the form in which other programs read a
        // negative number. The next column is empty when the fall is not flagged.
        EXPECT_NE(csv.find(c.flagged ? ",-22.1,fall," : ",-22.1,,"), std::string::npos) << csv;
    }
}

// Corrections and deletions from the command line, each with its reason, and the audit trail
// they leave in the history and in `register audit`.
TEST_P(CliRegisterTest, EditDeleteAndAudit) {
    ASSERT_EQ(
        Register({"add", workspace, "-r", "1", "--hydrant", "E-1", "--technician", "J. Novák"})
            .status,
        0);
    ASSERT_EQ(Register({"add", workspace, "-r", "2", "--hydrant", "E-1"}).status, 0);
    // Test numbers run through the whole register, so this is test 3 although it is the first of
    // E-2.
    ASSERT_EQ(Register({"add", workspace, "-r", "2", "--hydrant", "E-2"}).status, 0);
    CliRun r = Register({"edit", "E-1", "--label", "U mostu", "--lat", "50.1", "--lon", "14.4",
                         "--reason", "the plate was read again"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Corrected hydrant E-1\n");
    r = Register({"edit", "E-1", "--test", "1", "--technician", "P. Dvořák", "--notes", "windy",
                  "--reason", "the other crew"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Corrected test 1 of hydrant E-1\n");
    r = Register({"delete-test", "E-1", "--test", "2", "--reason", "filed twice"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Deleted test 2 of hydrant E-1\n");

    // These run after the corrections above, and several depend on them: the label is already \"U
    // mostu\", and E-1 still has test 1. Test 3 exists but belongs to E-2, so E-1 must not reach
    // it. A missing reason is a wrong command line, a blank one is refused by the register.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } refusals[] = {
        {{"edit", "E-1", "--reason", "why"}, 2, "give what to change"},
        {{"edit", "E-1", "--label", "x"}, 2, "--reason is required"},
        {{"edit", "E-1", "--technician", "x", "--reason", "why"},
         2,
         "--technician goes with --test"},
        {{"edit", "E-1", "--label", "U mostu", "--reason", "why"}, 1, "Nothing to change"},
        {{"edit", "E-1", "--label", "x", "--reason", " "}, 1, "Give the reason for the change."},
        {{"delete-test", "E-1", "--test", "3", "--reason", "why"},
         1,
         "hydrant \"E-1\" has no test 3"},
        {{"delete", "E-1", "--reason", "why"}, 1, "Hydrant E-1 still has 1 test: delete it first."},
        {{"audit", "NOPE"}, 1, "there is no hydrant \"NOPE\" in the register"},
    };
    for (const auto& f : refusals)
        ExpectOneLineFailure(Register(f.args), f.status, f.message);
    // The test goes first: a hydrant that still has tests is not deleted, as the refusal for E-1
    // shows.
    ASSERT_EQ(Register({"delete-test", "E-2", "--test", "3", "--reason", "wrong hydrant"}).status,
              0);
    ASSERT_EQ(Register({"delete", "E-2", "--reason", "no such hydrant"}).status, 0);

    r = Register({"history", "E-1", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json history = Json::parse(r.out);
    EXPECT_EQ(history["hydrant"]["label"], "U mostu");
    ASSERT_EQ(history["tests"].size(), 1u);
    EXPECT_EQ(history["tests"][0]["technician"], "P. Dvořák");
    // Two corrections and one deletion. The refused commands in between left no entry.
    ASSERT_EQ(history["changes"].size(), 3u);
    EXPECT_EQ(history["changes"][0]["action"], "edit-hydrant");
    // Only the fields that were changed are recorded, with the values they had before; coordinates
    // never given are null, not 0.
    EXPECT_EQ(history["changes"][0]["oldValues"],
              Json::parse(R"({"label": "", "latitude": null, "longitude": null})"));
    EXPECT_EQ(history["changes"][1]["oldValues"],
              Json::parse(R"({"technician": "J. Novák", "notes": ""})"));
    EXPECT_EQ(history["changes"][2]["action"], "delete-test");
    EXPECT_EQ(history["changes"][2]["test"], 2);
    EXPECT_EQ(history["changes"][2]["reason"], "filed twice");
    // The name depends on who runs the tests, so only its presence is checked.
    EXPECT_FALSE(history["changes"][2]["changedBy"].get<std::string>().empty());

    r = Register({"history", "E-1"});
    EXPECT_NE(r.out.find("Changes:   3\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  delete-test 2: filed twice\n"), std::string::npos) << r.out;
    // A deleted hydrant's trail stays.
    r = Register({"audit", "E-2", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json trail = Json::parse(r.out);
    // The deletion of test 3 and then of the hydrant itself. The filing is not part of the trail.
    ASSERT_EQ(trail.size(), 2u);
    EXPECT_EQ(trail[1]["action"], "delete-hydrant");
    // The hydrant's row is gone, so the identifier kept in the old values is what still ties the
    // entry to E-2.
    EXPECT_EQ(trail[1]["oldValues"]["identifier"], "E-2");
    r = Register({"audit", "E-2"});
    EXPECT_NE(r.out.find("delete-hydrant: no such hydrant\n  was: {\"id\":"), std::string::npos)
        << r.out;
}

INSTANTIATE_TEST_SUITE_P(Databases, CliRegisterTest,
                         ::testing::Values(SqlDialect::SQLite, SqlDialect::PostgreSQL),
                         [](const auto& info) {
                             // Gives the runs readable names, ending in /SQLite and /PostgreSQL in
                             // place of a number.
                             return info.param == SqlDialect::SQLite ? "SQLite" : "PostgreSQL";
                         });

// The list as its bytes, the same from SQLite and from PostgreSQL for the same register: texts
// that JSON escapes, a hydrant without coordinates, one in another flow unit, one whose only
// test was deleted, a fall flagged, and the identifiers in byte order.
TEST_F(CliTest, RegisterListIsTheSameBytesOnBothDatabases) {
    const std::string workspace = Path("site.zorq");
    // 60 m³/h with a fall from 70 to 60 PSI gives 60 * (50 / 10)^0.54 = 143.09 m³/h, or 630.0 US
    // gal/min, which is class B.
    Storage cubic = HydrantRecording(70, 60, 60, "5/06/2023 10:20:40");
    cubic.flowUnit = FlowUnitCubicMetresPerHour;
    ASSERT_TRUE(WriteWorkspaceFile(workspace,
                                   {HydrantRecording(70, 50, 3000, "3/06/2022 10:20:40"),
                                    HydrantRecording(70, 55, 2000, "3/06/2023 10:20:40"), cubic}));
    std::vector<std::string> registers = {Path("register.sqlite")};
    pgtest::Server& server = pgtest::Server::Get();
    // Without a server the bytes are still checked for SQLite alone.
    if (server.Running())
        registers.push_back(server.NewDatabase("cli_bytes"));
    // Capitals sort before small letters, so a-3 comes last. a-3, due 2023-06-03, is due and A-1,
    // due 2024-06-03, is not, so the bytes hold for a current date between the two. In the plain
    // list a tab inside a label is written as \\t, since tabs separate the columns.
    struct Case {
        std::vector<std::string> args;
        const char* bytes;
    } cases[] = {
        {{"list", "--json"}, R"json([
  {
    "identifier": "A-1",
    "label": "Náměstí \"Míru\" \\ 1\tvchod № 2",
    "address": "Korunní 2\nPraha\u0001",
    "latitude": 50.0755,
    "longitude": 14.4378,
    "tests": 2,
    "lastTest": "2023-06-03 10:20:40",
    "availableFlow20Gpm": 1012.2117825493942,
    "availableFlow20": 3831.638409566122,
    "flowUnit": "L/min",
    "class": "A",
    "due": "2024-06-03",
    "isDue": false,
    "changePercent": -22.129016696986127,
    "fallPercent": 22.129016696986127,
    "fallFlagged": true
  },
  {
    "identifier": "B-2",
    "label": "",
    "address": "",
    "latitude": null,
    "longitude": null,
    "tests": 1,
    "lastTest": "2023-06-05 10:20:40",
    "availableFlow20Gpm": 629.985672501309,
    "availableFlow20": 143.08531130625715,
    "flowUnit": "m³/h",
    "class": "B",
    "due": "2024-06-05",
    "isDue": false,
    "changePercent": null,
    "fallPercent": null,
    "fallFlagged": false
  },
  {
    "identifier": "C-4",
    "label": "",
    "address": "",
    "latitude": null,
    "longitude": null,
    "tests": 0,
    "lastTest": null,
    "availableFlow20Gpm": null,
    "availableFlow20": null,
    "flowUnit": null,
    "class": null,
    "due": null,
    "isDue": false,
    "changePercent": null,
    "fallPercent": null,
    "fallFlagged": false
  },
  {
    "identifier": "a-3",
    "label": "",
    "address": "",
    "latitude": null,
    "longitude": null,
    "tests": 1,
    "lastTest": "2022-06-03 10:20:40",
    "availableFlow20Gpm": 1299.8574560316592,
    "availableFlow20": 4920.495731582504,
    "flowUnit": "L/min",
    "class": "A",
    "due": "2023-06-03",
    "isDue": true,
    "changePercent": null,
    "fallPercent": null,
    "fallFlagged": false
  }
]
)json"},
        {{"list"},
         "A-1\t2023-06-03 10:20:40\tA\t1012.2 US gal/min\tdue 2024-06-03\tchange −22 % "
         "fall\tNáměstí \"Míru\" \\ 1\\tvchod № 2\n"
         "B-2\t2023-06-05 10:20:40\tB\t630.0 US gal/min\tdue 2024-06-05\t\n"
         "C-4\tnever tested\t\n"
         "a-3\t2022-06-03 10:20:40\tA\t1299.9 US gal/min\tdue 2023-06-03 (due now)\t\n"},
        {{"list", "--due", "--json"}, R"json([
  {
    "identifier": "a-3",
    "label": "",
    "address": "",
    "latitude": null,
    "longitude": null,
    "tests": 1,
    "lastTest": "2022-06-03 10:20:40",
    "availableFlow20Gpm": 1299.8574560316592,
    "availableFlow20": 4920.495731582504,
    "flowUnit": "L/min",
    "class": "A",
    "due": "2023-06-03",
    "isDue": true,
    "changePercent": null,
    "fallPercent": null,
    "fallFlagged": false
  }
]
)json"},
        {{"list", "--never-tested"}, "C-4\tnever tested\t\n"},
    };
    for (const std::string& db : registers) {
        SCOPED_TRACE(db);
        auto run = [&](std::vector<std::string> args) {
            args.insert(args.begin(), {"register", "--db", db});
            return Cli(args);
        };
        // The label and address mix quotation marks, a backslash, a tab, a newline, a control
        // character and letters outside ASCII. JSON must escape the first five and may leave the
        // last as they are.
        ASSERT_EQ(run({"add", workspace, "-r", "1", "--hydrant", "A-1", "--label",
                       "N\u00e1m\u011bst\u00ed \"M\u00edru\" \\ 1\tvchod \u2116 2", "--address",
                       "Korunn\u00ed 2\nPraha\x01", "--lat", "50.0755", "--lon", "14.4378"})
                      .status,
                  0);
        ASSERT_EQ(run({"add", workspace, "-r", "2", "--hydrant", "A-1"}).status, 0);
        ASSERT_EQ(run({"add", workspace, "-r", "3", "--hydrant", "B-2"}).status, 0);
        // Filed before C-4 but listed after it, so the order of filing cannot pass for the order
        // of the identifiers.
        ASSERT_EQ(run({"add", workspace, "-r", "1", "--hydrant", "a-3"}).status, 0);
        ASSERT_EQ(run({"add", workspace, "-r", "1", "--hydrant", "C-4"}).status, 0);
        // The test's number is read from the history, so the deletion does not depend on how the
        // database hands out numbers.
        const Json history = Json::parse(run({"history", "C-4", "--json"}).out);
        // Leaves C-4 in the register without a test: it is listed as never tested, with null where
        // a figure would come from a test.
        ASSERT_EQ(run({"delete-test", "C-4", "--test",
                       std::to_string(history["tests"][0]["id"].get<int64_t>()), "--reason",
                       "filed under the wrong hydrant"})
                      .status,
                  0);
        for (const Case& c : cases) {
            const CliRun r = run(c.args);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, c.bytes) << c.args.back();
        }
    }
}

// Opening must recognise a foreign file before writing to it, so a mistyped path costs nobody
// their notes.
TEST_F(CliTest, RegisterThatIsNoDatabaseIsLeftAsItIs) {
    const std::string path = Path("notes.txt");
    WriteAll(path, "hydrant notes, not a database\n");
    const CliRun r = Cli({"register", "--db", path, "list"});
    ExpectOneLineFailure(r, 1, "cannot be opened: not an SQLite database");
    EXPECT_EQ(ReadAll(path), "hydrant notes, not a database\n");
}

// A register file that may only be read lists (saying it is read-only) and refuses changes.
TEST_F(CliTest, ReadOnlyRegisterListsAndRefusesChanges) {
    const std::string db = Path("ro.sqlite"), ws = Path("one.zorq");
    ASSERT_TRUE(WriteWorkspaceFile(ws, {HydrantRecording(70, 50, 3000, "3/06/2023 10:20:40")}));
    ASSERT_EQ(Cli({"register", "--db", db, "add", ws, "--hydrant", "R-1"}).status, 0);
    std::filesystem::permissions(db, std::filesystem::perms(0444));
    // Taken after the filing, so the comparison at the end covers both the listing and the refused
    // edit.
    const std::string bytes = ReadAll(db);
    CliRun r = Cli({"register", "--db", db, "list", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The JSON on stdout still parses because the read-only notice goes to stderr.
    EXPECT_EQ(Json::parse(r.out)[0]["identifier"], "R-1");
    EXPECT_NE(r.err.find("read-only"), std::string::npos) << r.err;
    // A file that cannot be written must not be reported as a broken one.
    EXPECT_EQ(r.err.find("damaged"), std::string::npos) << r.err;
    r = Cli({"register", "--db", db, "edit", "R-1", "--label", "x", "--reason", "why"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("The hydrant register was not changed: the register is read-only"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadAll(db), bytes);
    std::filesystem::permissions(db, std::filesystem::perms(0644));
}

// The message of a server that cannot be reached names the connection without its password.
TEST_F(CliTest, RegisterConnectionFailureHidesThePassword) {
    // libpq takes a host that begins with a slash as the folder of a Unix socket. No server
    // listens in the test's own folder, so the connection fails without using the network.
    const CliRun r =
        Cli({"register", "--db", "postgresql://ops:s3cret@/hydrants?host=" + dir, "list"});
    EXPECT_EQ(r.status, 1);
    // User, database and host stay readable so that the connection can be recognised; only the
    // password is replaced by asterisks.
    EXPECT_NE(r.err.find("The hydrant register postgresql://ops:***@/hydrants?host=" + dir +
                         " cannot be opened: "),
              std::string::npos)
        << r.err;
    // The whole of stderr is searched, because the cause that follows the connection's name could
    // repeat the password too.
    EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << r.err;
}

// Without --db the register of the settings is used: pulvane-register.ini beside the settings
// file names it.
TEST_F(CliTest, RegisterOfTheSettings) {
    WriteAll(Path("pulvane-register.ini"),
             "database=" + Path("team.sqlite") + "\ndue-interval-months=6\n");
    const std::string ws = Path("one.zorq");
    ASSERT_TRUE(WriteWorkspaceFile(ws, {HydrantRecording(70, 50, 3000, "3/06/2023 10:20:40")}));
    ASSERT_EQ(Cli({"register", "add", ws, "--hydrant", "S-1"}).status, 0);
    // The file shows that the filing went to the database named in the settings.
    EXPECT_TRUE(Exists(Path("team.sqlite")));
    const CliRun r = Cli({"register", "list", "--json"});
    // Six months after 2023-06-03, where the default would give 2024-06-03: the interval comes
    // from the same file as the database.
    EXPECT_EQ(Json::parse(r.out)[0]["due"], "2023-12-03");
}

} // namespace
