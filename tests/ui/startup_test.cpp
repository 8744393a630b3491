// The main window as the command line starts it: `pulvane FILE.zorq` (the desktop's
// double-click) and `pulvane --virtual-logger`.
#include "settings/AppSettings.h"
#include "app/Application.h"
#include "frame/MainFrame.h"
#include "ui/FrameAccess.h"
#include "recordings/WorkspaceFile.h"
#include "ui/UiTestSupport.h"

#include "TestFiles.h"
#include <gtest/gtest.h>
#include "plot/mpLayers.h"
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/splash.h>
#include <wx/statusbr.h>

#include <filesystem>

namespace {

// The test's literals hold accented letters in UTF-8. A plain conversion from char* would read
// them in the current locale's encoding instead.
wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}

class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        // The fourth value is the show-tips flag; "0" keeps the tips dialog from opening over
        // these windows.
        WriteTestSettings({"1", "98", "0", "0", "0", "0", "0"});
        // The settings object is shared by the whole test program, so values left by an earlier
        // test are replaced with the defaults.
        TheSettings() = AppSettings();
        dir = MakeTempDir("pulvane-start");
    }
    void TearDown() override {
        // The window goes first, while the folder with its workspace file still exists.
        CloseWindow();
        std::filesystem::remove_all(dir);
    }
    // May be called again at no cost: the pointer is cleared at the end, so TearDown() does
    // nothing after a test that closed its own window.
    void CloseWindow() {
        if (!frame)
            return;
        frame->Session().MarkSaved();
        frame->Destroy();
        wxTheApp->ProcessIdle();
        frame = nullptr;
    }
    // Replaces the frame pointer, so a window that is still open must go through CloseWindow()
    // first, or TearDown() would no longer reach it. An empty name starts without a file.
    MainFrame* Start(const std::string& file, bool virtualLogger = false) {
        ProgramStart start;
        start.file = file;
        start.virtualLogger = virtualLogger;
        frame = StartMainWindow(start);
        return frame;
    }
    MainFrame* frame = nullptr;
    std::string dir;
};

// Looks through the top-level windows of the whole program, so it also finds splashes left by
// other tests. Those already destroyed stay listed until idle time and are left out.
std::vector<wxSplashScreen*> Splashes() {
    std::vector<wxSplashScreen*> found;
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* splash = dynamic_cast<wxSplashScreen*>(top))
            if (!splash->IsBeingDeleted())
                found.push_back(splash);
    return found;
}

Storage Recording(const char* title) {
    Storage r("5/06/2023 14:07:09", 1000, 1, false, 0, 1);
    r.SetTitle(title);
    r.SetPressureCalibration(102, 4, 9, 98);
    for (int i = 0; i < 4; ++i)
        r.AddRawSample(100 + i, 300);
    return r;
}

} // namespace

TEST_F(Startup, OpensTheFileGivenOnTheCommandLine) {
    const std::string path = dir + "/Hydrant u školy.zorq";
    ASSERT_TRUE(WriteWorkspaceFile(path, {Recording("Pamet 2"), Recording("Pamet 1")}));
    // Set up before the start, so that it also catches errors logged while the file is being
    // opened.
    LogCatcher log;
    Start(path);
    EXPECT_TRUE(log.errors.empty());
    ASSERT_EQ(frame->Session().Recordings().size(), 2u);
    // "Pamet 2" was written first and stays first: opening keeps the order of the file and does
    // not sort by title.
    EXPECT_EQ(frame->Session().Recordings()[0].GetTitle(), "Pamet 2");
    EXPECT_EQ(Inside(frame).m_list->GetItemCount(), 2);
    EXPECT_EQ(frame->GetTitle(), U8("Hydrant u školy.zorq"));
    EXPECT_EQ(frame->Session().FileName(), U8(path.c_str()));
    EXPECT_TRUE(frame->Session().Saved());
}

// The file opens on its newest recording, selected, focused and drawn, as a click on its row
// would leave it: not the first row unless it is the newest.
TEST_F(Startup, TheNewestRecordingIsShownAtOnce) {
    // The newest recording is the middle one of three, so picking either the first or the last row
    // would fail.
    const std::string path = dir + "/three.zorq";
    const Storage older = Recording("older"); // 5/06/2023 14:07:09
    Storage newest("6/06/2023 8:00:00", 1000, 1, false, 0, 2);
    newest.SetTitle("newest");
    newest.SetPressureCalibration(102, 4, 9, 98);
    // Six samples from 200 up, against four from 100 up in the older recording, so the two differ
    // in length as well as in values.
    for (int i = 0; i < 6; ++i)
        newest.AddRawSample(200 + i, 310);
    Storage oldest("1/01/2023 8:00:00", 1000, 1, false, 0, 3);
    oldest.SetTitle("oldest");
    ASSERT_TRUE(WriteWorkspaceFile(path, {older, newest, oldest}));
    Start(path);
    ASSERT_EQ(frame->Session().Recordings().size(), 3u);
    EXPECT_EQ(frame->Session().Selected(), 1);
    wxListView* list = Inside(frame).m_list;
    EXPECT_EQ(list->GetSelectedItemCount(), 1);
    EXPECT_TRUE(list->IsSelected(1));
    // A list control keeps focus and selection apart; a row can be selected without being the one
    // the arrow keys start from.
    EXPECT_EQ(list->GetFocusedItem(), 1);
    const Storage& shown = frame->Session().Recordings()[1];
    EXPECT_EQ(Inside(frame).m_graph.ShownUid(), shown.GetUid());
    // The uid tells which recording the graph claims to show; the curve's values tell that it was
    // really drawn from it.
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->GetYs(), shown.flow);
    EXPECT_TRUE(Inside(frame).m_deleteButton->IsEnabled());
    EXPECT_TRUE(frame->Session().Saved());
}

TEST_F(Startup, AFileThatCannotBeOpenedIsReportedAndTheWindowStaysEmpty) {
    const std::string notThere = dir + "/missing.zorq";
    const std::string notAWorkspace = dir + "/notes.zorq";
    WriteAll(notAWorkspace, "shopping list\n");
    // A missing file, a file with other content and a folder must all end in the same message and
    // an empty window.
    for (const std::string& path : {notThere, notAWorkspace, dir}) {
        SCOPED_TRACE(path);
        // A new catcher for each path, so errors[0] belongs to this path and not to the one
        // before.
        LogCatcher log;
        Start(path);
        ASSERT_FALSE(log.errors.empty());
        EXPECT_EQ(log.errors[0], "Cannot open File for Reading");
        EXPECT_TRUE(frame->Session().Recordings().empty());
        EXPECT_EQ(Inside(frame).m_list->GetItemCount(), 0);
        EXPECT_EQ(frame->GetTitle(), U8("Bez názvu"));
        EXPECT_TRUE(frame->Session().FileName().empty());
        CloseWindow();
    }
}

TEST_F(Startup, TheStatusBarSaysWhenTheVirtualLoggerAnswers) {
    Start("", true);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), U8("Vítejte ve KTX-4.8 Hydrovista"));
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), U8("Virtuální logger"));
    EXPECT_EQ(frame->GetTitle(), U8("Bez názvu"));
    CloseWindow();

    // A second window without the logger shows that the text follows the start option and is not
    // always there.
    Start("");
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "");
}

// The window is not kept waiting for the splash: it comes once the window has painted, in
// front of it, with its picture, and goes by itself.
TEST_F(Startup, TheSplashComesOnceTheWindowHasPainted) {
    // Splashes from earlier windows would be counted below, so they are destroyed and then really
    // deleted at idle time.
    for (wxSplashScreen* earlier : Splashes())
        earlier->Destroy();
    wxTheApp->ProcessIdle();
    Start("");
    // Handles what the start has queued while the window is still hidden. No painting has happened
    // yet, so no splash may exist.
    wxTheApp->ProcessPendingEvents();
    EXPECT_TRUE(Splashes().empty());
    frame->Show();
    for (int i = 0; i < 20 && Splashes().empty(); ++i)
        wxYield();
    const std::vector<wxSplashScreen*> splashes = Splashes();
    ASSERT_EQ(splashes.size(), 1u);
    EXPECT_TRUE(splashes[0]->IsShown());
    EXPECT_TRUE(splashes[0]->HasFlag(wxSTAY_ON_TOP));
    // Compared as a whole, so an extra style flag fails as well as a missing one.
    EXPECT_EQ(splashes[0]->GetSplashStyle(), wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT);
    EXPECT_EQ(splashes[0]->GetTimeout(), 2000);
    EXPECT_EQ(splashes[0]->GetSplashWindow()->GetBitmap().GetSize(), wxSize(640, 540));
    // Painted again, the window brings no second one.
    frame->Refresh();
    for (int i = 0; i < 5; ++i)
        wxYield();
    EXPECT_EQ(Splashes().size(), 1u);
    // Removed by hand, so the test does not wait out the 2000 ms timeout.
    splashes[0]->Destroy();
}
