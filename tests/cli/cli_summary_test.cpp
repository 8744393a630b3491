// pulvane-cli summary: one row per recording of every file, in the order given whatever the
// number of threads, as a table, JSON or CSV; damaged files reported and skipped.
#include "CliTestSupport.h"
#include "analysis/RecordingSummary.h"
#include "units/UnitLabels.h"
#include "recordings/WorkspaceFile.h"

#include <nlohmann/json.hpp>

using namespace clitest;
using Json = nlohmann::json;

namespace {

// The JSON test passes this list twice, twelve arguments in all, and expects the rows in the same
// order.
const char* const kFixtures[] = {
    "workspace_nomark.zorq", "workspace_410000.zorq", "workspace_430000.zorq",
    "workspace_cp1250.zorq", "workspace_460000.zorq", "workspace_480000.zorq",
};

// JSON strings and the program's output are UTF-8, so a wxString has to be converted before it is
// compared with either. The returned string owns its bytes; the buffer from utf8_str() may be a
// temporary.
std::string U8(const wxString& s) {
    return std::string(s.utf8_str());
}

// A figure of the output against the program's own: the same single-precision value.
void ExpectFigure(const Json& j, double want, bool present, const char* key) {
    // A figure that doesn't exist must be null in the JSON; a zero would pass for a measurement.
    if (!present) {
        EXPECT_TRUE(j.is_null()) << key;
        return;
    }
    // A failed ASSERT leaves only this helper, before get<float>() can throw on a value that is
    // not a number; the calling test goes on with its next figure.
    ASSERT_TRUE(j.is_number()) << key;
    // Both sides are narrowed to float and compared without tolerance. As doubles they could
    // differ: 0.7 parsed from text is not the float 0.7 widened to double.
    EXPECT_EQ(j.get<float>(), static_cast<float>(want)) << key;
}

// Splits one CSV line into unquoted fields. It starts with one empty field, so an empty line gives
// one field and a trailing comma gives an empty last one. For example, a,"x ""b"", c" yields a and
// x "b", c.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        // This test must come before the plain quote below: inside quotes a doubled quote stands
        // for one character, and the extra ++i passes over its second half. Toggling on it instead
        // would lose the character.
        if (quoted && ch == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (ch == '"') {
            quoted = !quoted;
        } else if (ch == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += ch;
        }
    }
    return fields;
}

// The newline that ends the output adds no empty line, so the size is the header plus the rows. A
// quoted field with a line break in it would be cut in two here.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST_F(CliTest, SummaryJsonHoldsTheFiguresOfEveryRecordingInOrder) {
    // Every fixture, each twice, on more threads than it takes: the order is the one given.
    std::vector<std::string> args{"summary", "--json", "-j", "4"};
    std::vector<std::string> files;
    for (int round = 0; round < 2; ++round)
        for (const char* name : kFixtures)
            files.push_back(Fixture(name));
    args.insert(args.end(), files.begin(), files.end());
    const CliRun r = Cli(args);
    ASSERT_EQ(r.status, kCliOk) << r.err;
    EXPECT_EQ(r.err, "");
    const Json rows = Json::parse(r.out);

    size_t at = 0;
    // The expected values come from reading each file again in this process. The index at runs on
    // through all files while i restarts with each, so a row out of place is compared with the
    // wrong recording and fails.
    for (const std::string& file : files) {
        Workspace ws;
        const WorkspaceReadResult read = ReadWorkspaceFile(file, ws);
        for (size_t i = 0; i < ws.size(); ++i, ++at) {
            SCOPED_TRACE(file + " #" + std::to_string(i + 1));
            // Indexing a const JSON array past its end is undefined, so a missing row has to stop
            // the test here.
            ASSERT_LT(at, rows.size());
            const Json& j = rows[at];
            const Storage& s = ws[i];
            const RecordingSummary want = Summarise(s);
            const CsvUnitLabels labels = CsvLabels({s.metric, FlowUnitOfCode(read.flowUnit), PressureUnitOfCode(s.pressureUnit)});
            // The fifteen keys are the ones compared below, so a key added to the output fails
            // until it is checked here too.
            EXPECT_EQ(j.size(), 15u);
            EXPECT_EQ(j["file"], file);
            EXPECT_EQ(j["recording"], i + 1);
            EXPECT_EQ(j["title"], U8(s.title));
            EXPECT_EQ(j["startText"], U8(s.startText));
            EXPECT_DOUBLE_EQ(j["durationSeconds"].get<double>(), want.durationSeconds);
            EXPECT_EQ(j["samples"], s.GetSampleCount());
            EXPECT_EQ(j["flowUnit"], U8(labels.flow));
            EXPECT_EQ(j["volumeUnit"], U8(labels.volume));
            EXPECT_EQ(j["pressureUnit"], U8(labels.pressure));
            // The total volume doesn't go through ExpectFigure because it must be a number even
            // for a recording without samples; get<float>() throws on null.
            EXPECT_EQ(j["totalVolume"].get<float>(), s.GetTotalVolume());
            const bool has = want.HasSamples();
            ExpectFigure(j["peakFlow"], want.peakFlow, has, "peakFlow");
            ExpectFigure(j["meanFlow"], want.meanFlow, has, "meanFlow");
            ExpectFigure(j["minPressure"], want.minPressure, has, "minPressure");
            ExpectFigure(j["meanPressure"], want.meanPressure, has, "meanPressure");
            ExpectFigure(j["maxPressure"], want.maxPressure, has, "maxPressure");
        }
    }
    // The loop notices only missing rows; this catches surplus ones.
    EXPECT_EQ(at, rows.size());
}

TEST_F(CliTest, SummaryCsvHasTheJsonsFieldsAndQuotesTexts) {
    // A title with a comma and quotes, in a file of our own.
    Workspace ws;
    ReadWorkspaceFile(Fixture("workspace_480000.zorq"), ws);
    ws[0].title = wxString::FromUTF8("Větev \"A\", jih");
    const std::string own = Path("own.zorq");
    ASSERT_TRUE(WriteWorkspaceFile(own, ws));

    const std::vector<std::string> files = {Fixture("workspace_460000.zorq"), own};
    std::vector<std::string> csvArgs{"summary", "--csv"}, jsonArgs{"summary", "--json"};
    csvArgs.insert(csvArgs.end(), files.begin(), files.end());
    jsonArgs.insert(jsonArgs.end(), files.begin(), files.end());
    const CliRun csv = Cli(csvArgs);
    const CliRun json = Cli(jsonArgs);
    ASSERT_EQ(csv.status, kCliOk) << csv.err;
    const std::vector<std::string> lines = Lines(csv.out);
    const Json rows = Json::parse(json.out);
    ASSERT_EQ(lines.size(), rows.size() + 1);
    EXPECT_EQ(lines[0], "file,recording,title,startText,durationSeconds,samples,flowUnit,peakFlow,"
                        "meanFlow,totalVolume,volumeUnit,pressureUnit,minPressure,meanPressure,"
                        "maxPressure");
    // The first recording of the second file follows the header and the only row of the first
    // file. Its title is quoted for the comma and has its own quotes doubled. The total agrees
    // with the mean: 21 L/min for 2 s is 0.7 L.
    EXPECT_EQ(lines[2], own + ",1,\"Větev \"\"A\"\", jih\",8/06/2023 10:00:00,2,2,L/min,22,21,0.7,"
                              "L,Bar,3,3.05,3.1");
    const std::vector<std::string> keys = Split(lines[0]);
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::vector<std::string> fields = Split(lines[i + 1]);
        ASSERT_EQ(fields.size(), keys.size()) << lines[i + 1];
        for (size_t k = 0; k < keys.size(); ++k) {
            const Json& value = rows[i][keys[k]];
            SCOPED_TRACE(keys[k] + " of row " + std::to_string(i + 1));
            // A null in the JSON is an empty CSV field, as for the recording without samples in
            // this workspace. Numbers are compared as exact doubles, so both formats must print
            // enough of the same digits.
            if (value.is_null())
                EXPECT_EQ(fields[k], "");
            else if (value.is_string())
                EXPECT_EQ(fields[k], value.get<std::string>());
            else
                EXPECT_EQ(std::stod(fields[k]), value.get<double>());
        }
    }
}

TEST_F(CliTest, SummaryTextIsATableWithUnits) {
    const CliRun r =
        Cli({"summary", Fixture("workspace_480000.zorq"), Fixture("workspace_460000.zorq")});
    ASSERT_EQ(r.status, kCliOk) << r.err;
    const std::string a = Fixture("workspace_480000.zorq");
    const std::string b = Fixture("workspace_460000.zorq");
    // The file column is as wide as the path, and "File" takes four characters of it. One pad
    // serves both files because their names have the same length.
    const std::string pad(a.size() - 4, ' ');
    // Units belong to the recording, so one file can show L/min and G/min. Volumes are rounded to
    // two decimals: 7 G/min for 2 s is 0.23 G. Columns are padded by characters, not bytes, as the
    // two-byte ³ shows. Without samples the volume is still 0.00, while the other figures are
    // dashes.
    const std::string want =
        "File" + pad +
        "  #  Title    Start               Duration  Samples    Peak flow    Mean flow   Volume  "
        "Min pressure  Mean pressure  Max pressure\n" +
        a +
        "  1  Pamet 3  8/06/2023 10:00:00   0:00:02        2  22.00 L/min  21.00 L/min   0.70 L  "
        "    3.00 Bar       3.05 Bar      3.10 Bar\n" +
        a +
        "  2  Pamet 2  8/06/2023 11:00:00   0:00:00        0            -            -   0.00 L  "
        "           -              -             -\n" +
        a +
        "  3  Pamet 1  8/06/2023 12:00:00   0:00:02        1   7.00 G/min   7.00 G/min   0.23 G  "
        "    1.00 Bar       1.00 Bar      1.00 Bar\n" +
        b +
        "  1  Vetev B  7/06/2023 9:15:00    0:00:02        2    6.00 M³/h    6.00 M³/h  0.00 M³  "
        "    1.25 Bar       1.38 Bar      1.50 Bar\n";
    EXPECT_EQ(r.out, want);
}

TEST_F(CliTest, SummarySkipsDamagedFilesAndSumsUpTheOthers) {
    const std::string damaged = Path("damaged.zorq");
    // Format mark, count 3, recording 1 (12 lines and 2 samples), then half of recording 2.
    std::string bytes = ReadAll(Fixture("workspace_480000.zorq"));
    // Each pass moves end to just behind the next newline, so the copy keeps 22 whole lines and
    // stops between two lines. The fixture must have that many: a failed find would wrap end round
    // to 0.
    size_t end = 0;
    for (int i = 0; i < 2 + 14 + 6; ++i)
        end = bytes.find('\n', end) + 1;
    WriteAll(damaged, bytes.substr(0, end));
    const std::string missing = Path("missing.zorq");
    const std::string good1 = Fixture("workspace_410000.zorq");
    const std::string good2 = Fixture("workspace_460000.zorq");

    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        const CliRun r = Cli({"summary", "--csv", "-j", jobs, good1, damaged, missing, good2});
        EXPECT_EQ(r.status, kCliFailure);
        const std::vector<std::string> errors = Lines(r.err);
        ASSERT_EQ(errors.size(), 2u) << r.err;
        EXPECT_EQ(errors[0].rfind("pulvane-cli: " + damaged + ": the file is damaged at line", 0),
                  0u)
            << errors[0];
        EXPECT_NE(errors[0].find("; skipped"), std::string::npos);
        EXPECT_EQ(errors[1].rfind("pulvane-cli: Cannot open File for Reading: " + missing, 0), 0u)
            << errors[1];
        const std::vector<std::string> lines = Lines(r.out);
        // The header and one row for each good file. The first recording of the damaged file is
        // complete, yet it must not get a row.
        ASSERT_EQ(lines.size(), 3u) << r.out;
        EXPECT_EQ(lines[1].rfind(good1 + ",1,", 0), 0u);
        EXPECT_EQ(lines[2].rfind(good2 + ",1,", 0), 0u);
    }
}

// A title of 10 MB (damage, or a paste gone wrong) is shown cut to 200 characters in the text
// outputs; a recording of more than a day shows all its hours.
TEST_F(CliTest, TextOutputsCutLongTitlesAndKeepTheHoursOfLongRecordings) {
    const std::string title(10 * 1000 * 1000, 'T');
    std::string file = "480000\n1\n" + title +
                       "\n1/01/2024 0:00:00\n\n0\n0 \n0 0\n0.000000\n100000\n98\n1 0\n0\n1000\n";
    // Samples run from 100 to 100000 in steps of 100, and 100000 s is 27 h 46 min 40 s, the
    // duration expected in the summary.
    for (int i = 1; i <= 1000; ++i)
        file += std::to_string(i * 100) + ".000000 1.000000 1.000000 1.000000\n";
    const std::string path = Path("long.zorq");
    WriteAll(path, file);
    // The three bytes are the UTF-8 ellipsis, added after the 200 characters that are kept.
    const std::string shown = std::string(200, 'T') + "\xE2\x80\xA6";

    const CliRun show = Cli({"show", path});
    ASSERT_EQ(show.status, kCliOk) << show.err;
    EXPECT_NE(show.out.find("  Title:           " + shown + "\n"), std::string::npos);
    // The search above would also pass if the full title appeared elsewhere; the size limit rules
    // that out.
    EXPECT_LT(show.out.size(), 2000u);

    const CliRun summary = Cli({"summary", path});
    ASSERT_EQ(summary.status, kCliOk) << summary.err;
    EXPECT_NE(summary.out.find("  " + shown + "  1/01/2024 0:00:00  27:46:40"), std::string::npos)
        << summary.out.substr(0, 600);
    EXPECT_LT(summary.out.size(), 2000u);
}
