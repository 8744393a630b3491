// Saving on Windows: a file that exists is replaced (rename() there refuses to), text files
// get CR LF line ends, names with Czech letters work, and a failed save leaves the previous
// file and no temporary file.
#ifdef _WIN32
#include "files/SafeFile.h"
#include "recordings/WorkspaceFile.h"
#include "settings/AppSettings.h"

#include "TestFiles.h"
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Counts the direct entries of dir, files and folders alike, without descending. The path goes
// through u8path because a plain narrow string would be read in the Windows code page, not as
// UTF-8.
size_t Entries(const std::string& dir) {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(fs::u8path(dir))) {
        (void)entry;
        ++n;
    }
    return n;
}

// True only when both Open() and Commit() succeed. The result of Write() is not looked at, so a
// write that fails has to show up in Commit(). *error is set on failure only and keeps its old
// text on success.
bool Save(const std::string& path, const std::string& text, SafeFile::Lines lines,
          std::string* error = nullptr) {
    SafeFile file(path, lines);
    if (file.Open()) {
        file.Write(text);
        if (file.Commit())
            return true;
    }
    if (error)
        *error = file.Error();
    return false;
}

} // namespace

TEST(SafeFileWindows, ReplacesWithPlatformLinesUnderCzechNames) {
    const std::string dir = MakeTempDir("pulvane-safefile");
    ASSERT_FALSE(dir.empty());
    struct Case {
        const char* name;
        SafeFile::Lines lines;
        // Platform puts a CR before every LF without looking at what precedes it, so the 4 bytes
        // of "x\r\ny" become 5. AsWritten changes nothing, not even \x1a, which would end a
        // text-mode read.
        std::string text, expected;
    } cases[] = {
        {"plain.bin", SafeFile::Lines::AsWritten, "a\nb\r\n\x1a", "a\nb\r\n\x1a"},
        {"Zkouška hydrantu č. 5.zorq", SafeFile::Lines::Platform, "1\nŽluťoučký\n\n",
         "1\r\nŽluťoučký\r\n\r\n"},
        {"text.csv", SafeFile::Lines::Platform, "x\r\ny", "x\r\r\ny"}, // as text mode writes it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        // The first save creates the name, so that the second has to replace it. "previous" is
        // longer than the plain.bin and text.csv results, so a tail left by overwriting in place
        // would show.
        ASSERT_TRUE(Save(path, "previous", c.lines));
        ASSERT_TRUE(Save(path, c.text, c.lines)); // over the existing file
        EXPECT_EQ(ReadAll(path), c.expected);
    }
    EXPECT_EQ(Entries(dir), 3u); // no temporary file left
    fs::remove_all(fs::u8path(dir));
}

TEST(SafeFileWindows, AFailedSaveKeepsThePreviousFile) {
    const std::string dir = MakeTempDir("pulvane-safefile");
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/měření.zorq";
    ASSERT_TRUE(Save(path, "previous", SafeFile::Lines::AsWritten));
    std::string error;
    // The limit is static and outlasts one SafeFile, so it is lifted with -1 before the saves
    // below. The check between is an EXPECT, which lets the reset run even when it fails.
    SafeFile::SimulateFullDiskAfter(3);
    EXPECT_FALSE(Save(path, "longer than three", SafeFile::Lines::Platform, &error));
    SafeFile::SimulateFullDiskAfter(-1);
    EXPECT_EQ(error, std::strerror(ENOSPC));
    EXPECT_EQ(ReadAll(path), "previous");

    EXPECT_FALSE(Save(dir + "/chybí/out.csv", "x", SafeFile::Lines::Platform, &error));
    EXPECT_EQ(error, "the folder " + dir + "/chybí does not exist");
    EXPECT_FALSE(Save(dir, "x", SafeFile::Lines::Platform, &error)); // a folder
    EXPECT_EQ(error, std::strerror(EISDIR));
    EXPECT_EQ(Entries(dir), 1u);
    fs::remove_all(fs::u8path(dir));
}

// A workspace and the settings written on Windows have CR LF line ends and read back; a
// folder is not read as settings.
TEST(SafeFileWindows, WorkspaceAndSettingsRoundTrip) {
    const std::string dir = MakeTempDir("pulvane-ws");
    ASSERT_FALSE(dir.empty());
    Storage s(wxString::FromUTF8("5/06/2023 14:07:09"), 1000, 1, false, 0, 1);
    s.SetTitle(wxString::FromUTF8("Zkouška č. 5"));
    s.AddSample(0.0f, 1.5f, 3.0f, 0.0f);
    s.AddSample(1.0f, 2.5f, 4.0f, 0.5f);
    Workspace ws{s};
    const std::string path = dir + "/Zkouška hydrantu č. 5.zorq";
    std::string error;
    ASSERT_TRUE(WriteWorkspaceFile(path, ws, &error)) << error;
    const std::string bytes = ReadAll(path);
    // The title in UTF-8, spelled as bytes: c5 a1 is š and c4 8d is č.
    EXPECT_NE(bytes.find("Zkou\xc5\xa1ka \xc4\x8d. 5\r\n"), std::string::npos);
    size_t lines = 0, crlf = 0;
    // Equal counts mean that no LF stands without a CR before it; the minimum on lines keeps an
    // empty file from passing as 0 == 0.
    for (size_t i = 0; i < bytes.size(); ++i) {
        lines += bytes[i] == '\n';
        crlf += bytes[i] == '\n' && i > 0 && bytes[i - 1] == '\r';
    }
    EXPECT_GT(lines, 10u);
    EXPECT_EQ(crlf, lines);

    Workspace back;
    ASSERT_TRUE(ReadWorkspaceFile(path, back).Ok());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].GetTitle(), s.GetTitle());
    EXPECT_EQ(back[0].GetSampleCount(), 2);

    AppSettings settings;
    settings.metric = 0;
    ASSERT_TRUE(SaveSettingsFile(dir + "/ktxv48.ini", settings, &error)) << error;
    // find() gives 0 only when the file begins with these bytes.
    EXPECT_EQ(ReadAll(dir + "/ktxv48.ini").find("0\r\n"), 0u);
    AppSettings loaded;
    EXPECT_EQ(LoadSettingsFile(dir + "/ktxv48.ini", loaded).linesRead, 7);
    EXPECT_EQ(loaded.metric, 0);
    EXPECT_FALSE(LoadSettingsFile(dir, loaded).opened);
    fs::remove_all(fs::u8path(dir));
}
#endif
