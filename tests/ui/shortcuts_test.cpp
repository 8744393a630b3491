// Keyboard shortcuts of the main window and its About box.
#include "settings/AppSettings.h"
#include "app/Application.h"
#include "app/CommandIds.h"
#include "frame/MainFrame.h"
#include "ui/FrameAccess.h"
#include "frame/Shortcuts.h"
#include "app/TipsDialog.h"
#include "plot/mpWindow.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/testing.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>
#include <wx/bmpbuttn.h>

#include "VirtualLogger.h"

namespace {

// GoogleTest makes a new fixture object for each test, so no test works on a frame that another
// one has zoomed, filled or shown.
class Shortcuts : public ::testing::Test {
protected:
    void SetUp() override { frame = CreateMainWindow(); }
    void TearDown() override {
        frame->Session().MarkSaved();
        frame->Destroy();
        // Destroy() only queues a top-level window for deletion. Idle processing carries the
        // deletion out, so the old frame is gone before the next test makes its own.
        wxTheApp->ProcessIdle();
    }
    // The command the frame's accelerator table gives a key press.
    int CommandOf(int key, bool ctrl, bool shift = false) {
        // The event is never sent, only looked up in the table, so no handler runs and no focus is
        // needed. A key without an entry gives -1.
        wxKeyEvent press(wxEVT_KEY_DOWN);
        press.m_keyCode = key;
        press.SetControlDown(ctrl);
        press.SetShiftDown(shift);
        return frame->GetAcceleratorTable()->GetCommand(press);
    }
    MainFrame* frame = nullptr;
};

// Ctrl and Shift must both match: 'S' with Ctrl saves, 'S' with Ctrl and Shift saves under a new
// name, and 'O' without Ctrl gives -1. Several keys may share a command, as Ctrl+Y and
// Ctrl+Shift+Z do.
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
        {'Z', true, false, ID_UNDO},
        {'Y', true, false, ID_REDO},
        {'Z', true, true, ID_REDO},
        {'+', true, false, ID_ZOOM_IN},
        {'=', true, false, ID_ZOOM_IN},
        {WXK_NUMPAD_ADD, true, false, ID_ZOOM_IN},
        {'-', true, false, ID_ZOOM_OUT},
        {WXK_NUMPAD_SUBTRACT, true, false, ID_ZOOM_OUT},
        {'0', true, false, ID_FIT_ALL},
        {WXK_F1, false, false, ID_HELP},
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
    // The command goes straight to the frame, without a key press; KeysSendTheirCommands covers
    // the step from key to command.
    wxCommandEvent zoomIn(wxEVT_MENU, ID_ZOOM_IN);
    frame->ProcessWindowEvent(zoomIn);
    const double zoomed = Inside(frame).m_plot->GetScaleX();
    EXPECT_GT(zoomed, before);
    wxCommandEvent zoomOut(wxEVT_MENU, ID_ZOOM_OUT);
    frame->ProcessWindowEvent(zoomOut);
    // Compared with the zoomed scale and not with the first one, so zooming out need not undo
    // zooming in exactly.
    EXPECT_LT(Inside(frame).m_plot->GetScaleX(), zoomed);
}

TEST_F(Shortcuts, ExportKeyDoesNothingWithoutASelectedRecording) {
    // There is a recording in the list but no selected row, so the refusal comes from the missing
    // selection and not from an empty session.
    frame->Session().Recordings().emplace_back("28/02/2019 13:05:09", 1000, 1, false, 0, 1);
    frame->RefreshRecordingList();
    wxTestingModalHook hook; // fails on any dialog
    wxCommandEvent exportCsv(wxEVT_MENU, ID_EXPORT_CSV);
    frame->ProcessWindowEvent(exportCsv);
    hook.CheckUnmetExpectations();
    // ...but says why in the status line.
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0),
              "Select a recording in the list to export it");
}

// Menus name their shortcuts, so that the user can find them.
TEST_F(Shortcuts, MenusShowTheirShortcuts) {
    struct Case {
        int id;
        const char* accel;
    } cases[] = {{ID_OPEN_WORKSPACE, "Ctrl+O"},
                 {ID_SAVE_WORKSPACE, "Ctrl+S"},
                 {ID_SAVE_WORKSPACE_AS, "Ctrl+Shift+S"},
                 {ID_PRINT, "Ctrl+P"},
                 {ID_QUIT, "Ctrl+Q"},
                 {ID_EXPORT_CSV, "Ctrl+E"},
                 {ID_HELP, "F1"},
                 {ID_UNDO, "Ctrl+Z"},
                 {ID_REDO, "Ctrl+Y"},
                 {ID_FIT_ALL, "Ctrl+0"}};
    for (const Case& c : cases) {
        // The menu bar searches its menus and their submenus by id, so an item may move to another
        // menu without breaking this test.
        wxMenuItem* item = frame->GetMenuBar()->FindItem(c.id);
        ASSERT_NE(item, nullptr) << c.id;
        // An item's label holds its name, a tab and the shortcut. AfterFirst() gives an empty
        // string if there is no tab, so an item that shows no shortcut fails here.
        EXPECT_EQ(item->GetItemLabel().AfterFirst('\t'), c.accel) << c.id;
    }
}

// F1 opens one short help window, however often it is pressed; it names the shortcuts and the
// virtual logger.
TEST_F(Shortcuts, HelpOpensOnceAndSaysWhereToStart) {
    wxCommandEvent help(wxEVT_MENU, ID_HELP);
    frame->ProcessWindowEvent(help);
    frame->ProcessWindowEvent(help);
    int helpWindows = 0;
    wxWindow* shown = nullptr;
    // Hidden children count too: a second press that hid the first window and made another would
    // give 2.
    for (wxWindow* child : frame->GetChildren())
        if (child->GetName() == "program_help") {
            ++helpWindows;
            shown = child;
        }
    EXPECT_EQ(helpWindows, 1);
    ASSERT_NE(shown, nullptr);
    wxString text;
    // Only labels placed directly in the help window are read; text inside a nested panel would
    // not be found.
    for (wxWindow* child : shown->GetChildren())
        if (auto* label = dynamic_cast<wxStaticText*>(child))
            text += label->GetLabel();
    for (const char* part : {"Ctrl+S", "Ctrl+Z", "F1", "--virtual-logger"})
        EXPECT_NE(text.Find(part), wxNOT_FOUND) << part;
    shown->Destroy();
}

// Escape closes the dialogs the window opens beside it, as it closes any dialog: the help, and
// the tips (whose only button is OK).
TEST_F(Shortcuts, EscapeClosesTheHelpAndTheTips) {
    // A dialog may close by hiding or by being destroyed. A destroyed one stays among the frame's
    // children until idle time, so those waiting in wxPendingDelete are passed over as already
    // closed.
    auto find = [this](const wxString& name) -> wxWindow* {
        for (wxWindow* child : frame->GetChildren())
            if (child->GetName() == name && child->IsShown() && !wxPendingDelete.Member(child))
                return child;
        return nullptr;
    };
    // wxDialog handles Escape in its wxEVT_CHAR_HOOK handler, so sending that event directly works
    // without keyboard focus.
    auto pressEscape = [](wxWindow* dialog) {
        wxKeyEvent esc(wxEVT_CHAR_HOOK);
        esc.m_keyCode = WXK_ESCAPE;
        esc.SetEventObject(dialog);
        dialog->ProcessWindowEvent(esc);
    };
    wxCommandEvent help(wxEVT_MENU, ID_HELP);
    frame->ProcessWindowEvent(help);
    wxWindow* shown = find("program_help");
    ASSERT_NE(shown, nullptr);
    pressEscape(shown);
    EXPECT_EQ(find("program_help"), nullptr);

    wxCommandEvent tips(wxEVT_MENU, ID_TIPS);
    frame->ProcessWindowEvent(tips);
    wxWindow* tip = nullptr;
    // The tips are looked up by type because their window name is the plain "dialog", which does
    // not tell them apart.
    for (wxWindow* child : frame->GetChildren())
        if (dynamic_cast<TipsDialog*>(child) && child->IsShown())
            tip = child;
    ASSERT_NE(tip, nullptr);
    pressEscape(tip);
    // Read before ProcessIdle(): a destroyed top-level window is freed only there, so the pointer
    // can still be used here.
    EXPECT_FALSE(tip->IsShown());
    wxTheApp->ProcessIdle();
}

// After a live run is stopped with the mouse, the Stop button is disabled under the keyboard
// focus; every shortcut must still reach its command.
TEST_F(Shortcuts, EveryShortcutWorksAfterALiveRunsStop) {
    vlog::Reset();
    // The simulator moves the real pointer and types real keys, so the window has to be on screen
    // and in front to receive them.
    frame->SetSize(1000, 750);
    frame->Show();
    frame->Raise();
    // The wait ends as soon as the button is on screen. The large count only keeps a failing test
    // from hanging; the same holds for the waits below.
    for (int i = 0; i < 2000000 && !Inside(frame).m_liveStopButton->IsShownOnScreen(); ++i)
        wxYield();
    wxUIActionSimulator sim;
    auto click = [&](wxWindow* button) {
        const wxRect r = button->GetScreenRect();
        // The simulator takes screen coordinates. A button at x = 100 that is 80 wide is clicked
        // at 140, its middle.
        sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
        sim.MouseClick();
    };
    click(Inside(frame).m_liveStartButton);
    for (int i = 0; i < 2000000 && !Inside(frame).m_liveStopButton->IsEnabled(); ++i)
        wxYield();
    ASSERT_TRUE(Inside(frame).m_liveStopButton->IsEnabled());
    // This click puts the focus on the Stop button, and the stop then disables it: the state in
    // which the shortcuts are tried.
    click(Inside(frame).m_liveStopButton);
    for (int i = 0; i < 2000000 && Inside(frame).m_liveStopButton->IsEnabled(); ++i)
        wxYield();
    ASSERT_FALSE(Inside(frame).m_liveStopButton->IsEnabled());
    Inside(frame).m_liveTimer.Stop();

    // The commands are noted, not run: no dialog opens.
    std::vector<int> ran;
    // Handlers added with Bind() are tried before the frame's event table. This one does not call
    // Skip(), so the event ends here and the real command never starts.
    frame->Bind(wxEVT_MENU, [&ran](wxCommandEvent& e) { ran.push_back(e.GetId()); });
    // The keys come from the frame's own list, so a shortcut added there is tested without a
    // change here.
    for (const wxAcceleratorEntry& key : MainFrameShortcuts()) {
        const int code = key.GetKeyCode();
        // The characters that need Shift on a keyboard have their own entries with other keys.
        if (code == '+' || code == '=')
            continue;
        // Only Ctrl and Shift are carried over; an entry that used Alt would need its own line.
        int modifiers = 0;
        if (key.GetFlags() & wxACCEL_CTRL)
            modifiers |= wxMOD_CONTROL;
        if (key.GetFlags() & wxACCEL_SHIFT)
            modifiers |= wxMOD_SHIFT;
        SCOPED_TRACE(key.ToString());
        ran.clear();
        // Letters are typed in lower case: 'S' is 83 - 65 + 97 = 115, 's'. Shift is told by the
        // modifiers alone, which keeps Ctrl+S apart from Ctrl+Shift+S.
        sim.Char(code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code, modifiers);
        for (int i = 0; i < 2000000 && ran.empty(); ++i)
            wxYield();
        // Whatever else the key press brings is delivered too: the command runs once.
        for (int i = 0; i < 100; ++i)
            wxYield();
        // Comparing the whole list catches a missing command, a wrong one and one that ran twice.
        EXPECT_EQ(ran, std::vector<int>{key.GetCommand()});
    }
    frame->Hide();
}

TEST_F(Shortcuts, AboutBoxNamesProgramVersionLicenceAndSettingsFolder) {
    // Menus count from 0, so this is the fifth one; a menu inserted before it shifts the index.
    wxMenu* help = frame->GetMenuBar()->GetMenu(4);
    wxMenuItem* about = help->FindItem(wxID_ABOUT);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->GetItemLabelText(), "O programu");

    const wxAboutDialogInfo info = ProgramAboutInfo();
    EXPECT_EQ(info.GetName(), "Pulvane");
    // At least one character is needed on each side of a dot: "1.2" matches, "1." does not.
    EXPECT_TRUE(info.GetVersion().Matches("?*.?*")) << info.GetVersion();
    EXPECT_FALSE(info.GetLicence().empty());
    const wxString folder = wxFileName(wxString::FromUTF8(TestSettingsPath())).GetPath();
    EXPECT_NE(info.GetDescription().Find(folder), wxNOT_FOUND) << info.GetDescription();
}

} // namespace
