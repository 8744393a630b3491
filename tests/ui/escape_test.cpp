// Escape closes every dialog of the program with its cancel or close answer, in the modal
// loop the dialog really runs, and closes the ones that stay open beside the window.
#include "app/Application.h"
#include "app/CommandIds.h"
#include "app/TipsDialog.h"
#include "dialogs/FileUnderHydrantDialog.h"
#include "dialogs/FlowTestDialog.h"
#include "dialogs/JournalRecoveryDialog.h"
#include "dialogs/SettingsDialog.h"
#include "frame/MainFrame.h"
#include "graph/FilterDialog.h"
#include "graph/PenDialog.h"
#include "live/LiveJournal.h"
#include "register/Register.h"
#include "ui/FrameAccess.h"
#include "ui/UiTestSupport.h"

#include "TestFiles.h"
#include "VirtualLogger.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>

#include <functional>
#include <memory>

namespace {

// Differs from wxID_OK and wxID_CANCEL, so a dialog that ignores Escape shows as a wrong answer
// instead of hanging the test.
constexpr int kStillOpen = -4242;

// Hands the key event straight to the window's handlers and returns when they are done, so neither
// keyboard focus nor a real key press is needed.
void PressEscape(wxWindow* window) {
    wxKeyEvent esc(wxEVT_CHAR_HOOK);
    esc.m_keyCode = WXK_ESCAPE;
    esc.SetEventObject(window);
    window->ProcessWindowEvent(esc);
}

// Runs the dialog's modal loop, presses Escape inside it and gives what ShowModal returned;
// a dialog that Escape leaves open is ended with kStillOpen.
int EscapeFromModal(wxDialog* dialog) {
    // Queued calls run once ShowModal's own event loop turns, in the order queued. Pressing Escape
    // directly here would reach a dialog that is not modal yet.
    dialog->CallAfter([dialog] { PressEscape(dialog); });
    // When Escape has already ended the loop, IsModal is false and the dialog's own answer is left
    // as it was.
    dialog->CallAfter([dialog] {
        if (dialog->IsModal())
            dialog->EndModal(kStillOpen);
    });
    return dialog->ShowModal();
}

class Escape : public ::testing::Test {
protected:
    void SetUp() override {
        vlog::ResetToDefaultScenario();
        WriteTestSettings({"1", "98", "0", "0", "0", "0", "0"});
        frame = CreateMainWindow();
        frame->Session().Recordings() = ScenarioRecordings();
        // The recordings were put into the session directly, so the list is filled again before
        // row 0 can be selected.
        frame->RefreshRecordingList();
        Inside(frame).m_list->Select(0);
    }
    void TearDown() override {
        frame->Session().MarkSaved();
        frame->Destroy();
        // Destroy only queues the frame for deletion; the idle pass deletes it before the next
        // test makes its own.
        wxTheApp->ProcessIdle();
    }
    MainFrame* frame = nullptr;
};

TEST_F(Escape, ClosesEveryModalDialogWithItsCancelOrCloseAnswer) {
    const std::string dir = MakeTempDir("pulvane-escape");
    std::string error;
    std::unique_ptr<HydrantRegister> reg = HydrantRegister::Open(dir + "/hydrants.sqlite", error);
    ASSERT_TRUE(reg) << error;
    JournalContents journal;
    journal.state = JournalState::Damaged;
    journal.samples = 120;
    journal.header.startText = "29/02/2024 13:05:09";
    struct Case {
        const char* name;
        // A factory, so that each dialog is made when its turn comes and not all of them at once.
        std::function<wxDialog*()> make;
        int answer;
    } cases[] = {
        {"settings", [&] { return new SettingsDialog(frame, *Inside(frame).m_usb); }, wxID_CANCEL},
        {"filter", [&] { return new FilterDialog(frame, 2); }, FilterDialog::ID_CLOSE},
        {"line style", [&] { return new PenDialog(frame, 1); }, PenDialog::ID_CLOSE},
        {"tips", [&] { return new TipsDialog(frame, false); }, wxID_OK},
        {"file under hydrant", [&] { return new FileUnderHydrantDialog(frame, *reg); },
         wxID_CANCEL},
        {"recovery offer",
         [&] { return new JournalRecoveryDialog(frame, dir + "/live.journal", journal); },
         JournalRecoveryDialog::Keep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxDialog* dialog = c.make();
        EXPECT_EQ(EscapeFromModal(dialog), c.answer);
        dialog->Destroy();
    }
    // Deletes the dialogs still pending while the register and the journal they were given are
    // alive.
    wxTheApp->ProcessIdle();
}

// The flow test and the help stay open beside the main window: Escape closes them too.
TEST_F(Escape, ClosesTheFlowTestAndTheHelp) {
    auto* flowTest = new FlowTestDialog(frame, *Inside(frame).m_plot,
                                        frame->Session().Recordings()[0], FlowUnitLitresPerMinute);
    flowTest->Show();
    PressEscape(flowTest);
    // Closing may hide the window or queue its deletion, and either counts. The pointer can still
    // be asked because no idle pass has run since Escape.
    EXPECT_TRUE(!flowTest->IsShown() || wxPendingDelete.Member(flowTest));

    wxCommandEvent help(wxEVT_MENU, ID_HELP);
    frame->ProcessWindowEvent(help);
    wxWindow* shown = nullptr;
    for (wxWindow* child : frame->GetChildren())
        if (child->GetName() == "program_help" && child->IsShown())
            shown = child;
    ASSERT_NE(shown, nullptr);
    PressEscape(shown);
    EXPECT_TRUE(!shown->IsShown() || wxPendingDelete.Member(shown));
    wxTheApp->ProcessIdle();
}

} // namespace
