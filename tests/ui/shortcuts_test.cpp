// Keyboard shortcuts of the main window and its About box.
#include "settings/AppSettings.h"
#include "app/Application.h"
#include "app/CommandIds.h"
#include "frame/MainFrame.h"
#include "ui/FrameAccess.h"
#include "frame/Shortcuts.h"
#include "plot/mpWindow.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/testing.h>

namespace {

// Fixture that gives each test a main window of its own. The keys are checked in two halves:
// CommandOf asks the accelerator table which command a key press maps to, and other tests send
// such commands to the frame as menu events, so no real key input is needed. A shortcut is
// therefore covered in full only where both its table entry and its command are tested, as with
// zooming.
class Shortcuts : public ::testing::Test {
protected:
    void SetUp() override { frame = CreateMainWindow(); }
    void TearDown() override {
        frame->Session().MarkSaved();
        frame->Destroy();
        // Destroy on a top-level window only queues the deletion until idle time; without this
        // call the old frame would still exist when the next test builds its own.
        wxTheApp->ProcessIdle();
    }
    // The command the frame's accelerator table gives a key press.
    int CommandOf(int key, bool ctrl, bool shift = false) {
        // The event is filled in by hand and looked up without being sent, so no command runs.
        // GetCommand returns -1 when no entry matches.
        wxKeyEvent press(wxEVT_KEY_DOWN);
        press.m_keyCode = key;
        press.SetControlDown(ctrl);
        press.SetShiftDown(shift);
        return frame->GetAcceleratorTable()->GetCommand(press);
    }
    MainFrame* frame = nullptr;
};

TEST_F(Shortcuts, KeysSendTheirCommands) {
    struct Case {
        int key;
        bool ctrl, shift;
        int command;
    } cases[] = {
        {'O', true, false, ID_OPEN_WORKSPACE},
        {'S', true, false, ID_SAVE_WORKSPACE},
        {'S', true, true, ID_SAVE_WORKSPACE_AS},
        {'P', true, false, ID_PRINT},
        {'E', true, false, ID_EXPORT_CSV},
        {'+', true, false, ID_ZOOM_IN},
        {'=', true, false, ID_ZOOM_IN},
        {WXK_NUMPAD_ADD, true, false, ID_ZOOM_IN},
        {'-', true, false, ID_ZOOM_OUT},
        {WXK_NUMPAD_SUBTRACT, true, false, ID_ZOOM_OUT},
        {WXK_F1, false, false, ID_TIPS},
        {'Q', true, false, ID_QUIT},
        // Keys without a shortcut, and the right keys without Ctrl.
        {'O', false, false, -1},
        {'X', true, false, -1},
        {WXK_F2, false, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandOf(c.key, c.ctrl, c.shift), c.command)
            << "key " << c.key << (c.ctrl ? " with Ctrl" : "") << (c.shift ? "+Shift" : "");
}

TEST_F(Shortcuts, ZoomCommandsFromTheKeyboardZoomTheGraph) {
    const double before = Inside(frame).m_plot->GetScaleX();
    wxCommandEvent zoomIn(wxEVT_MENU, ID_ZOOM_IN);
    frame->ProcessWindowEvent(zoomIn);
    const double zoomed = Inside(frame).m_plot->GetScaleX();
    EXPECT_GT(zoomed, before);
    wxCommandEvent zoomOut(wxEVT_MENU, ID_ZOOM_OUT);
    frame->ProcessWindowEvent(zoomOut);
    // Compared with the zoomed scale, not the starting one, so zooming out need not undo the zoom
    // in exactly.
    EXPECT_LT(Inside(frame).m_plot->GetScaleX(), zoomed);
}

TEST_F(Shortcuts, ExportKeyDoesNothingWithoutASelectedRecording) {
    frame->Session().Recordings().emplace_back("28/02/2019 13:05:09", 1000, 1, false, 0, 1);
    frame->RefreshRecordingList();
    wxTestingModalHook hook; // fails on any dialog
    // No expectation is registered with the hook, so a modal dialog of whatever kind counts as a
    // failure.
    wxCommandEvent exportCsv(wxEVT_MENU, ID_EXPORT_CSV);
    frame->ProcessWindowEvent(exportCsv);
    hook.CheckUnmetExpectations();
}

TEST_F(Shortcuts, AboutBoxNamesProgramVersionLicenceAndSettingsFolder) {
    // Menu positions count from 0, so this is the fourth menu.
    wxMenu* help = frame->GetMenuBar()->GetMenu(3);
    wxMenuItem* about = help->FindItem(wxID_ABOUT);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->GetItemLabelText(), "O programu");

    const wxAboutDialogInfo info = ProgramAboutInfo();
    EXPECT_EQ(info.GetName(), "Pulvane");
    // Asks for at least one character on each side of a dot: 1.0 matches, a bare 1 does not.
    EXPECT_TRUE(info.GetVersion().Matches("?*.?*")) << info.GetVersion();
    EXPECT_FALSE(info.GetLicence().empty());
    const wxString folder = wxFileName(wxString::FromUTF8(TestSettingsPath())).GetPath();
    EXPECT_NE(info.GetDescription().Find(folder), wxNOT_FOUND) << info.GetDescription();
}

} // namespace
