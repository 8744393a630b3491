// The question about a register an earlier version left elsewhere: each of its three buttons
// gives its answer, and the question names both files.
#include "ModalExpect.h"
#include "dialogs/OldRegisterDialog.h"

#include <gtest/gtest.h>
#include <wx/msgdlg.h>

TEST(OldRegisterDialog, EachButtonGivesItsAnswer) {
    using Answer = OldRegisterQuestions::Answer;
    const OldRegister found{"/earlier/place/hydrants.sqlite", "/data/pulvane/hydrants.sqlite"};
    const struct {
        int button;
        Answer answer;
    } cases[] = {
        {wxID_YES, Answer::Copy}, {wxID_NO, Answer::UseWhereItIs}, {wxID_CANCEL, Answer::AskLater}};
    OldRegisterDialogQuestions questions(nullptr);
    for (const auto& c : cases) {
        Answer got = Answer::AskLater;
        wxString shown;
        wxTEST_DIALOG(got = questions.AskAboutOldRegister(found),
                      ExpectModalDo<wxMessageDialog>([&](wxMessageDialog* dialog) {
                          shown = dialog->GetMessage();
                          return c.button;
                      }));
        EXPECT_EQ(got, c.answer) << c.button;
        EXPECT_NE(shown.find("/earlier/place/hydrants.sqlite"), wxString::npos) << shown;
        EXPECT_NE(shown.find("/data/pulvane/hydrants.sqlite"), wxString::npos) << shown;
    }
}
