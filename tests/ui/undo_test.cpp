// The Edit menu: the list's edits undone and redone through Undo and Redo, the menu naming
// the command each acts on, the saved state and the title's unsaved mark following.
#include "app/Application.h"
#include "app/CommandIds.h"
#include "frame/MainFrame.h"
#include "graph/GraphView.h"
#include "i18n/Language.h"
#include "plot/mpLayers.h"
#include "recordings/WorkspaceFile.h"
#include "TestFiles.h"
#include "ui/FrameAccess.h"
#include "ui/ModalExpect.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Drives a real main window with synthetic button and menu events, answers the dialogs they open,
// and reads back the rows, the menu labels, the title and the saved state. The fixture starts each
// test from three recordings that count as saved and have no edits behind them. Edits are made
// through buttons, undo and redo through the menu. The labels are expected in Czech except in the
// English case of the last test, which changes the language and has to put it back.
wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}

// The first raw value runs through 0, 30, 60, 90, 120 and starts again, while the second stays at
// 100. The start time is the same for all recordings, so the tests tell them apart by title.
Storage Recording(const char* title, int samples) {
    Storage r("5/06/2023 14:07:09", 1000, 1, false, 0, 1);
    r.SetTitle(title);
    r.SetPressureCalibration(0, 1, 0, 112);
    for (int i = 0; i < samples; ++i)
        r.AddRawSample(i % 5 * 30, 100);
    return r;
}

class EditMenu : public ::testing::Test {
protected:
    void SetUp() override {
        WriteTestSettings({"1", "98", "0", "0", "0", "0", "0"});
        Open();
    }
    // Separate from SetUp so that a test can build the window again in another language. The
    // recordings are assigned directly, not through a command, so they leave nothing to undo.
    // MarkSaved then makes this state the clean point, and the title set last starts without an
    // asterisk.
    void Open() {
        frame = CreateMainWindow();
        frame->Session().Recordings() = {Recording("Hydrant A", 30), Recording("Hydrant B", 20),
                                         Recording("Pump", 10)};
        frame->RefreshRecordingList();
        frame->Session().MarkSaved();
        frame->SetTitle("three.zorq");
    }
    void TearDown() override {
        frame->Session().MarkSaved();
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    // The wanted row is selected last, after the others are cleared, so the list never passes
    // through an empty selection on its way out of this function.
    void SelectOnly(long row) {
        for (long i = 0; i < Inside(frame).m_list->GetItemCount(); ++i)
            if (i != row)
                Inside(frame).m_list->Select(i, false);
        Inside(frame).m_list->Select(row);
    }
    // The handler runs inside this call, so a command that opens a modal dialog has to be wrapped
    // in wxTEST_DIALOG.
    void Button(int id) {
        wxCommandEvent e(wxEVT_BUTTON, id);
        frame->ProcessWindowEvent(e);
    }
    // The event goes straight to the frame and does not ask whether the item is enabled, so a
    // greyed Undo can be tried as well.
    void Menu(int id) {
        wxCommandEvent e(wxEVT_MENU, id);
        frame->ProcessWindowEvent(e);
    }
    // The id has to be in the menu bar, as the item found is used without a check.
    wxString Label(int id) { return frame->GetMenuBar()->FindItem(id)->GetItemLabelText(); }
    bool Enabled(int id) { return frame->GetMenuBar()->IsEnabled(id); }
    // The titles in the list, as it shows them.
    wxString Rows() {
        // Column 0 of each row, joined by commas: "Hydrant A,Pump" for two rows, an empty string
        // for none.
        wxString out;
        for (long i = 0; i < Inside(frame).m_list->GetItemCount(); ++i)
            out += (i ? "," : "") + Inside(frame).m_list->GetItemText(i, 0);
        return out;
    }
    // The row selected, focused and drawn by the graph; -1 when they are not one row.
    long ShownRow() {
        wxListView* list = Inside(frame).m_list;
        const long row = list->GetFirstSelected();
        // With nothing selected row is -1, but the count is then 0 and the first test already ends
        // the condition, so the recordings are never indexed with -1. The graph is compared by
        // uid, which also catches one still drawing a recording that has left this row.
        if (list->GetSelectedItemCount() != 1 || list->GetFocusedItem() != row ||
            frame->Session().Selected() != row ||
            Inside(frame).m_graph.ShownUid() != frame->Session().Recordings()[row].GetUid())
            return -1;
        return row;
    }
    MainFrame* frame = nullptr;
};

TEST_F(EditMenu, RenameAndDeleteAreUndoneAndRedone) {
    EXPECT_FALSE(Enabled(ID_UNDO));
    EXPECT_FALSE(Enabled(ID_REDO));
    EXPECT_EQ(Label(ID_UNDO), U8("Zpět"));
    EXPECT_EQ(frame->GetTitle(), "three.zorq");

    SelectOnly(1);
    wxTEST_DIALOG(Button(ID_RENAME_RECORDING), ExpectTextEntry("Hydrant 7"));
    EXPECT_EQ(Rows(), "Hydrant A,Hydrant 7,Pump");
    EXPECT_FALSE(frame->Session().Saved());
    EXPECT_EQ(frame->GetTitle(), "*three.zorq");
    EXPECT_TRUE(Enabled(ID_UNDO));
    EXPECT_EQ(Label(ID_UNDO), U8("Zpět: Přejmenovat"));
    EXPECT_FALSE(Enabled(ID_REDO));

    // Acts on row 1, still selected after the rename; the selection then moves up to row 0.
    wxTEST_DIALOG(Button(ID_DELETE_RECORDING), wxExpectModal<wxMessageDialog>(wxID_YES));
    EXPECT_EQ(Rows(), "Hydrant A,Pump");
    EXPECT_EQ(ShownRow(), 0);
    EXPECT_EQ(Label(ID_UNDO), U8("Zpět: Odstranit záznam"));

    // The deleted recording comes back at its place, selected and shown.
    Menu(ID_UNDO);
    EXPECT_EQ(Rows(), "Hydrant A,Hydrant 7,Pump");
    EXPECT_EQ(ShownRow(), 1);
    EXPECT_EQ(Label(ID_UNDO), U8("Zpět: Přejmenovat"));
    EXPECT_EQ(Label(ID_REDO), U8("Znovu: Odstranit záznam"));
    EXPECT_TRUE(Enabled(ID_REDO));

    // Back where the workspace was saved: saved, and the title says so.
    Menu(ID_UNDO);
    EXPECT_EQ(Rows(), "Hydrant A,Hydrant B,Pump");
    EXPECT_EQ(ShownRow(), 1);
    // Two edits were made since Open marked the session saved and two were undone, so this is the
    // clean point again.
    EXPECT_TRUE(frame->Session().Saved());
    EXPECT_EQ(frame->GetTitle(), "three.zorq");
    EXPECT_FALSE(Enabled(ID_UNDO));
    EXPECT_EQ(Label(ID_UNDO), U8("Zpět"));
    Menu(ID_UNDO); // nothing left: nothing happens
    EXPECT_EQ(Rows(), "Hydrant A,Hydrant B,Pump");

    Menu(ID_REDO);
    EXPECT_EQ(Rows(), "Hydrant A,Hydrant 7,Pump");
    EXPECT_EQ(frame->GetTitle(), "*three.zorq");
    Menu(ID_REDO);
    EXPECT_EQ(Rows(), "Hydrant A,Pump");
    EXPECT_EQ(ShownRow(), 0);
    EXPECT_FALSE(Enabled(ID_REDO));

    // A save makes this the clean point; undoing leaves it.
    frame->Session().MarkSaved();
    // The clean point now lies after two edits. The undo below steps back to one, so the session
    // counts as unsaved although an edit was taken away.
    EXPECT_EQ(frame->GetTitle(), "three.zorq");
    Menu(ID_UNDO);
    EXPECT_EQ(frame->GetTitle(), "*three.zorq");
    EXPECT_FALSE(frame->Session().Saved());
}

// The other edits of the list: each undone shows the recording as it was on the graph too.
TEST_F(EditMenu, NoteTextBoxAndTargetFlowAreUndone) {
    SelectOnly(0);
    GraphView& graph = Inside(frame).m_graph;
    // Three edits of different kinds on one recording, undone below in reverse order; the label
    // names the next one each time.
    wxTEST_DIALOG(Button(ID_NOTE), ExpectTextEntry("after the pump service"));
    wxTEST_DIALOG(Button(ID_TEXT_FIELD), ExpectTextEntry("line 1\nline 2"));
    wxTEST_DIALOG(Button(ID_TARGET_FLOW), ExpectTextEntry("450"));
    EXPECT_EQ(graph.TextBox()->text, "line 1\nline 2");
    EXPECT_TRUE(graph.TargetLine()->visible);
    EXPECT_EQ(Label(ID_UNDO), U8("Zpět: Nastavit cílový průtok"));

    Menu(ID_UNDO);
    EXPECT_FLOAT_EQ(frame->Session().Recordings()[0].GetTargetFlow(), 0);
    // A target flow of 0 means there is none, so the line is hidden and not drawn at zero.
    EXPECT_FALSE(graph.TargetLine()->visible);
    EXPECT_EQ(Label(ID_UNDO), U8("Zpět: Upravit textové pole"));
    Menu(ID_UNDO);
    EXPECT_EQ(graph.TextBox()->text, "");
    EXPECT_EQ(Label(ID_UNDO), U8("Zpět: Upravit poznámku"));
    Menu(ID_UNDO);
    EXPECT_EQ(frame->Session().Recordings()[0].note, "");
    EXPECT_TRUE(frame->Session().Saved());
    EXPECT_EQ(ShownRow(), 0);

    // A value left as it was is no edit.
    wxTEST_DIALOG(Button(ID_RENAME_RECORDING), ExpectTextEntry("Hydrant A"));
    EXPECT_TRUE(frame->Session().Saved());
    // Renaming to the same title must leave no step behind, or Undo would offer one that changes
    // nothing.
    EXPECT_FALSE(Enabled(ID_UNDO));
}

// A new workspace starts without edits.
TEST_F(EditMenu, OpeningAnotherWorkspaceForgetsTheEdits) {
    SelectOnly(0);
    wxTEST_DIALOG(Button(ID_RENAME_RECORDING), ExpectTextEntry("Renamed"));
    const std::string dir = MakeTempDir("pulvane-undo");
    const Workspace other{Recording("Other", 3)};
    ASSERT_TRUE(WriteWorkspaceFile(dir + "/other.zorq", other));
    frame->Session().MarkSaved(); // no question
    ASSERT_TRUE(frame->ReadWorkspace(dir + "/other.zorq"));
    // The rename belonged to a recording that is no longer in the list, so its step must go with
    // it.
    EXPECT_FALSE(Enabled(ID_UNDO));
    EXPECT_EQ(Label(ID_UNDO), U8("Zpět"));
    EXPECT_EQ(Rows(), "Other");
    std::filesystem::remove_all(dir);
}

TEST_F(EditMenu, TheMenuSpeaksTheProgramLanguage) {
    struct Case {
        const char* lang;
        const char* menu;
        const char* undo;
        const char* redo;
    } cases[] = {
        {"en_US.UTF-8", "Edit", "Undo Rename", "Redo Rename"},
        {"cs_CZ.UTF-8", "Úpravy", "Zpět: Přejmenovat", "Znovu: Přejmenovat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        frame->Session().MarkSaved();
        // The first round replaces the window SetUp opened; the last window is left for TearDown.
        // The language is set between Destroy and Open so that the new menus are built in it.
        frame->Destroy();
        ::setenv("LANG", c.lang, 1);
        ::unsetenv("LANGUAGE");
        SetUpTranslations();
        Open();
        EXPECT_EQ(frame->GetMenuBar()->GetMenuLabelText(1), U8(c.menu));
        SelectOnly(0);
        wxTEST_DIALOG(Button(ID_RENAME_RECORDING), ExpectTextEntry("Renamed"));
        EXPECT_EQ(Label(ID_UNDO), U8(c.undo));
        // Moves the rename from the undo side to the redo side, where its label can be read.
        Menu(ID_UNDO);
        EXPECT_EQ(Label(ID_REDO), U8(c.redo));
    }
    ::setenv("LANG", "C", 1);
    // The environment and the translations belong to the whole process, and this fixture's
    // TearDown does not restore them for the tests that follow.
    SetUpTranslations();
}

} // namespace
