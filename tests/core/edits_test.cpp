// The edit commands and the undo stack: each edit undone gives back the recordings exactly as
// they were and redone gives the edit again, the saved state follows the stack's clean point,
// and a workspace that replaces the recordings starts without edits.
#include "recordings/Commands.h"
#include "recordings/WorkspaceSession.h"

#include "TestFiles.h"
#include "device/ArdoUSB.h"
#include "recordings/LoggerDownload.h"
#include "recordings/WorkspaceFile.h"
#include "settings/AppSettings.h"

#include <VirtualLogger.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

Storage Titled(const char* title) {
    Storage s("1/01/2024 10:00:00", 1000, 1, false, 0, 1);
    s.SetTitle(title);
    s.note = wxString(title) + " note";
    s.textBox = "box";
    s.textBoxX = 10;
    s.textBoxY = 20;
    s.AddSample(0, 1, 2, 0);
    return s;
}

class Edits : public ::testing::Test {
protected:
    void SetUp() override { dir = MakeTempDir("pulvane-edits"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    wxString Path(const char* name) const { return wxString(dir + "/" + name); }
    // Recordings "a", "b", "c", opened from their own file: saved, no edits.
    void OpenThree() {
        const Workspace w{Titled("a"), Titled("b"), Titled("c")};
        ASSERT_TRUE(WriteWorkspaceFile(dir + "/three.zorq", w));
        ASSERT_EQ(session.Open(Path("three.zorq")).outcome, OpenOutcome::Opened);
    }
    std::string Text() const { return FormatWorkspace(session.Recordings()); }
    std::string Titles() const {
        std::string out;
        for (const Storage& r : session.Recordings())
            out += (out.empty() ? "" : ",") + r.GetTitle().utf8_string();
        return out;
    }

    std::string dir;
    WorkspaceSession session;
};

TEST_F(Edits, EachEditIsUndoneAndRedoneExactly) {
    const struct Case {
        const char* what;
        std::function<std::unique_ptr<Command>()> command;
        // What the edit does to the recordings.
        std::function<void(Workspace&)> edit;
        const char* name;
        int selectedAfterDo;
        int selectedAfterUndo;
    } cases[] = {
        {"rename", [] { return edits::Rename(1, "Hydrant 7"); },
         [](Workspace& w) { w[1].title = "Hydrant 7"; }, "Přejmenovat", 1, 1},
        {"rename to nothing", [] { return edits::Rename(0, ""); },
         [](Workspace& w) { w[0].title = "-"; }, "Přejmenovat", 0, 0},
        {"note", [] { return edits::Note(0, "after the pump service"); },
         [](Workspace& w) { w[0].note = "after the pump service"; }, "Upravit poznámku", 0, 0},
        {"text box", [] { return edits::TextBox(2, "line 1\nline 2"); },
         [](Workspace& w) { w[2].textBox = "line 1\nline 2"; }, "Upravit textové pole", 2, 2},
        {"text box moved", [] { return edits::MoveTextBox(1, 40, -5); },
         [](Workspace& w) {
             w[1].textBoxX = 40;
             w[1].textBoxY = -5;
         },
         "Přesunout textové pole", 1, 1},
        {"target flow", [] { return edits::TargetFlow(0, 450.5f); },
         [](Workspace& w) { w[0].targetFlow = 450.5f; }, "Nastavit cílový průtok", 0, 0},
        {"target line off", [] { return edits::TargetFlow(0, 0); }, [](Workspace&) {}, nullptr, 2,
         2},
        // The recording shown ("c") stays shown; undone, the one put back is.
        {"delete above the shown one", [] { return edits::Delete(1); },
         [](Workspace& w) { w.erase(w.begin() + 1); }, "Odstranit záznam", 1, 1},
        {"delete the shown one", [] { return edits::Delete(2); },
         [](Workspace& w) { w.erase(w.begin() + 2); }, "Odstranit záznam", -1, 2},
        {"insert", [] { return edits::Insert(0, Titled("filed")); },
         [](Workspace& w) { w.insert(w.begin(), Titled("filed")); }, "Přidat záznam", 0, -1},
        {"insert past the end", [] { return edits::Insert(9, Titled("filed")); },
         [](Workspace& w) { w.push_back(Titled("filed")); }, "Přidat záznam", 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenThree();
        session.Select(2);
        const std::string before = Text();
        Workspace expected = session.Recordings();
        c.edit(expected);
        const std::string after = FormatWorkspace(expected);

        if (!c.name) {
            // An edit that changes nothing is no edit.
            EXPECT_FALSE(session.Apply(c.command()));
            EXPECT_FALSE(session.Edits().CanUndo());
            EXPECT_TRUE(session.Saved());
            continue;
        }
        ASSERT_TRUE(session.Apply(c.command()));
        EXPECT_EQ(Text(), after);
        EXPECT_EQ(session.Selected(), c.selectedAfterDo);
        EXPECT_FALSE(session.Saved());
        EXPECT_EQ(session.Edits().UndoName(), wxString::FromUTF8(c.name));
        EXPECT_FALSE(session.Edits().CanRedo());

        ASSERT_NE(session.Undo(), nullptr);
        EXPECT_EQ(Text(), before);
        EXPECT_EQ(session.Selected(), c.selectedAfterUndo);
        EXPECT_TRUE(session.Saved()) << "back at the file's state";
        EXPECT_EQ(session.Edits().RedoName(), wxString::FromUTF8(c.name));
        EXPECT_FALSE(session.Edits().CanUndo());

        ASSERT_NE(session.Redo(), nullptr);
        EXPECT_EQ(Text(), after);
        EXPECT_FALSE(session.Saved());
        EXPECT_EQ(session.Redo(), nullptr); // nothing left to redo
    }
}

TEST_F(Edits, NothingToDoIsNotAnEdit) {
    OpenThree();
    EXPECT_FALSE(session.Apply(edits::Rename(0, "a"))); // the title it has
    EXPECT_FALSE(session.Apply(edits::Note(3, "x")));   // no such recording
    EXPECT_FALSE(session.Apply(edits::Delete(-1)));
    EXPECT_FALSE(session.Delete(5));
    EXPECT_FALSE(session.Rename(5, "x"));
    EXPECT_EQ(session.Edits().Count(), 0u);
    EXPECT_EQ(session.Undo(), nullptr);
    EXPECT_TRUE(session.Saved());
}

TEST_F(Edits, SavedFollowsTheCleanPoint) {
    OpenThree();
    int told = 0;
    session.SetChangeListener([&told] { ++told; });
    ASSERT_TRUE(session.Rename(0, "first"));
    ASSERT_TRUE(session.Apply(edits::Note(0, "second")));
    EXPECT_EQ(told, 2);
    ASSERT_TRUE(session.Save());
    EXPECT_TRUE(session.Saved());
    EXPECT_EQ(session.Edits().CleanIndex(), 2u);

    // Away from the clean point and back, both ways.
    session.Undo();
    EXPECT_FALSE(session.Saved());
    session.Undo();
    EXPECT_FALSE(session.Saved());
    session.Redo();
    session.Redo();
    EXPECT_TRUE(session.Saved());
    EXPECT_EQ(told, 7);

    // A change beside the edits stays unsaved whatever is undone or redone, until a save.
    session.MarkChanged();
    EXPECT_FALSE(session.Saved());
    session.Undo();
    session.Redo();
    EXPECT_FALSE(session.Saved());
    session.MarkSaved();
    EXPECT_TRUE(session.Saved());

    // A new edit after an undo drops what could be redone, and with it the saved place.
    session.Undo();
    ASSERT_TRUE(session.Apply(edits::TargetFlow(1, 12)));
    EXPECT_FALSE(session.Edits().CanRedo());
    EXPECT_EQ(session.Edits().Count(), 2u);
    EXPECT_FALSE(session.Edits().CleanIndex().has_value());
    while (session.Undo()) {
    }
    EXPECT_FALSE(session.Saved()) << "the file holds the note, no place on the stack does";
    EXPECT_EQ(Titles(), "a,b,c");
}

TEST_F(Edits, AReplacementStartsWithoutEdits) {
    OpenThree();
    ASSERT_TRUE(session.Rename(0, "x"));
    ASSERT_TRUE(session.Rename(1, "y"));
    session.Undo();
    ASSERT_TRUE(session.Edits().CanUndo() && session.Edits().CanRedo());
    OpenThree();
    EXPECT_FALSE(session.Edits().CanUndo());
    EXPECT_FALSE(session.Edits().CanRedo());
    EXPECT_TRUE(session.Saved());

    // A download: a new workspace, unsaved, no edits. A delete undone before the save still
    // keeps the logger from being erased.
    vlog::Reset();
    vlog::ResetToDefaultScenario();
    ArdoUSB usb;
    AppSettings settings;
    LoggerDownloadResult download = DownloadLoggerMemory(usb, settings);
    ASSERT_TRUE(download.MayErase());
    ASSERT_TRUE(session.Delete(0));
    ASSERT_TRUE(session.TakeDownload(download));
    EXPECT_FALSE(session.Edits().CanUndo());
    EXPECT_FALSE(session.Saved());
    ASSERT_TRUE(session.Delete(0));
    ASSERT_NE(session.Undo(), nullptr);
    EXPECT_EQ(session.Recordings()[0].GetTitle(), "Pamet 3");
    ASSERT_TRUE(session.SaveAs(Path("dl.zorq")));
    EXPECT_TRUE(session.Saved());
    EXPECT_FALSE(session.EraseAllowed());
}

// A recording put on top beside the edits (a live run's) does not turn an undo onto another
// recording: the edits follow their recordings.
TEST_F(Edits, EditsFollowTheirRecordingWhenOneGoesOnTop) {
    OpenThree();
    ASSERT_TRUE(session.Rename(0, "renamed a"));
    ASSERT_TRUE(session.Delete(1)); // "b", before "c"
    session.AddLiveRecording(Titled("live"));
    ASSERT_EQ(Titles(), "live,renamed a,c");
    ASSERT_NE(session.Undo(), nullptr);
    EXPECT_EQ(Titles(), "live,renamed a,b,c");
    EXPECT_EQ(session.Selected(), 2);
    ASSERT_NE(session.Undo(), nullptr);
    EXPECT_EQ(Titles(), "live,a,b,c");
    EXPECT_EQ(session.Selected(), 1);
    ASSERT_NE(session.Redo(), nullptr);
    ASSERT_NE(session.Redo(), nullptr);
    EXPECT_EQ(Titles(), "live,renamed a,c");
    EXPECT_FALSE(session.Saved());
}

// Recordings taken away beside the edits leave edits that cannot run: they are forgotten,
// and the recordings stay unsaved.
TEST_F(Edits, AnEditWhoseRecordingIsGoneIsForgotten) {
    OpenThree();
    ASSERT_TRUE(session.Rename(2, "z"));
    ASSERT_TRUE(session.Rename(0, "x"));
    session.Undo();
    session.Recordings().clear();
    session.MarkChanged();
    EXPECT_EQ(session.Redo(), nullptr);
    EXPECT_FALSE(session.Edits().CanUndo());
    EXPECT_FALSE(session.Edits().CanRedo());
    EXPECT_FALSE(session.Saved());
}

} // namespace
