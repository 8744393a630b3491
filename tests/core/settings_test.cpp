#include "settings/AppSettings.h"
#include "files/SafeFile.h"

#include "TestFiles.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string TempDir() {
    return MakeTempDir("pulvane-settings");
}

AppSettings Parse(const std::string& text) {
    AppSettings s;
    s.serialNumber = 77;
    ParseSettings(text.data(), text.size(), s);
    return s;
}

} // namespace

TEST(SettingsFile, DefaultsAreWrittenAsSevenLines) {
    EXPECT_EQ(FormatSettings(AppSettings()), "1\n98\n0\n1\n0\n0\n0\n");
}

TEST(SettingsFile, ReadsEveryFieldAndResetsSerial) {
    AppSettings s = Parse("0\n112\n1027\n0\n2\n1\n1\n");
    EXPECT_EQ(s.metric, 0);
    EXPECT_EQ(s.pressureUnit, 112);
    EXPECT_EQ(s.firmwareVersion, 1027);
    EXPECT_FALSE(s.showTips);
    EXPECT_EQ(s.flowUnit, 2);
    EXPECT_TRUE(s.loggerFixesFlowUnit);
    EXPECT_TRUE(s.absoluteTime);
    EXPECT_EQ(s.serialNumber, 0);
}

TEST(SettingsFile, DamagedOrShortFilesKeepDefaultsFromTheBadLineOn) {
    struct Case {
        const char* text;
        int metric, pressure, firmware;
        bool tips;
        int flow;
        int linesRead;
    } cases[] = {
        {"0\n112\n5\n", 0, 112, 5, true, 0, 3},                          // three lines
        {"0\r\n8\r\n-3\r\n0\r\n1\r\n0\r\n0\r\n", 0, 8, -3, false, 1, 7}, // CR LF
        {"1\n98\n0\n1\n300\n0\n0\n", 1, 98, 0, true, 0, 7},              // no flow unit: default
        {"0\nxyz\n7\n0\n3\n", 0, 98, 0, true, 0, 1},                     // garbage stops the read
        {"\x01\xff\xfe binary", 1, 98, 0, true, 0, 0},
        {"", 1, 98, 0, true, 0, 0},
        {"  0  \n\n 112 \n", 0, 112, 0, true, 0, 2}, // blank line skipped
    };
    for (const Case& c : cases) {
        AppSettings s;
        SettingsReadResult r = ParseSettings(c.text, std::strlen(c.text), s);
        EXPECT_EQ(s.metric, c.metric) << c.text;
        EXPECT_EQ(s.pressureUnit, c.pressure) << c.text;
        EXPECT_EQ(s.firmwareVersion, c.firmware) << c.text;
        EXPECT_EQ(s.showTips, c.tips) << c.text;
        EXPECT_EQ(s.flowUnit, c.flow) << c.text;
        EXPECT_EQ(r.linesRead, c.linesRead) << c.text;
        if (r.linesRead < 7) {
            EXPECT_FALSE(r.description.empty());
        }
    }
}

// A value the program cannot use gives that field its default; the lines after it are still
// read. Each case puts its text on one line of an otherwise complete, non-default file.
TEST(SettingsFile, UnusableValuesFallBackToTheDefaultAndKeepTheRest) {
    const std::string tenMegabytes(10 << 20, '4');
    struct Case {
        int line;
        std::string text;
        int metric, pressure, firmware, flow;
    } cases[] = {
        {5, "0", 0, 112, 1027, 0},
        {5, "3", 0, 112, 1027, 3},
        {5, "-1", 0, 112, 1027, 0},
        {5, "4", 0, 112, 1027, 0},
        {5, "300", 0, 112, 1027, 0}, // its low byte would be 44
        {5, "256", 0, 112, 1027, 0}, // its low byte would be 0
        {5, "99999999999999999999999999", 0, 112, 1027, 0},
        {5, "9223372036854775807", 0, 112, 1027, 0},
        {5, "-9223372036854775808", 0, 112, 1027, 0}, // the smallest 64-bit value
        {5, "-9223372036854775809", 0, 112, 1027, 0},
        {5, tenMegabytes, 0, 112, 1027, 0},
        {5, "00000000000000000000000000000002", 0, 112, 1027, 2},
        {1, "2", 1, 112, 1027, 2},
        {1, "-1", 1, 112, 1027, 2},
        {1, "257", 1, 112, 1027, 2},
        {2, "8", 0, 8, 1027, 2},
        {2, "16", 0, 16, 1027, 2},
        {2, "98", 0, 98, 1027, 2},
        {2, "99", 0, 98, 1027, 2},
        {2, "368", 0, 98, 1027, 2}, // its low byte would be 112
        {2, "-9223372036854775808", 0, 98, 1027, 2},
        {3, "-3", 0, 112, -3, 2},
        {3, "2147483647", 0, 112, 2147483647, 2},
        {3, "2147483648", 0, 112, 0, 2},
        {3, "-9223372036854775808", 0, 112, 0, 2},
        {3, tenMegabytes, 0, 112, 0, 2},
    };
    for (const Case& c : cases) {
        std::string lines[7] = {"0", "112", "1027", "0", "2", "1", "1"};
        lines[c.line - 1] = c.text;
        std::string text;
        for (const std::string& l : lines)
            text += l + "\n";
        const std::string shown = "line " + std::to_string(c.line) + " " + c.text.substr(0, 30);
        AppSettings s;
        const SettingsReadResult r = ParseSettings(text.data(), text.size(), s);
        EXPECT_EQ(r.linesRead, 7) << shown;
        EXPECT_EQ(s.metric, c.metric) << shown;
        EXPECT_EQ(s.pressureUnit, c.pressure) << shown;
        EXPECT_EQ(s.firmwareVersion, c.firmware) << shown;
        EXPECT_EQ(s.flowUnit, c.flow) << shown;
        // The lines after it are kept.
        EXPECT_FALSE(s.showTips) << shown;
        EXPECT_TRUE(s.loggerFixesFlowUnit) << shown;
        EXPECT_TRUE(s.absoluteTime) << shown;

        // The file reader reads the same, a long line in several pieces.
        const std::string path = TempDir() + "/ktxv48.ini";
        WriteAll(path, text);
        AppSettings fromFile;
        EXPECT_EQ(LoadSettingsFile(path, fromFile).linesRead, 7) << shown;
        EXPECT_EQ(FormatSettings(fromFile), FormatSettings(s)) << shown;
    }
}

#ifndef _WIN32 // FIFOs and device nodes are POSIX things
// Only a regular file is read: a FIFO (which would wait for a writer), a device or a folder
// gives the defaults at once.
TEST(SettingsFile, OnlyARegularFileIsRead) {
    const std::string dir = TempDir();
    const std::string fifo = dir + "/fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero"), dir}) {
        AppSettings s;
        s.metric = 0;
        const SettingsReadResult r = LoadSettingsFile(path, s);
        EXPECT_FALSE(r.opened) << path;
        EXPECT_EQ(FormatSettings(s), FormatSettings(AppSettings())) << path;
    }
    // Nor is anything but a regular file replaced at exit: the failure is told.
    std::string error;
    EXPECT_FALSE(SaveSettingsFile(fifo, AppSettings(), &error));
    EXPECT_EQ(error, fifo + ": not a regular file");
    struct stat st;
    EXPECT_TRUE(::lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}
#endif

TEST(SettingsFile, MissingFileGivesDefaults) {
    AppSettings s;
    s.metric = 0;
    SettingsReadResult r = LoadSettingsFile("/nonexistent/dir/ktxv48.ini", s);
    EXPECT_FALSE(r.opened);
    EXPECT_EQ(FormatSettings(s), FormatSettings(AppSettings()));
}

TEST(SettingsFile, SaveRoundTripsAndLeavesNoTemporaryFile) {
    std::string dir = TempDir();
    std::string path = dir + "/ktxv48.ini";
    AppSettings s;
    s.flowUnit = 3;
    s.absoluteTime = true;
    ASSERT_TRUE(SaveSettingsFile(path, s));
    EXPECT_EQ(ReadAll(path), PlatformLines("1\n98\n0\n1\n3\n0\n1\n"));
    AppSettings back;
    LoadSettingsFile(path, back);
    EXPECT_EQ(back.flowUnit, 3);
    EXPECT_TRUE(back.absoluteTime);
    EXPECT_EQ(FolderListing(dir), "ktxv48.ini\n");
}

TEST(SettingsFile, SaveCreatesAMissingFolder) {
    // An account without ~/.config: the folder and its parents are made.
    const std::string dir = TempDir();
    const std::string path = dir + "/home/.config/ktxv48.ini";
    std::string error;
    ASSERT_TRUE(SaveSettingsFile(path, AppSettings(), &error)) << error;
    EXPECT_EQ(ReadAll(path), PlatformLines("1\n98\n0\n1\n0\n0\n0\n"));
    EXPECT_TRUE(MakeSettingsFolder(path)) << "an existing folder is fine";
}

TEST(SettingsFile, FailedSaveLeavesThePreviousFileWhole) {
    std::string dir = TempDir();
    std::string path = dir + "/ktxv48.ini";
    ASSERT_TRUE(SaveSettingsFile(path, AppSettings()));
    AppSettings changed;
    changed.metric = 0;
    {
        // A disk that fills up after a few bytes.
        SafeFile::SimulateFullDiskAfter(3);
        EXPECT_FALSE(SaveSettingsFile(path, changed));
        SafeFile::SimulateFullDiskAfter(-1);
    }
    // A folder that cannot be made: a file stands where it would be.
    std::string error;
    EXPECT_FALSE(SaveSettingsFile(path + "/sub/ktxv48.ini", changed, &error));
    EXPECT_NE(error.find(path + "/sub"), std::string::npos) << error;
    EXPECT_EQ(ReadAll(path), PlatformLines("1\n98\n0\n1\n0\n0\n0\n"));
    EXPECT_EQ(FolderListing(dir), "ktxv48.ini\n");
}
