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

class OpenWorkspaceTest : public testing::Test {
protected:
    void SetUp() override { dir = MakeTempDir("pulvane-open"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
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
        if (c.line) {
            EXPECT_EQ(o.read.line, c.line);
        }
        EXPECT_EQ(o.read.description.empty(), c.status == WorkspaceStatus::Ok);
    }
    EXPECT_EQ(OpenWorkspaceFile(dir).read.description, std::strerror(EISDIR));
}

TEST_F(OpenWorkspaceTest, SettingsComeFromTheLastCompleteRecordOnly) {
    AppSettings settings;
    settings.flowUnit = 3;
    settings.metric = 0;
    settings.pressureUnit = 8;
    const AppSettings before = settings;

    const WorkspaceOpening none = OpenWorkspaceFile(Write("empty.zorq", "480000\n0\n"));
    ApplyOpenedSettings(none.read, settings);
    EXPECT_EQ(settings.flowUnit, before.flowUnit);
    EXPECT_EQ(settings.metric, before.metric);
    EXPECT_EQ(settings.pressureUnit, before.pressureUnit);

    const WorkspaceOpening whole = OpenWorkspaceFile(TestDataFile("workspace_480000.zorq"));
    ASSERT_TRUE(whole.read.applySettings);
    ApplyOpenedSettings(whole.read, settings);
    EXPECT_EQ(settings.flowUnit, whole.read.flowUnit);
    EXPECT_EQ(settings.metric, whole.read.metric);
    EXPECT_EQ(settings.pressureUnit, whole.read.pressureUnit);
    EXPECT_EQ(settings.pressureUnit, whole.recordings.back().pressureUnit);
}

} // namespace
