// The tables of export formats: every entry is whole and unique, and what its writer writes
// reads back in the program's own reader or in what a user opens it with.
#include "RegisterRecordings.h"
#include "TestFiles.h"
#include "formats/Formats.h"
#include "recordings/CsvExport.h"
#include "recordings/WorkspaceFile.h"
#include "recordings/XlsxExport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace {

// A fixed clock for filing the tests and for the list's `today`, so the register's contents do not
// depend on the day the test runs.
const wxDateTime kNow(1, wxDateTime::Jul, 2024, 12, 0, 0);

// One line of a CSV file as its cells (RFC 4180 quotes; no line breaks inside cells here).
std::vector<std::string> CsvCells(const std::string& line) {
    // The list starts with one empty cell, so an empty line reads as one empty cell and n
    // separating commas give n + 1 cells.
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        // A doubled quote inside a quoted cell stands for one quote, and has to be looked for
        // before the branch that ends the cell. In `"A ""north"""` the last three quotes are a
        // pair, which adds a quote, and then the one that closes the cell.
        if (quoted && ch == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            cells.back() += '"';
            // Steps over the second quote of the pair, which the next turn would otherwise take
            // for the closing one.
            ++i;
        } else if (ch == '"') {
            quoted = !quoted;
        } else if (ch == ',' && !quoted) {
            // A comma at the end of the line leaves an empty last cell rather than dropping it.
            cells.emplace_back();
        } else {
            cells.back() += ch;
        }
    }
    return cells;
}

// The line break that ends the text adds no empty line: "a\nb\n" gives two lines. The readers
// below can therefore compare the count with the number of lines written.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Windows ends the lines of text files with CR LF.
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Each sheet of a workbook as "name rows", one line each, as openpyxl reads it; empty where
// no python3 with openpyxl can be run.
std::string WorkbookSheets(const std::string& dir, const std::string& path) {
#ifdef _WIN32
    (void)dir;
    (void)path;
    return std::string();
#else
    const std::string script = dir + "/sheets.py";
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before the command runs it.
    std::ofstream(script) << "import sys, openpyxl\n"
                             "for s in openpyxl.load_workbook(sys.argv[1]).worksheets:\n"
                             "    print(s.title, s.max_row)\n";
    const std::string out = dir + "/sheets.txt";
    // The single quotes keep a path with spaces in one argument. What the script prints goes to a
    // file because `std::system` returns only a status.
    const std::string command = "/usr/bin/python3 '" + script + "' '" + path + "' > '" + out + "'";
    // The output counts only when the command ended with status 0; the empty text otherwise tells
    // the callers to skip their comparison.
    return std::system(command.c_str()) == 0 ? ReadAll(out) : std::string();
#endif
}

// A template because the two tables hold different types that share the members name, extension,
// filter and write. The sets live for one call, so a recording format and a register format may
// both be called "csv".
template <typename Format> void ExpectWholeAndUnique(const std::vector<const Format*>& formats) {
    ASSERT_FALSE(formats.empty());
    std::set<std::string> names, extensions;
    for (const Format* f : formats) {
        SCOPED_TRACE(f->name);
        const std::string name = f->name, extension = f->extension, filter = f->filter;
        // `insert` gives false in `second` when the value was in the set already, which is how a
        // duplicate shows.
        EXPECT_TRUE(names.insert(name).second) << "a second format of this name";
        EXPECT_TRUE(extensions.insert(extension).second) << "a second format of this extension";
        // A name is typed on the command line and is an option of its own in the register's.
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"),
                  std::string::npos);
        // Searching backwards from position 0 can match only there, so this holds only when the
        // extension begins with its dot.
        EXPECT_EQ(extension.rfind('.', 0), 0u);
        // One filter of the dialog: "Text (*.ext)|*.ext".
        EXPECT_NE(filter.find("(*" + extension + ")|*" + extension), std::string::npos) << filter;
        // The dialog's wildcard joins the filters with '|' as well and reads it as pairs of text
        // and pattern, so one more '|' in a filter would shift all the pairs after it.
        EXPECT_EQ(std::count(filter.begin(), filter.end(), '|'), 1) << filter;
        EXPECT_NE(f->write, nullptr);
    }
}

TEST(Formats, EveryEntryIsWholeAndUnique) {
    ExpectWholeAndUnique(RecordingFormats());
    ExpectWholeAndUnique(RegisterFormats());
    for (const RegisterFormat* f : RegisterFormats())
        EXPECT_STRNE(f->cliHelp, "") << f->name;
    // The pointers are compared: the lookup has to hand back the table's own entry, not an equal
    // one.
    for (const RecordingFormat* f : RecordingFormats())
        EXPECT_EQ(FindRecordingFormat(f->name), f);
    for (const RegisterFormat* f : RegisterFormats())
        EXPECT_EQ(FindRegisterFormat(f->name), f);
    // An unknown name and an empty one both give null instead of falling back to a default format.
    EXPECT_EQ(FindRecordingFormat("pdf"), nullptr);
    EXPECT_EQ(FindRecordingFormat(""), nullptr);
    // What pulvane-cli export writes unless told otherwise: the recording's CSV.
    EXPECT_STREQ(RecordingFormats().front()->name, "csv");
}

// The dialogs' wildcards are the filters of the tables, in their order: they begin with the
// texts the dialogs always showed, and a new format's filter comes after them.
TEST(Formats, DialogWildcardsComeFromTheTables) {
    auto startsWith = [](const wxString& text, const char* start) {
        return text.StartsWith(wxString::FromUTF8(start));
    };
    const wxString recordings = FileDialogWildcard(ExportDialogFormats());
    EXPECT_TRUE(startsWith(recordings, "Soubory aplikace Excel (*.csv)|*.csv|"
                                       "Excel workbook, every recording (*.xlsx)|*.xlsx"))
        << recordings;
    const wxString hydrants = FileDialogWildcard(AvailableRegisterFormats());
    EXPECT_TRUE(startsWith(hydrants, XlsxExportAvailable() ? "GeoJSON points (*.geojson)|*.geojson|"
                                                             "CSV table (*.csv)|*.csv|"
                                                             "Excel workbook (*.xlsx)|*.xlsx"
                                                           : "GeoJSON points (*.geojson)|*.geojson|"
                                                             "CSV table (*.csv)|*.csv"))
        << hydrants;
    // The comparisons above look at the beginning only. This count requires the filter of every
    // offered format to be somewhere in the wildcard, including those added later.
    size_t filters = 0;
    for (const RecordingFormat* f : ExportDialogFormats())
        filters += recordings.Contains(wxString::FromUTF8(f->filter)) ? 1 : 0;
    EXPECT_EQ(filters, ExportDialogFormats().size());
}

TEST(Formats, DialogAnswerPicksTheFilterOrTheTypedExtension) {
    // The filter indexes in the cases are positions in this list: 0 is csv and 1 is xlsx.
    const std::vector<const RecordingFormat*> offered = ExportDialogFormats();
    // With the first filter, or none (-1), a typed extension of an offered format decides,
    // whatever its case; any later filter wins over the name. Only the last extension counts, so
    // "run.xlsx.old" stays with csv.
    struct Case {
        int filterIndex;
        const char* typed;
        const char* format;
    } cases[] = {
        // clang-format off
        {0, "/d/run", "csv"},
        {0, "/d/run.csv", "csv"},
        {0, "/d/run.XLSX", "xlsx"}, // typed while the first filter is still shown
        {-1, "/d/run.xlsx", "xlsx"},
        {1, "/d/run", "xlsx"},
        {1, "/d/run.csv", "xlsx"},  // the filter chosen wins over the name
        {0, "/d/run.xlsx.old", "csv"},
        // clang-format on
    };
    for (const Case& c : cases)
        EXPECT_STREQ(FormatOfDialogAnswer(offered, c.filterIndex, c.typed).name, c.format)
            << c.filterIndex << " " << c.typed;
    // A filter index past the last filter is the last.
    EXPECT_EQ(&FormatOfDialogAnswer(offered, static_cast<int>(offered.size()) + 5, "/d/run"),
              offered.back());
}

// Two recordings that differ in flow unit, sample count and title, so that a writer taking the
// wrong one is noticed.
Workspace TwoRecordings() {
    Workspace ws;
    for (int unit : {2, 0}) {
        Storage s("16/04/2024 9:12:30", 1000, 1, false, unit, static_cast<int32_t>(ws.size() + 1));
        s.SetPressureCalibration(102, 4, 9, 98);
        // `ws` still holds only the recordings before this one, so the first gets 3 samples and
        // the second 4.
        for (int k = 0; k < 3 + static_cast<int>(ws.size()); ++k)
            s.AddRawSample(static_cast<uint16_t>(100 + 10 * k), static_cast<uint16_t>(300 + k));
        // The comma and the quotes are there to make the CSV writer quote its cells. This has to
        // come before `push_back`, while `ws` is empty for the first recording.
        s.SetTitle(ws.empty() ? "Hydrant, north" : "Pump \"B\"");
        ws.push_back(s);
    }
    return ws;
}

// What each recording format's file must read back as; a new format adds its reader here.
using RecordingReadBack =
    std::function<void(const std::string& dir, const std::string& path, const Workspace& ws)>;

// Keyed by the format's name; the test fails for a format that has no entry here. An ASSERT inside
// a reader leaves that reader only, not the test that called it.
const std::map<std::string, RecordingReadBack>& RecordingReaders() {
    static const std::map<std::string, RecordingReadBack> readers = {
        {"zorq",
         [](const std::string&, const std::string& path, const Workspace& ws) {
             Workspace read;
             ASSERT_TRUE(ReadWorkspaceFile(path, read).Ok());
             // Comparing the formatted texts covers whatever the workspace format holds, without
             // listing the fields here.
             EXPECT_EQ(FormatWorkspace(read), FormatWorkspace(ws));
         }},
        {"csv",
         [](const std::string&, const std::string& path, const Workspace& ws) {
             // The second recording was chosen.
             const Storage& s = ws[1];
             const std::vector<std::string> lines = Lines(ReadAll(path));
             ASSERT_EQ(lines.size(), 6 + static_cast<size_t>(s.GetSampleCount()));
             EXPECT_EQ(CsvCells(lines[0]), (std::vector<std::string>{"File Name", path}));
             EXPECT_EQ(CsvCells(lines[1])[1], "Pump \"B\" 16/04/2024 9:12:30");
             EXPECT_EQ(CsvCells(lines[5])[1], "Prutok (L/min)");
             for (size_t k = 0; k < s.time.size(); ++k) {
                 const std::vector<std::string> cells = CsvCells(lines[6 + k]);
                 ASSERT_EQ(cells.size(), 4u) << lines[6 + k];
                 // The tolerance is the largest rounding error of a value written to two decimals.
                 EXPECT_NEAR(std::stod(cells[0]), s.time[k], 0.005);
                 EXPECT_NEAR(std::stod(cells[1]), s.flow[k], 0.005);
             }
         }},
        {"xlsx",
         [](const std::string& dir, const std::string& path, const Workspace& ws) {
             // An .xlsx file is a ZIP archive, which begins with these two letters. This much is
             // checked even where the workbook cannot be opened.
             EXPECT_EQ(ReadAll(path).substr(0, 2), "PK");
             const std::string sheets = WorkbookSheets(dir, path);
             // The skip returns from this reader only; the calling loop still goes on to the
             // missing folder and to the other formats.
             if (sheets.empty())
                 GTEST_SKIP() << "no python3 with openpyxl to open the workbook";
             const std::vector<std::string> names = XlsxSheetNames(ws);
             std::string expected;
             // Five rows stand above the samples on each sheet, so the sheets have 8 and 9 rows.
             for (size_t i = 0; i < ws.size(); ++i)
                 expected += names[i] + " " + std::to_string(5 + ws[i].GetSampleCount()) + "\n";
             EXPECT_EQ(sheets, expected);
         }},
    };
    return readers;
}

TEST(Formats, EveryRecordingFormatReadsBack) {
    const std::string dir = MakeTempDir("pulvane-formats");
    ASSERT_FALSE(dir.empty());
    const Workspace ws = TwoRecordings();
    for (const RecordingFormat* f : RecordingFormats()) {
        SCOPED_TRACE(f->name);
        const auto reader = RecordingReaders().find(f->name);
        ASSERT_NE(reader, RecordingReaders().end()) << "no reader for this format in the test";
        RecordingExport what;
        what.path = dir + "/out" + f->extension;
        what.shownPath = wxString::FromUTF8(what.path);
        // The whole workspace and the chosen recording are both passed: the csv reader expects
        // only the second recording, the other readers expect both.
        what.recordings = &ws;
        what.recording = &ws[1];
        // The recording's own unit, so that the flows in the file can be compared with `s.flow`
        // without conversion.
        what.flowUnit = ws[1].Units().flow;
        std::string error;
        ASSERT_TRUE(f->write(what, &error)) << error;
        reader->second(dir, what.path, ws);
        // A folder that is not there: nothing written, and the reason.
        what.path = dir + "/no/such/folder/out" + f->extension;
        // Emptied so that the text found below can only come from the call that fails.
        error.clear();
        EXPECT_FALSE(f->write(what, &error));
        EXPECT_NE(error, "");
    }
}

// The register with three hydrants (two with coordinates) and four tests.
class RegisterFormatsTest : public ::testing::Test {
protected:
    // A failed ASSERT in here keeps the test body from running, so the tests can rely on `rows`
    // and `tests` being filled.
    void SetUp() override {
        dir = MakeTempDir("pulvane-register-formats");
        ASSERT_FALSE(dir.empty());
        std::string error;
        reg = HydrantRegister::Open(dir + "/hydrants.sqlite", error);
        ASSERT_TRUE(reg) << error;
        const Storage recording = HydrantRecording();
        // A hydrant's second test is of another recording: one is filed only once.
        const Storage earlier = HydrantRecording(70, 50, 3000, "3/06/2023 10:20:40");
        // The identifiers hold a quote, a semicolon and a comma to try the quoting of cells. The
        // fourth filing repeats the first identifier without coordinates: it adds a test to that
        // hydrant, which keeps the position it had.
        struct Filing {
            const char* identifier;
            std::optional<double> lat, lon;
            const Storage* recording;
        } filings[] = {{"A \"north\"", 49.19, 16.61, &recording},
                       {"B;2", -33.9, 151.2, &recording},
                       {"C, nowhere", {}, {}, &recording},
                       {"A \"north\"", {}, {}, &earlier}};
        for (const Filing& f : filings) {
            // A new request each time, so that no coordinates carry over from the filing before.
            FilingRequest request;
            request.hydrant.identifier = f.identifier;
            request.hydrant.latitude = f.lat;
            request.hydrant.longitude = f.lon;
            request.recording = f.recording;
            request.now = kNow;
            ASSERT_TRUE(reg->FileTest(request, error)) << error;
        }
        HydrantQuery query;
        query.today = kNow;
        query.withNotes = true;
        ASSERT_TRUE(reg->ListHydrants(query, rows, error)) << error;
        ASSERT_TRUE(reg->AllTests(tests, error)) << error;
    }

    std::string dir;
    std::unique_ptr<HydrantRegister> reg;
    // One row for each hydrant, three in all; the readers expect them in the order A, B, C.
    std::vector<HydrantStatus> rows;
    std::vector<FiledTest> tests;
};

TEST_F(RegisterFormatsTest, EveryRegisterFormatReadsBack) {
    using ReadBack = std::function<void(const std::string& path)>;
    // The readers capture the fixture by reference, for `dir`, and are used only within this test.
    const std::map<std::string, ReadBack> readers = {
        {"geojson",
         [&](const std::string& path) {
             const nlohmann::json doc = nlohmann::json::parse(ReadAll(path));
             EXPECT_EQ(doc["type"], "FeatureCollection");
             // The third hydrant has no coordinates and so no point on the map.
             ASSERT_EQ(doc["features"].size(), 2u);
             EXPECT_EQ(doc["features"][0]["properties"]["identifier"], "A \"north\"");
             // GeoJSON puts the longitude first, the reverse of the order in the filings.
             EXPECT_EQ(doc["features"][1]["geometry"]["coordinates"],
                       nlohmann::json::parse("[151.2, -33.9]"));
         }},
        {"csv",
         [&](const std::string& path) {
             const std::vector<std::string> lines = Lines(ReadAll(path));
             // A header and three hydrants.
             ASSERT_EQ(lines.size(), 4u);
             EXPECT_EQ(CsvCells(lines[0])[0], "identifier");
             std::vector<std::string> identifiers;
             for (size_t i = 1; i < lines.size(); ++i)
                 identifiers.push_back(CsvCells(lines[i])[0]);
             EXPECT_EQ(identifiers, (std::vector<std::string>{"A \"north\"", "B;2", "C, nowhere"}));
             EXPECT_EQ(CsvCells(lines[1])[5], "2"); // its tests
         }},
        {"xlsx",
         [&](const std::string& path) {
             EXPECT_EQ(ReadAll(path).substr(0, 2), "PK");
             const std::string sheets = WorkbookSheets(dir, path);
             if (sheets.empty())
                 GTEST_SKIP() << "no python3 with openpyxl to open the workbook";
             // A header row on each sheet, then three hydrants on one and four tests on the other.
             EXPECT_EQ(sheets, "Hydrants 4\nTests 5\n");
         }},
    };
    // Only the formats this build can write, since the workbook may be unavailable; its reader
    // then goes unused.
    for (const RegisterFormat* f : AvailableRegisterFormats()) {
        SCOPED_TRACE(f->name);
        const auto reader = readers.find(f->name);
        ASSERT_NE(reader, readers.end()) << "no reader for this format in the test";
        const std::string path = dir + "/register" + f->extension;
        const RegisterExportResult r = f->write({rows, tests}, path);
        ASSERT_TRUE(r.ok) << r.error;
        // A hydrant that a format leaves out still has to be counted: three rows with one lacking
        // coordinates make 2 written and 1 skipped where a position is needed.
        EXPECT_EQ(r.written + r.skipped, rows.size());
        reader->second(path);
        EXPECT_FALSE(f->write({rows, tests}, dir + "/no/such/folder/r" + f->extension).ok);
    }
}

} // namespace
