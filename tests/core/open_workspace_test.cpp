// The one policy for opening a workspace file, by what the file holds.
#include "recordings/OpenWorkspace.h"

#include "TestFiles.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Each test gets a folder of its own, so the fixed file names used below cannot meet those of
// another test.
class OpenWorkspaceTest : public testing::Test {
protected:
    void SetUp() override { dir = MakeTempDir("pulvane-open"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Returns the full path, so a case table can create its file and name it in one expression.
    std::string Write(const std::string& name, const std::string& text) {
        WriteAll(dir + "/" + name, text);
        return dir + "/" + name;
    }
    std::string dir;
};

TEST_F(OpenWorkspaceTest, OutcomeByWhatTheFileHolds) {
    const std::string whole = ReadAll(TestDataFile("workspace_480000.zorq"));
    // The first record is complete after line 16, the second after line 28.
    std::string firstTwenty;
    for (size_t pos = 0, n = 0; n < 20; ++n) {
        pos = whole.find('\n', pos) + 1;
        firstTwenty = whole.substr(0, pos);
    }
    // Line 6 is the first record's serial number.
    std::string badSerial = whole;
    const size_t line6 = badSerial.find("\n77\n") + 1;
    ASSERT_EQ(std::count(whole.begin(), whole.begin() + line6, '\n'), 5);
    // The replacement has the same length and starts with a digit, so only a reader that checks
    // the field to its end refuses it.
    badSerial.replace(line6, 2, "7x");
    struct Case {
        const char* name;
        std::string path;
        OpenOutcome outcome;
        size_t recordings;
        WorkspaceStatus status;
        int line;
    } cases[] = {
        {"whole", TestDataFile("workspace_480000.zorq"), OpenOutcome::Opened, 3,
         WorkspaceStatus::Ok, 0},
        {"no recordings", Write("empty.zorq", "480000\n0\n"), OpenOutcome::Opened, 0,
         WorkspaceStatus::Ok, 0},
        {"cut in its second record", Write("cut.zorq", firstTwenty), OpenOutcome::Damaged, 1,
         WorkspaceStatus::EndOfFile, 21},
        {"damaged in its first record", Write("bad.zorq", badSerial), OpenOutcome::NotOpened, 0,
         WorkspaceStatus::BadField, 6},
        {"missing", dir + "/missing.zorq", OpenOutcome::NotOpened, 0, WorkspaceStatus::OpenFailed,
         0},
        {"a folder", dir, OpenOutcome::NotOpened, 0, WorkspaceStatus::OpenFailed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WorkspaceOpening o = OpenWorkspaceFile(c.path);
        EXPECT_EQ(o.outcome, c.outcome);
        EXPECT_EQ(o.recordings.size(), c.recordings);
        EXPECT_EQ(o.read.status, c.status) << o.read.description;
        // A 0 in the table means that no line number is checked, as with a file that could not be
        // opened.
        if (c.line) {
            EXPECT_EQ(o.read.line, c.line);
        }
        EXPECT_EQ(o.read.description.empty(), c.status == WorkspaceStatus::Ok);
    }
    // A folder has to be reported with the system's own text for EISDIR, not with a message about
    // its contents.
    EXPECT_EQ(OpenWorkspaceFile(dir).read.description, std::strerror(EISDIR));
}

TEST_F(OpenWorkspaceTest, SettingsComeFromTheLastCompleteRecordOnly) {
    AppSettings settings;
    settings.flowUnit = 3;
    settings.metric = 0;
    settings.pressureUnit = 8;
    const AppSettings before = settings;

    // A file with no recordings opens without error but holds no units, so applying it must leave
    // the settings as they were.
    const WorkspaceOpening none = OpenWorkspaceFile(Write("empty.zorq", "480000\n0\n"));
    ApplyOpenedSettings(none.read, settings);
    EXPECT_EQ(settings.flowUnit, before.flowUnit);
    EXPECT_EQ(settings.metric, before.metric);
    EXPECT_EQ(settings.pressureUnit, before.pressureUnit);

    const WorkspaceOpening whole = OpenWorkspaceFile(TestDataFile("workspace_480000.zorq"));
    // Without this the comparisons below could run on units the reader never meant to be applied.
    ASSERT_TRUE(whole.read.applySettings);
    ApplyOpenedSettings(whole.read, settings);
    EXPECT_EQ(settings.flowUnit, whole.read.flowUnit);
    EXPECT_EQ(settings.metric, whole.read.metric);
    EXPECT_EQ(settings.pressureUnit, whole.read.pressureUnit);
    EXPECT_EQ(settings.pressureUnit, whole.recordings.back().pressureUnit);
}

// A flow unit that names no unit would make every later download store its flows as 0: the
// setting takes the default instead, as a settings file's unusable line does.
TEST_F(OpenWorkspaceTest, AFlowUnitThatNamesNoUnitGivesTheDefault) {
    const std::string ws = ReadAll(TestDataFile("workspace_480000.zorq"));
    struct Case {
        std::string field; // the flow unit every record carries
        int flowUnit;
    } cases[] = {{"3", 3}, {"4", 0}, {"-1", 0}, {"300", 0}, {"2147483647", 0}};
    for (const Case& c : cases) {
        // Each case starts again from the unchanged file, since the search below only matches
        // records whose flow unit is still 0.
        std::string text = ws;
        // Line 10 of each record, after its pressure unit 98: "metric flowUnit".
        for (const char* metric : {"1", "0"}) {
            const std::string line = std::string("\n98\n") + metric + " 0\n";
            // The replacement can be longer than what it replaces, so the next search starts from
            // the current match in the changed text and not from a position worked out beforehand.
            for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
                text.replace(at, line.size(),
                             std::string("\n98\n") + metric + " " + c.field + "\n");
        }
        AppSettings settings;
        // 2 is not an expected result of these cases, so a setting that was left untouched fails,
        // also where the default 0 is expected.
        settings.flowUnit = 2;
        const WorkspaceOpening o = OpenWorkspaceFile(Write("unit.zorq", text));
        ASSERT_TRUE(o.read.Ok()) << c.field;
        ApplyOpenedSettings(o.read, settings);
        EXPECT_EQ(settings.flowUnit, c.flowUnit) << c.field;
    }
}

} // namespace
