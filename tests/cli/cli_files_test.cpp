// pulvane-cli's file commands on the fixtures of every workspace format: show and its JSON
// hold what the program's reader reads, export writes the program's CSV bytes, convert keeps
// the recordings, and failures leave existing files whole.
#include "CliTestSupport.h"
#include "recordings/CsvExport.h"
#include "files/SafeFile.h"
#include "recordings/WorkspaceFile.h"
#include "units/UnitLabels.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

using namespace clitest;
using Json = nlohmann::json;

namespace {

// One workspace file under test with the values show must report for it. The expectations are
// written by hand here, so a reader that misjudges the format or the unit cannot agree with
// itself.
struct FormatFixture {
    const char* name;
    int32_t format;   // the mark show reports
    int32_t flowUnit; // the flow-unit setting the file carries
};

// Two fixtures carry the mark 430000, so the file name and not the mark tells the cases apart. The
// 460000 file has a flow unit other than 0, which makes a lost unit visible in the tests below.
const FormatFixture kFixtures[] = {
    {"workspace_nomark.zorq", 0, 0},      {"workspace_410000.zorq", 410000, 0},
    {"workspace_430000.zorq", 430000, 0}, {"workspace_cp1250.zorq", 430000, 0},
    {"workspace_460000.zorq", 460000, 2}, {"workspace_480000.zorq", 480000, 0},
};

// Gives the test its readable suffix: the 10 characters of the prefix and the 5 of the extension
// go, so "workspace_nomark.zorq" (21 characters) leaves the 6 of "nomark". GoogleTest accepts just
// letters, digits and underscores here and needs each name to be unique, so a new fixture must
// keep to the same pattern.
std::string FixtureName(const ::testing::TestParamInfo<FormatFixture>& info) {
    std::string name = info.param.name;
    return name.substr(10, name.size() - 15); // "workspace_" … ".zorq"
}

// The buffer utf8_str() returns may be a temporary, so the bytes are copied into a string before
// it goes away.
std::string U8(const wxString& s) {
    return std::string(s.utf8_str());
}

// The JSON of one recording holds exactly what the program's reader made of it.
void ExpectRecording(const Json& j, const Storage& s) {
    EXPECT_EQ(j["title"], U8(s.title));
    EXPECT_EQ(j["startText"], U8(s.startText));
    EXPECT_EQ(j["note"], U8(s.note));
    EXPECT_EQ(j["serial"], s.serial);
    EXPECT_EQ(j["textBox"], U8(s.textBox));
    EXPECT_EQ(j["textBoxX"], s.textBoxX);
    EXPECT_EQ(j["textBoxY"], s.textBoxY);
    // The JSON number is parsed as a double, so it is narrowed to float before the comparison. A
    // float 0.1 widened to double is 0.100000001..., which would not equal the 0.1 read from the
    // text.
    EXPECT_EQ(j["targetFlow"].get<float>(), s.targetFlow);
    EXPECT_EQ(j["interval"], s.interval);
    EXPECT_EQ(j["pressureUnit"], s.pressureUnit);
    EXPECT_EQ(j["metric"], s.metric);
    EXPECT_EQ(j["spareFlag"], s.spareFlag);
    EXPECT_EQ(j["sampleCount"], s.GetSampleCount());
    EXPECT_EQ(j["totalVolume"].get<float>(), s.GetTotalVolume());
    // The loop below indexes the JSON array by the reader's count, so a different length has to
    // stop here. ASSERT leaves just this helper; the calling test goes on with its next recording.
    ASSERT_EQ(j["samples"].size(), static_cast<size_t>(s.GetSampleCount()));
    for (int32_t i = 0; i < s.GetSampleCount(); ++i) {
        float t, f, p, v;
        s.GetSample(i, t, f, p, v);
        const Json& sample = j["samples"][static_cast<size_t>(i)];
        // Four values in the order time, flow, pressure, volume. The size is asserted first
        // because indexing a const JSON array past its end is undefined.
        ASSERT_EQ(sample.size(), 4u);
        EXPECT_EQ(sample[0].get<float>(), t) << "sample " << i;
        EXPECT_EQ(sample[1].get<float>(), f) << "sample " << i;
        EXPECT_EQ(sample[2].get<float>(), p) << "sample " << i;
        EXPECT_EQ(sample[3].get<float>(), v) << "sample " << i;
    }
}

// The first `lines` lines of a file, to cut it short.
std::string FirstLines(const std::string& text, int lines) {
    // Each round moves end just past the next newline, so "480000\n0\n" cut to 1 line gives end 7
    // and the text "480000\n", newline included. The text must hold at least that many newlines: a
    // failed find gives npos, and npos + 1 wraps to 0.
    size_t end = 0;
    for (int i = 0; i < lines; ++i)
        end = text.find('\n', end) + 1;
    return text.substr(0, end);
}

// Joins the command-line fixture with a FormatFixture parameter, so each TEST_P below runs once
// for every entry of kFixtures, with a CliTest set up anew each time.
class EveryFormat : public CliTest, public ::testing::WithParamInterface<FormatFixture> {};

} // namespace

TEST_P(EveryFormat, ShowJsonHoldsWhatTheProgramReads) {
    const std::string file = Fixture(GetParam().name);
    Workspace want;
    // The expected recordings come from calling the reader directly, and the command's JSON is
    // then held against them. What is tested is that show loses or alters nothing on the way out,
    // not that the reader itself is right.
    ASSERT_TRUE(ReadWorkspaceFile(file, want).Ok());

    const CliRun r = Cli({"show", file, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Json doc = Json::parse(r.out);
    EXPECT_EQ(doc["file"], file);
    EXPECT_EQ(doc["format"], GetParam().format);
    EXPECT_EQ(doc["flowUnit"], GetParam().flowUnit);
    // Asserted before the loop, which uses the reader's count to index the JSON array.
    ASSERT_EQ(doc["recordings"].size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("recording " + std::to_string(i + 1));
        ExpectRecording(doc["recordings"][i], want[i]);
    }
}

TEST_P(EveryFormat, ConvertThenShowGivesTheSameRecordings) {
    const std::string file = Fixture(GetParam().name);
    const std::string converted = Path("converted.zorq");
    const CliRun c = Cli({"convert", file, "-o", converted});
    ASSERT_EQ(c.status, 0) << c.err;
    // The newline is part of the comparison, so the mark must be the whole first line. Whatever
    // format came in, the output carries the mark 480000.
    EXPECT_EQ(FirstLines(ReadAll(converted), 1), "480000\n");

    // The exit statuses are not looked at here: if a run printed no JSON, parse would throw and
    // the test would fail anyway.
    const Json before = Json::parse(Cli({"show", file, "--json"}).out);
    const Json after = Json::parse(Cli({"show", converted, "--json"}).out);
    EXPECT_EQ(after["format"], 480000);
    EXPECT_EQ(after["flowUnit"], before["flowUnit"]);
    // Both sides were printed by the same command, so the JSON can be compared whole, without
    // narrowing numbers to float as ExpectRecording must.
    EXPECT_EQ(after["recordings"], before["recordings"]);
}

// ValuesIn copies the table, and FixtureName supplies the last part of each test name, for example
// "nomark" or "cp1250".
INSTANTIATE_TEST_SUITE_P(Fixtures, EveryFormat, ::testing::ValuesIn(kFixtures), FixtureName);

TEST_F(CliTest, ShowTextListsEachRecording) {
    const CliRun r = Cli({"show", Fixture("workspace_480000.zorq")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Each entry is searched for as a substring, so other lines may stand between entries. Within
    // one entry the line breaks count: the title must directly follow "Recording 1", and the start
    // must follow the title. The text box is expected with a backslash and an n, so it takes up
    // one output line.
    for (const char* line : {
             "Format:          480000\n",
             "Flow unit:       0 (L/min)\n",
             "Recordings:      3\n",
             "Recording 1\n  Title:           Pamet 3\n  Start:           8/06/2023 10:00:00\n",
             "  Text box:        Ab\\nč\n  Text box at:     12, -4\n  Target flow:     25.5 "
             "L/min\n",
             "Recording 3\n",
             "  Metric:          0 (US gallons)\n",
         })
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin:\n" << r.out;

    // A file without a mark is reported as format 0, and the words beside the number tell the user
    // that the 0 was not read from the file.
    EXPECT_NE(
        Cli({"show", Fixture("workspace_nomark.zorq")}).out.find("Format:          0 (no mark)"),
        std::string::npos);
}

TEST_F(CliTest, ShowOfADamagedFileShowsTheCompleteRecordingsAndFails) {
    const std::string damaged = Path("damaged.zorq");
    // Format mark, count 3, recording 1 (12 lines and 2 samples), then half of recording 2.
    WriteAll(damaged, FirstLines(ReadAll(Fixture("workspace_480000.zorq")), 2 + 14 + 6));
    // The command both fails and prints: the status and the error line report the damage, while
    // standard output still holds a complete JSON document that a script can parse.
    const CliRun r = Cli({"show", damaged, "--json"});
    ExpectOneLineFailure(r, kCliFailure, "the file is damaged at line");
    EXPECT_NE(r.err.find("the 1 complete recording before it is shown"), std::string::npos);
    EXPECT_EQ(Json::parse(r.out)["recordings"].size(), 1u);
}

TEST_F(CliTest, UnreadableFilesAreReportedAsTheProgramReportsThem) {
    const std::string garbage = Path("garbage.zorq");
    WriteAll(garbage, "not a workspace\n");
    // Three ways to be unreadable: no such file, a file that is no workspace, and a folder. The
    // same message is expected for all three, with the path as it was given.
    for (const std::string& file : {Path("missing.zorq"), garbage, dir}) {
        SCOPED_TRACE(file);
        for (const std::vector<std::string>& args : {std::vector<std::string>{"show", file},
                                                     {"export", file, "-o", Path("out.csv")},
                                                     {"convert", file, "-o", Path("out.zorq")}}) {
            const CliRun r = Cli(args);
            ExpectOneLineFailure(r, kCliFailure, "Cannot open File for Reading: " + file);
            EXPECT_EQ(r.out, "");
        }
        // Checked after both writing commands have run on this input, so neither may have created
        // its output before finding the input unreadable.
        EXPECT_FALSE(Exists(Path("out.csv")));
        EXPECT_FALSE(Exists(Path("out.zorq")));
    }
}

TEST_F(CliTest, ExportWritesTheProgramsCsvBytes) {
    // Unit 1 is chosen because no case below expects it. An export that took its unit from the
    // settings file would therefore differ from the expected bytes in every case.
    settings = SettingsFileWithFlowUnit(dir, 1); // L/s in the settings file
    struct Case {
        const char* fixture;
        int recording;
        const char* option; // --flow-unit, or nothing
        int flowUnit;       // the unit the values are written in; -1: as they were saved
    } cases[] = {
        // As saved, not in the settings file's unit.
        {"workspace_480000.zorq", 1, nullptr, -1},
        {"workspace_480000.zorq", 3, nullptr, -1}, // a gallon recording
        {"workspace_460000.zorq", 1, nullptr, -1}, // a file saved in m3/h
        {"workspace_410000.zorq", 1, nullptr, -1}, // old formats open as L/min
        {"workspace_cp1250.zorq", 1, "m3h", 2},    // the option converts
        {"workspace_480000.zorq", 2, "gpm", 3},
        {"workspace_480000.zorq", 3, "lmin", 0}, // a gallon recording in litres
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " #" + std::to_string(c.recording));
        // The detour through "sub/.." makes the path untidy on purpose: the CSV's first line must
        // name export.csv without it. The folder sub has to exist, since the system looks it up to
        // resolve the "..". It is made on the first round, and the later mkdir calls fail
        // harmlessly because it is already there.
        const std::string out = Path("sub/../export.csv");
        std::vector<std::string> args{"export", Fixture(c.fixture), "-o",
                                      out,      "--recording",      std::to_string(c.recording)};
        if (c.option)
            args.insert(args.end(), {"--flow-unit", c.option});
        ::mkdir(Path("sub").c_str(), 0700);
        const CliRun r = Cli(args);
        ASSERT_EQ(r.status, 0) << r.err;

        Workspace ws;
        ReadWorkspaceFile(Fixture(c.fixture), ws);
        // Recordings are numbered from 1 on the command line and from 0 in the workspace, hence
        // the minus one.
        const Storage& recording = ws[static_cast<size_t>(c.recording - 1)];
        // The first line names the file as a file dialog would: absolute and tidy.
        EXPECT_EQ(ReadAll(out),
                  FormatCsv(wxString::FromUTF8(Path("export.csv")), recording,
                            c.flowUnit < 0 ? std::nullopt
                                           : std::optional<FlowUnit>(FlowUnitOfCode(c.flowUnit))));
    }
}

// Each recording of a file is labelled in the unit its own values were saved in.
TEST_F(CliTest, ExportNamesEachRecordingsOwnFlowUnit) {
    const std::string file = Path("mixed.zorq");
    Workspace ws;
    // The two recordings are saved in different units, 2 (m³/h) and then 0 (L/min). The headers
    // below are listed in the same order, so headers[n - 1] belongs to recording n.
    for (int unit : {2, 0}) {
        Storage s("16/04/2024 9:12:30", 1000, 1, false, unit, static_cast<int32_t>(ws.size() + 1));
        s.SetPressureCalibration(102, 4, 9, 98);
        s.AddRawSample(100, 300);
        ws.push_back(s);
    }
    ASSERT_TRUE(WriteWorkspaceFile(file, ws));
    const char* const headers[] = {"Cas (s),Prutok (M³/h),Objem (M³),Tlak (Bar)",
                                   "Cas (s),Prutok (L/min),Objem (L),Tlak (Bar)"};
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const std::string out = Path("mixed.csv");
        const CliRun r = Cli({"export", file, "-r", std::to_string(n), "-o", out});
        ASSERT_EQ(r.status, 0) << r.err;
        // The newlines on both sides make the header match as a whole line and not as part of a
        // longer one.
        EXPECT_NE(ReadAll(out).find(std::string("\n") + headers[n - 1] + "\n"), std::string::npos)
            << ReadAll(out);
    }
}

// --flow-unit converts: every flow is the saved one times the unit's factor and every volume
// the saved one times the factor of the volume beside that unit, under that unit's labels, in
// the CSV and in the workbook alike; the pressures stay. (It used to rename the columns only.)
TEST_F(CliTest, ExportInAnotherFlowUnitConvertsTheValues) {
    const std::string file = Path("litres.zorq");
    Storage saved("16/04/2024 9:12:30", 1000, 1, false, FlowUnitLitresPerMinute, 1);
    saved.pressureUnit = PressureUnitBar;
    // The flows and volumes are set independently with AddSample, so each column's conversion is
    // checked on its own numbers. The volumes are small enough to show what two decimals lose and
    // the workbook keeps.
    const float flows[] = {100, 250.5f, 1234}, volumes[] = {1.67f, 5.85f, 26.42f};
    for (int i = 0; i < 3; ++i)
        saved.AddSample(static_cast<float>(i + 1), flows[i], 3.2f, volumes[i]);
    ASSERT_TRUE(WriteWorkspaceFile(file, {saved}));
    // Litres in one US gallon; dividing by it turns L/min into gallons per minute and litres into
    // gallons.
    const double gallon = 3.785411784;
    // Flow and volume have separate factors because the volume unit does not always change with
    // the flow unit. L/s divides the flow by 60 but leaves litres alone, while m³/h multiplies the
    // flow by 60 / 1000 = 0.06 and the volume by 0.001. So 250.5 L/min becomes 4.175 L/s or 15.03
    // m³/h. The column labels and the unit named in the command's message are spelled differently,
    // so both are listed.
    const struct {
        FlowUnit unit;
        double flowFactor, volumeFactor;
        const char *flowLabel, *volumeLabel, *wrote;
    } cases[] = {
        {FlowUnitLitresPerMinute, 1, 1, "L/min", "L", "L/min"},
        {FlowUnitLitresPerSecond, 1 / 60.0, 1, "L/s", "L", "L/s"},
        {FlowUnitCubicMetresPerHour, 0.06, 0.001, "M³/h", "M³", "m³/h"},
        {FlowUnitGallonsPerMinute, 1 / gallon, 1 / gallon, "G/min", "G", "US gal/min"},
    };
    // The script prints the heads of row 5, then one line per sample from row 6 on. repr gives the
    // shortest text that reads back as the same number, which is what the comparison further down
    // relies on.
    const std::string script = Path("columns.py");
    WriteAll(script, "import sys, openpyxl\n"
                     "s = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                     "print(s['C5'].value + '|' + s['D5'].value + '|' + s['E5'].value)\n"
                     "for r in range(6, s.max_row + 1):\n"
                     "    print(repr(s.cell(r, 3).value), repr(s.cell(r, 4).value),\n"
                     "          repr(s.cell(r, 5).value))\n");
    for (const auto& c : cases) {
        const std::string name = FlowUnitOptionName(c.unit);
        SCOPED_TRACE(name);
        // The labels are the units module's.
        const CsvUnitLabels labels = CsvLabels(WriteFlowIn(saved.Units(), c.unit));
        // The module's labels are held against the hand-written ones first, so a changed label is
        // reported here and not as a puzzling mismatch in the CSV head.
        ASSERT_EQ(labels.flow, wxString::FromUTF8(c.flowLabel));
        ASSERT_EQ(labels.volume, wxString::FromUTF8(c.volumeLabel));

        const std::string csv = Path("out.csv");
        const CliRun r = Cli({"export", file, "--flow-unit", name, "-o", csv});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(std::string(", 3 samples, ") + c.wrote + "\n"), std::string::npos)
            << r.out;
        std::istringstream lines(ReadAll(csv));
        std::string line;
        // Reads six lines and keeps the last: five lines stand above the column heads in the CSV,
        // and the samples follow directly after.
        for (int i = 0; i < 6; ++i)
            std::getline(lines, line);
        EXPECT_EQ(line, std::string("Cas (s),Prutok (") + c.flowLabel + "),Objem (" +
                            c.volumeLabel + "),Tlak (Bar)");
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(std::getline(lines, line));
            double t = 0, flow = 0, volume = 0, pressure = 0;
            // A result of 4 means that all four columns were numbers separated by commas, so the
            // checks below never run on values left at 0.
            ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf", &t, &flow, &volume, &pressure),
                      4)
                << line;
            // Two decimals, of a single-precision value.
            EXPECT_NEAR(flow, flows[i] * c.flowFactor, 0.005 + 1e-6 * flow) << line;
            // Half of the last printed decimal is allowed, plus a relative part for float
            // rounding. In m³ this is coarse: 1.67 L is 0.00167 m³ and prints as 0.00, so the
            // workbook check below is the one that pins small volumes.
            EXPECT_NEAR(volume, volumes[i] * c.volumeFactor, 0.005 + 1e-6 * volume) << line;
            EXPECT_NEAR(pressure, 3.2, 0.005) << line;
        }

        const std::string xlsx = Path("out.xlsx");
        ASSERT_EQ(Cli({"export", file, "--xlsx", "--flow-unit", name, "-o", xlsx}).status, 0);
        // The paths go into the shell command unquoted, so the test folder's name must hold no
        // spaces or shell characters. The test also needs python3 with openpyxl at this place.
        const std::string command =
            "/usr/bin/python3 " + script + " " + xlsx + " > " + Path("columns.txt");
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::istringstream sheet(ReadAll(Path("columns.txt")));
        std::getline(sheet, line);
        EXPECT_EQ(line, std::string("Flow (") + c.flowLabel + ")|Volume (" + c.volumeLabel +
                            ")|Pressure (Bar)");
        // Each value at the precision of the measurement: the cell holds the shortest text of
        // the float written, which reads back as that float.
        auto shortest = [](double value) {
            // to_chars writes no terminating zero, so the string is built from the start of the
            // buffer to the returned end. 32 characters are ample for the shortest text of a
            // float. A whole value such as 100 gives "100", as Python's repr does for the integer
            // openpyxl reads.
            char text[32];
            return std::string(
                text, std::to_chars(text, text + sizeof text, static_cast<float>(value)).ptr);
        };
        for (int i = 0; i < 3; ++i) {
            std::string flow, volume, pressure;
            ASSERT_TRUE(sheet >> flow >> volume >> pressure);
            // The factor is applied in double and the result narrowed to float once, inside
            // shortest. Text is compared exactly here, so an extra rounding step in the export
            // could change the last digit and fail the test.
            EXPECT_EQ(flow, shortest(flows[i] * c.flowFactor));
            EXPECT_EQ(volume, shortest(volumes[i] * c.volumeFactor));
            EXPECT_EQ(pressure, "3.2");
        }
    }
    // Without --flow-unit the values are written as saved.
    const std::string csv = Path("plain.csv");
    ASSERT_EQ(Cli({"export", file, "-o", csv}).status, 0);
    // The same call with no unit given must leave the numbers alone, byte for byte what FormatCsv
    // writes for the recording in memory.
    EXPECT_EQ(ReadAll(csv), FormatCsv(wxString::FromUTF8(csv), saved, std::nullopt));
}

TEST_F(CliTest, ExportOfAMissingRecordingWritesNothing) {
    const std::string out = Path("export.csv");
    // The fixture holds 3 recordings, so 4 is the first number past the end and 99 one far beyond
    // it.
    for (const char* n : {"4", "99"}) {
        const CliRun r = Cli({"export", Fixture("workspace_480000.zorq"), "-r", n, "-o", out});
        ExpectOneLineFailure(r, kCliFailure,
                             std::string("holds 3 recordings: there is no recording ") + n);
    }
    // A mark and a count of 0 make a readable workspace, so the complaint is about the recording
    // and not the file. No -r is given, which shows that export takes recording 1 by default.
    WriteAll(Path("empty.zorq"), "480000\n0\n");
    ExpectOneLineFailure(Cli({"export", Path("empty.zorq"), "-o", out}), kCliFailure,
                         "holds 0 recordings: there is no recording 1");
    // 0 and words are no recording numbers at all.
    for (const char* n : {"0", "-1", "two"})
        ExpectOneLineFailure(Cli({"export", Fixture("workspace_480000.zorq"), "-r", n, "-o", out}),
                             kCliUsage, "--recording");
    // One check for all the runs above: each used the same output path, so a file left by any of
    // them would show here.
    EXPECT_FALSE(Exists(out));
}

TEST_F(CliTest, AFailedWriteLeavesTheExistingFileWhole) {
    const std::string csv = Path("old.csv");
    const std::string zorq = Path("old.zorq");
    WriteAll(csv, "the old export\n");
    WriteAll(zorq, "480000\n0\n");
    // The simulated fault stays on until it is set back to -1. Both commands run first and their
    // results are kept, and the fault is switched off before anything is checked, so the later
    // export in this test and other tests do not meet it.
    SafeFile::SimulateFullDiskAfter(20);
    const CliRun e = Cli({"export", Fixture("workspace_480000.zorq"), "-o", csv});
    const CliRun c = Cli({"convert", Fixture("workspace_410000.zorq"), "-o", zorq});
    SafeFile::SimulateFullDiskAfter(-1);

    // The cause, not the window's guess at a spreadsheet holding the file.
    ExpectOneLineFailure(e, kCliFailure, "Cannot write File " + csv + ": No space left on device");
    EXPECT_EQ(e.err.find("Excel"), std::string::npos) << e.err;
    ExpectOneLineFailure(c, kCliFailure, "Cannot write File " + zorq + ": No space left on device");
    // Both targets held known text before the runs, so a truncated or half-written file would
    // differ from it.
    EXPECT_EQ(ReadAll(csv), "the old export\n");
    EXPECT_EQ(ReadAll(zorq), "480000\n0\n");

    // A folder that does not exist.
    ExpectOneLineFailure(
        Cli({"export", Fixture("workspace_480000.zorq"), "-o", Path("no/such/folder.csv")}),
        kCliFailure,
        "Cannot write File " + Path("no/such/folder.csv") + ": the folder " + Path("no/such") +
            " does not exist");
}

// -o never replaces what is not a regular file: a FIFO, a device, a socket or a folder stays
// as it was, also behind a symbolic link. Each command checks before it writes anything.
TEST_F(CliTest, OutputsAreOnlyRegularFilesOrNewNames) {
    // One target of each refused kind. "null" and "to-fifo" reach a device and a FIFO through
    // links, and "dangling" points to a name that does not exist and must not be created through
    // the link.
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(Path("folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("/dev/null", Path("null").c_str()), 0);
    ASSERT_EQ(::symlink(Path("fifo").c_str(), Path("to-fifo").c_str()), 0);
    ASSERT_EQ(::symlink(Path("gone").c_str(), Path("dangling").c_str()), 0);
    const std::string ws = Fixture("workspace_480000.zorq");
    // Each command ends with -o, so the target's path can simply be appended as its value.
    const std::vector<std::vector<std::string>> commands = {
        {"export", ws, "-o"},
        {"convert", ws, "-o"},
        {"download", "-o"},
        {"live", "--duration", "2", "-o"},
    };
    struct Target {
        const char* name;
        const char* reason;
    } targets[] = {
        {"fifo", "not a regular file"},    {"null", "not a regular file"},
        {"to-fifo", "not a regular file"}, {"dangling", "not a regular file"},
        {"folder", "Is a directory"},
    };
    for (const std::vector<std::string>& command : commands) {
        for (const Target& t : targets) {
            // The log is cleared before every run, so the check for live logging at the end of the
            // round sees this command's requests alone.
            vlog::Reset();
            std::vector<std::string> args = command;
            args.push_back(Path(t.name));
            // The target must be checked before it is opened: opening a FIFO for writing waits
            // until someone reads from it, so a command that did so would hang here instead of
            // failing.
            const CliRun r = Cli(args);
            ExpectOneLineFailure(r, kCliFailure, std::string(t.reason));
            EXPECT_NE(r.err.find(Path(t.name)), std::string::npos) << r.err;
            // Live logging is never switched on for an output that cannot be written.
            EXPECT_TRUE(vlog::LogOf(vlog::kReqLiveLogging).empty()) << command[0];
        }
    }
    struct stat st;
    EXPECT_TRUE(::stat(Path("fifo").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    // lstat looks at the link itself, where stat would follow it. The link must still be there,
    // and the next line checks that the device behind it is still a character device.
    EXPECT_TRUE(::lstat(Path("null").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    EXPECT_TRUE(::stat("/dev/null", &st) == 0 && S_ISCHR(st.st_mode));
    EXPECT_TRUE(::stat(Path("folder").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    EXPECT_FALSE(Exists(Path("gone")));
}

// A symbolic link to a regular file is written through: the file it names gets the new bytes
// and the link stays.
TEST_F(CliTest, AnOutputThroughASymbolicLinkWritesTheFileItNames) {
    WriteAll(Path("real.zorq"), "480000\n0\n");
    WriteAll(Path("real.csv"), "old\n");
    // A relative link target counts from the link's own folder, not from the working directory, so
    // this link and the absolute one below cover both ways of resolving it.
    ASSERT_EQ(::symlink("real.zorq", Path("link.zorq").c_str()), 0);
    ASSERT_EQ(::symlink(Path("real.csv").c_str(), Path("link.csv").c_str()), 0);
    const std::string ws = Fixture("workspace_480000.zorq");
    EXPECT_EQ(Cli({"convert", ws, "-o", Path("link.zorq")}).status, kCliOk);
    EXPECT_EQ(Cli({"export", ws, "-o", Path("link.csv")}).status, kCliOk);
    struct stat st;
    EXPECT_TRUE(::lstat(Path("link.zorq").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    EXPECT_TRUE(::lstat(Path("link.csv").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    // The input already has the mark 480000, and converting it gives back the same bytes, so the
    // input itself serves as the expected result.
    EXPECT_EQ(ReadAll(Path("real.zorq")), ReadAll(ws));
    EXPECT_NE(ReadAll(Path("real.csv")), "old\n");
}

// A file name of 255 bytes, the longest a folder takes, is written (the temporary file has a
// short name of its own).
TEST_F(CliTest, OutputNamesOfTheLongestLengthAreWritten) {
    const std::string ws = Fixture("workspace_480000.zorq");
    // 250 characters and the 5 of ".zorq" make 255, as do 251 and the 4 of ".csv" below. A
    // temporary name formed by adding to the output name would be too long to create.
    const std::string zorq = Path(std::string(250, 'z') + ".zorq");
    const std::string csv = Path(std::string(251, 'c') + ".csv");
    EXPECT_EQ(Cli({"convert", ws, "-o", zorq}).status, kCliOk);
    EXPECT_EQ(Cli({"export", ws, "-o", csv}).status, kCliOk);
    // The first run created a new name; this one has to replace an existing file whose name is
    // just as long.
    EXPECT_EQ(Cli({"convert", ws, "-o", zorq}).status, kCliOk) << "and replaced";
    EXPECT_EQ(ReadAll(zorq), ReadAll(ws));
    EXPECT_TRUE(Exists(csv));
}

// Results that cannot be written to standard output are a failure, told on stderr.
TEST_F(CliTest, AFailedStandardOutputFailsTheCommand) {
    // A stream whose every write fails, as on a full disk.
    struct FullDisk : std::streambuf {
        // The streambuf has no buffer of its own, so each character written ends up here.
        // Returning eof makes the ostream set its bad state, which is how the command can notice
        // the failure.
        int_type overflow(int_type) override { return traits_type::eof(); }
    };
    const std::string ws = Fixture("workspace_480000.zorq");
    const std::vector<std::vector<std::string>> commands = {
        {"show", ws},
        {"show", ws, "--json"},
        {"summary", ws},
        {"info"},
    };
    for (const std::vector<std::string>& args : commands) {
        FullDisk full;
        std::ostream out(&full);
        std::ostringstream err;
        CliEnvironment env = Env();
        // A stream can tell that a write failed but not why, so the environment supplies the error
        // number. ENOSPC is what puts "No space left on device" into the expected message.
        env.outputErrno = [] { return ENOSPC; };
        // RunCli is called directly because the test needs its own output stream. The program name
        // comes first, as in main, and the pointers refer to strings in args, which outlive the
        // call.
        std::vector<const char*> argv{"pulvane-cli"};
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        CliRun r;
        r.status = RunCli(static_cast<int>(argv.size()), argv.data(), out, err, env);
        r.err = err.str();
        ExpectOneLineFailure(r, kCliFailure,
                             "pulvane-cli: cannot write the standard output: No space left on "
                             "device");
    }
}

// An output that is the input file itself, by any name, would destroy what is being read.
TEST_F(CliTest, AnOutputOntoItsOwnInputIsRefused) {
    const std::string ws = Path("site.zorq");
    const std::string text = ReadAll(Fixture("workspace_480000.zorq"));
    WriteAll(ws, text);
    // The four outputs name one file in different ways: the same path, a path spelled differently,
    // a hard link and a symbolic link. Comparing path texts would miss the last three, and
    // resolving links would still miss the hard link, which is an equal name for the same file.
    ASSERT_EQ(::link(ws.c_str(), Path("hard.zorq").c_str()), 0);
    ASSERT_EQ(::symlink(ws.c_str(), Path("soft.zorq").c_str()), 0);
    for (const std::string& output :
         {ws, Path("./site.zorq"), Path("hard.zorq"), Path("soft.zorq")}) {
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"export", ws, "-o", output},
                 {"convert", ws, "-o", output},
                 {"flowtest", ws, "--pdf", output},
             }) {
            SCOPED_TRACE(args[0] + " -> " + output);
            const CliRun r = Cli(args);
            ExpectOneLineFailure(r, kCliFailure,
                                 output + " is the file being read: it was left as it was");
            EXPECT_EQ(r.out, "");
            // Read back after every command, so the first one to touch the input is named by the
            // trace.
            EXPECT_EQ(ReadAll(ws), text);
        }
    }
    // Another file of the same bytes is another file.
    WriteAll(Path("copy.zorq"), text);
    EXPECT_EQ(Cli({"convert", ws, "-o", Path("copy.zorq")}).status, kCliOk);
}

TEST_F(CliTest, ConvertRefusesADamagedFile) {
    const std::string damaged = Path("damaged.zorq");
    const std::string out = Path("out.zorq");
    // The same cut as in the damaged-file test for show: 22 lines, which hold one complete
    // recording and a part of the second.
    WriteAll(damaged, FirstLines(ReadAll(Fixture("workspace_480000.zorq")), 2 + 14 + 6));
    WriteAll(out, "480000\n0\n");
    ExpectOneLineFailure(Cli({"convert", damaged, "-o", out}), kCliFailure,
                         "the file is damaged at line");
    // Without -r this asks for recording 1, which is complete in the damaged file. The export is
    // refused all the same, unlike show, which prints what it could read.
    ExpectOneLineFailure(Cli({"export", damaged, "-o", Path("out.csv")}), kCliFailure,
                         "nothing was written");
    ExpectOneLineFailure(Cli({"export", damaged, "--xlsx", "-o", Path("out.xlsx")}), kCliFailure,
                         "nothing was written");
    // The existing workspace must survive the refused convert, and the two exports must not have
    // created their files.
    EXPECT_EQ(ReadAll(out), "480000\n0\n");
    EXPECT_FALSE(Exists(Path("out.csv")));
    EXPECT_FALSE(Exists(Path("out.xlsx")));
}

// The workbook: one sheet per recording, its texts, unit heads, numbers as numbers and the
// sample times as real date-times, as a spreadsheet (here openpyxl) reads them back.
TEST_F(CliTest, ExportXlsxWritesOneTypedSheetPerRecording) {
    const std::string file = Path("two.zorq");
    Workspace ws;
    for (int unit : {2, 0}) {
        Storage s("16/04/2024 9:12:30", 1000, 1, false, unit, static_cast<int32_t>(ws.size() + 1));
        s.SetPressureCalibration(102, 4, 9, 98);
        s.AddRawSample(100, 300);
        // A second sample fills row 7, the row the script reads back; the first one is in row 6.
        s.AddRawSample(120, 310);
        // The title is set before the push, so ws is still empty for the first recording. Its
        // colon and slash are not allowed in a sheet name, which makes it the interesting case.
        s.SetTitle(ws.empty() ? "Hydrant: north/1" : "Pump");
        ws.push_back(s);
    }
    ASSERT_TRUE(WriteWorkspaceFile(file, ws));
    const std::string out = Path("two.xlsx");
    const CliRun r = Cli({"export", file, "--xlsx", "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;

    const std::string script = Path("read.py");
    {
        // The inner block closes the stream, so the script is completely on disk before Python
        // opens it.
        std::ofstream py(script);
        py << "import sys, datetime, openpyxl\n"
              "wb = openpyxl.load_workbook(sys.argv[1])\n"
              "print('|'.join(wb.sheetnames))\n"
              "for ws in wb.worksheets:\n"
              "    print(ws['A5'].value + '|' + ws['C5'].value + '|' + ws['E5'].value)\n"
              "    t, when, flow = ws['A7'].value, ws['B7'].value, ws['C7'].value\n"
              "    print(isinstance(t, (int, float)), isinstance(when, datetime.datetime),\n"
              "          isinstance(flow, (int, float)), when.strftime('%Y-%m-%d %H:%M'))\n";
    }
    const std::string command = "/usr/bin/python3 " + script + " " + out + " > " + Path("read.txt");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::istringstream lines(ReadAll(Path("read.txt")));
    std::string line;
    std::getline(lines, line);
    // The sheet name is the recording's number and its title, with ":" and "/" each turned into a
    // space. The colon was already followed by a space, hence the two spaces after "Hydrant".
    EXPECT_EQ(line, "1 Hydrant  north 1|2 Pump");
    // The units come in the order in which the recordings were saved, 2 and then 0, and the script
    // prints two lines for each sheet.
    for (const char* flow : {"M³/h", "L/min"}) {
        SCOPED_TRACE(flow);
        std::getline(lines, line);
        EXPECT_EQ(line, std::string("Time (s)|Flow (") + flow + ")|Pressure (Bar)");
        std::getline(lines, line);
        // The three True values say that time and flow are numbers and the moment is a date-time,
        // not text. The start 16/04/2024 is read day first, and the time is compared to the
        // minute, so the sample's offset in seconds plays no part.
        EXPECT_EQ(line, "True True True 2024-04-16 09:12");
    }
}
