// Every question that erases, deletes or replaces something has the safe answer as its
// default: Enter pressed without reading keeps the data.
#include "app/Application.h"
#include "app/CommandIds.h"
#include "dialogs/JournalRecoveryDialog.h"
#include "dialogs/RegisterEditDialog.h"
#include "frame/MainFrame.h"
#include "live/LiveJournal.h"
#include "ui/FrameAccess.h"
#include "ui/ModalExpect.h"
#include "ui/UiTestSupport.h"

#include "TestFiles.h"
#include "VirtualLogger.h"

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/textdlg.h>

#include <functional>

namespace {

// The button Enter presses in a message dialog of this style.
int DefaultAnswer(long style) {
    // Tested first because it can accompany either button set: wxYES_NO | wxCANCEL |
    // wxCANCEL_DEFAULT gives wxID_CANCEL, where the next test alone would give wxID_YES.
    if (style & wxCANCEL_DEFAULT)
        return wxID_CANCEL;
    if (style & wxYES_NO)
        return (style & wxNO_DEFAULT) ? wxID_NO : wxID_YES;
    return wxID_OK;
}

class SafeDefaults : public ::testing::Test {
protected:
    void SetUp() override {
        vlog::ResetToDefaultScenario();
        WriteTestSettings({"1", "98", "0", "0", "0", "0", "0"});
        frame = CreateMainWindow();
        frame->Session().Recordings() = ScenarioRecordings();
        frame->RefreshRecordingList();
        // Leaves the session without unsaved data, so the close case has to call MarkChanged
        // itself.
        frame->Session().MarkSaved();
    }
    void TearDown() override {
        frame->Session().MarkSaved();
        frame->Destroy();
        // Destroy() only queues a top-level window for deletion; the idle pass deletes it before
        // the next test builds its own.
        wxTheApp->ProcessIdle();
    }
    // The handler runs inside this call, so a dialog it opens appears while the expectations of
    // wxTEST_DIALOG are in force.
    void Press(int id) {
        wxCommandEvent e(wxEVT_BUTTON, id);
        frame->ProcessWindowEvent(e);
    }
    MainFrame* frame = nullptr;
};

TEST_F(SafeDefaults, EveryDestructiveQuestionDefaultsToTheSafeAnswer) {
    const std::string dir = MakeTempDir("pulvane-safe-defaults");
    // Notes the question's style and gives the safe answer.
    wxString asked;
    long style = 0;
    // The inner lambda runs after note() has returned, so it copies safe but refers to asked and
    // style, which outlive it.
    auto note = [&](int safe) {
        return ExpectModalDo<wxMessageDialog>([&asked, &style, safe](wxMessageDialog* d) {
            asked = d->GetMessage();
            style = d->GetMessageDialogStyle();
            return safe;
        });
    };
    JournalContents journal;
    journal.state = JournalState::Damaged;
    journal.samples = 120;
    struct Case {
        const char* name;
        std::function<void()> ask; // runs the program to the question, answered with note()
        int destructive;           // the answer that loses data
    } cases[] = {
        {"delete a recording",
         [&] {
             Inside(frame).m_list->Select(0);
             Inside(frame).m_list->Focus(0);
             wxTEST_DIALOG(Press(ID_DELETE_RECORDING), note(wxID_NO));
         },
         wxID_YES},
        {"erase the logger's memory",
         [&] { wxTEST_DIALOG(Press(ID_ERASE_MEMORY), note(wxID_CANCEL)); }, wxID_OK},
        {"erase an uncalibrated logger after the download",
         [&] {
             LogCatcher log; // the warning of the missing calibration
             vlog::Device().logger().Poke(13, {0, 0, 0});
             const wxString path = dir + "/downloaded.zorq";
             // Expectations are met in order: Yes to a first message box, then the file choice,
             // then the erase question. Only the last is recorded.
             wxTEST_DIALOG(Press(ID_DOWNLOAD), wxExpectModal<wxMessageDialog>(wxID_YES),
                           ChooseFile(path),
                           note(wxID_NO));
         },
         wxID_YES},
        {"delete a live recording's journal",
         [&] { wxTEST_DIALOG(ConfirmJournalDelete(frame, journal), note(wxID_NO)); }, wxID_YES},
        {"delete a filed test from the register",
         [&] {
             wxTEST_DIALOG(AskDeletion(frame, "Delete", "Delete the test?"),
                           ExpectTextEntry("worn out"), note(wxID_NO));
         },
         wxID_YES},
        {"close with unsaved data",
         [&] {
             frame->Session().MarkChanged();
             // Cancel keeps the window open, and the loop still uses frame afterwards.
             wxTEST_DIALOG(frame->Close(), note(wxID_CANCEL));
         },
         wxID_NO}, // No leaves without saving
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset, so that a case cannot be judged by the previous question.
        asked.clear();
        style = 0;
        c.ask();
        // A question that never came would leave style at 0, which DefaultAnswer turns into
        // wxID_OK; that differs from wxID_YES and would pass unnoticed.
        ASSERT_FALSE(asked.empty());
        // Compared with the losing answer, not with one fixed safe answer: when closing, both Yes
        // and Cancel pass and only No fails.
        EXPECT_NE(DefaultAnswer(style), c.destructive) << asked;
        frame->Session().MarkSaved();
    }
}

} // namespace
