// The window's place and the recent workspaces, in their file beside the settings.
#include "settings/WindowState.h"

#include "TestFiles.h"
#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(WindowState, ReadsWhatItWritesAndSkipsWhatItDoesNotKnow) {
    WindowState state;
    state.placed = true;
    // A negative position is valid, as a window may begin left of the screen.
    state.x = -8, state.y = 30, state.width = 1024, state.height = 700;
    state.maximised = true;
    // The names hold spaces and non-ASCII letters, so the rest of a line has to be read as one
    // name.
    for (int i = 0; i < 10; ++i)
        state.recentFiles.push_back("/home/j/měření " + std::to_string(i) + ".zorq");
    const std::string text = FormatWindowState(state);
    // The unknown line comes first and ends in CR LF; the lines after it must still be read.
    const WindowState back = ParseWindowState("a later program's line\r\n" + text);
    EXPECT_TRUE(back.placed);
    EXPECT_EQ(back.x, -8);
    EXPECT_EQ(back.y, 30);
    EXPECT_EQ(back.width, 1024);
    EXPECT_EQ(back.height, 700);
    EXPECT_TRUE(back.maximised);
    ASSERT_EQ(back.recentFiles.size(), kRecentFiles); // the eight latest
    EXPECT_EQ(back.recentFiles[0], "/home/j/měření 0.zorq");

    // A place that is no size, a cut line and a name with a line break are not taken.
    for (const char* bad : {"window 1 2 0 500 0\n", "window 1 2 300\n", "window a b c d e\n"})
        EXPECT_FALSE(ParseWindowState(bad).placed) << bad;
    WindowState odd;
    // A line break would split the entry in two, and an empty name opens nothing, so both are left
    // out on writing. The window has no place here, so no window line is written either.
    odd.recentFiles = {"two\nlines.zorq", "", "/ok.zorq"};
    EXPECT_EQ(FormatWindowState(odd), "recent /ok.zorq\n");
}

TEST(WindowState, ItsFileIsBesideTheSettingsAndAMissingOneGivesTheDefaults) {
    const std::string dir = MakeTempDir("pulvane-window-state");
    // The settings path gives the folder and not the name. Without a settings path there is none
    // for this file.
    EXPECT_EQ(WindowStatePath(dir + "/ktxv48.ini"), dir + "/pulvane-window.ini");
    EXPECT_EQ(WindowStatePath(""), "");
    const std::string path = WindowStatePath(dir + "/ktxv48.ini");
    // Nothing has been written yet, and a missing file gives an unplaced window instead of an
    // error.
    EXPECT_FALSE(LoadWindowState(path).placed);
    WindowState state;
    state.placed = true;
    state.width = 800, state.height = 600;
    state.recentFiles = {"/a.zorq"};
    ASSERT_TRUE(SaveWindowState(path, state));
    const WindowState back = LoadWindowState(path);
    EXPECT_EQ(back.width, 800);
    EXPECT_EQ(back.recentFiles, std::vector<std::string>{"/a.zorq"});
}

} // namespace
