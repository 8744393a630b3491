// Opening, saving and exporting through the main window's commands and their dialogs.
#include "settings/AppSettings.h"
#include "app/Application.h"
#include "app/CommandIds.h"
#include "app/FileDialogs.h"
#include "frame/MainFrame.h"
#include "ui/FrameAccess.h"
#include "formats/Formats.h"
#include "recordings/CsvExport.h"
#include "files/SafeFile.h"
#include "recordings/WorkspaceFile.h"
#include "ui/ModalExpect.h"
#include "ui/UiTestSupport.h"

#include "TestFiles.h"
#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/stdpaths.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sends menu commands to a real main window, answers the file and message dialogs they open, and
// then compares the files on disk with what the session holds. Each test gets a new window,
// default settings and a folder to write in. Expected file contents come mostly from the program's
// own writers, FormatWorkspace and FormatCsv, so the tests check which data reaches which file and
// leave the format itself aside. Errors are collected by a LogCatcher that lives around the
// command under test.
wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}

std::string TempDir() {
    return MakeTempDir("pulvane-files");
}

// The first raw value climbs from 100 by one a sample and the second stays at 300. Zero samples
// gives a recording without data. The start time is fixed, and the name proposed for an export is
// built from it.
Storage Recording(const char* title, int samples) {
    Storage r("5/06/2023 14:07:09", 1000, 1, false, 0, 1);
    r.SetTitle(title);
    r.SetPressureCalibration(102, 4, 9, 98);
    for (int i = 0; i < samples; ++i)
        r.AddRawSample(100 + i, 300);
    return r;
}

class WorkspaceFiles : public ::testing::Test {
protected:
    void SetUp() override {
        WriteTestSettings({"1", "98", "0", "0", "0", "0", "0"});
        // The settings are shared by the whole process, and one test here changes the flow unit
        // and opens a file that sets units, so they are put back to defaults before the window is
        // built.
        TheSettings() = AppSettings();
        frame = CreateMainWindow();
        dir = TempDir();
    }
    void TearDown() override {
        frame->Session().MarkSaved();
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    // The handler runs before this returns, so the results can be checked on the next line and the
    // dialogs must be expected around the call.
    void Command(int id) {
        wxCommandEvent e(wxEVT_MENU, id);
        frame->ProcessWindowEvent(e);
    }
    MainFrame* frame = nullptr;
    std::string dir;
};

// File dialogs open in the user's documents folder at first and then in the folder the last
// answered one was in (never in the program's current directory), whichever command it was.
TEST_F(WorkspaceFiles, FileDialogsStartInTheLastFolderUsed) {
    // The remembered folder outlives a window, so one left by an earlier test would hide the
    // documents folder expected first.
    LastFileDialogFolder().clear();
    frame->Session().Recordings().push_back(Recording("Hydrant A", 5));
    frame->RefreshRecordingList();
    wxString seen;
    // Makes the expected answer for one dialog: it notes the folder the dialog opened in and then
    // cancels if path is empty, or else accepts it. The path is captured by value because the
    // handler runs later, when the dialog appears.
    auto answer = [&](const wxString& path) {
        return ExpectModalDo<wxFileDialog>([&seen, path](wxFileDialog* d) {
            seen = d->GetDirectory();
            if (path.empty())
                return static_cast<int>(wxID_CANCEL);
            d->SetPath(path);
            return static_cast<int>(wxID_OK);
        });
    };
    wxTEST_DIALOG(Command(ID_SAVE_WORKSPACE_AS), answer(dir + "/run1"));
    EXPECT_EQ(seen, wxStandardPaths::Get().GetDocumentsDir());
    // Guards the check above: it would prove little if the documents folder were also the current
    // directory.
    EXPECT_NE(seen, wxGetCwd());
    wxTEST_DIALOG(Command(ID_OPEN_WORKSPACE), answer(""));
    // The folder comes from the Save As dialog, though this is an Open dialog: both share one
    // memory.
    EXPECT_EQ(seen, dir);
    // A cancelled dialog leaves the folder as it was.
    wxTEST_DIALOG(Command(ID_OPEN_WORKSPACE), answer(""));
    EXPECT_EQ(seen, dir);
    // A folder that is gone is not offered again.
    LastFileDialogFolder() = dir + "/gone";
    // The folder was never created, so the dialog has to fall back to the documents folder.
    wxTEST_DIALOG(Command(ID_OPEN_WORKSPACE), answer(""));
    EXPECT_EQ(seen, wxStandardPaths::Get().GetDocumentsDir());
}

TEST_F(WorkspaceFiles, SaveAsAppendsTheExtensionAndOpenReadsItBack) {
    frame->Session().Recordings().push_back(Recording("Hydrant A", 5));
    frame->Session().Recordings().push_back(Recording("Hydrant B", 0));
    // The chosen name has no extension; ".zorq" is added, which makes the file run1.zorq while the
    // title shows run1.
    wxTEST_DIALOG(Command(ID_SAVE_WORKSPACE_AS), wxExpectModal<wxFileDialog>(dir + "/run1"));
    EXPECT_TRUE(frame->Session().Saved());
    EXPECT_EQ(frame->Session().FileName(), dir + "/run1.zorq");
    EXPECT_EQ(frame->GetTitle(), "run1");
    EXPECT_EQ(ReadAll(dir + "/run1.zorq"), FormatWorkspace(frame->Session().Recordings()));

    // Save writes to the same file without asking.
    frame->Session().Recordings()[0].note = "after service";
    // The note is written straight into the recording, which does not tell the session, so the
    // change is announced by hand.
    frame->Session().MarkChanged();
    {
        // A hook with no expectations makes any dialog a failure, which is how the test shows that
        // Save does not ask.
        wxTestingModalHook hook;
        Command(ID_SAVE_WORKSPACE);
        hook.CheckUnmetExpectations();
    }
    EXPECT_TRUE(frame->Session().Saved());
    EXPECT_NE(ReadAll(dir + "/run1.zorq").find("after service"), std::string::npos);

    // Emptied in memory first, so the recordings found below can only have come from the file.
    frame->Session().Recordings().clear();
    wxTEST_DIALOG(Command(ID_OPEN_WORKSPACE), wxExpectModal<wxFileDialog>(dir + "/run1.zorq"));
    // An assertion that stops the test, because the next lines index the recordings.
    ASSERT_EQ(frame->Session().Recordings().size(), 2u);
    EXPECT_EQ(frame->Session().Recordings()[0].GetTitle(), "Hydrant A");
    EXPECT_EQ(frame->Session().Recordings()[0].note, "after service");
    EXPECT_EQ(Inside(frame).m_list->GetItemCount(), 2);
    EXPECT_TRUE(frame->Session().Saved());
    // After opening, the title carries the full file name, unlike after Save As.
    EXPECT_EQ(frame->GetTitle(), "run1.zorq");
    // Both started at once: the first of them is the one shown.
    EXPECT_EQ(frame->Session().Selected(), 0);
}

TEST_F(WorkspaceFiles, SaveAsKeepsANameThatAlreadyHoldsTheExtension) {
    // The name holds ".zorq" but does not end in it, and it is still used as given: no second
    // extension is added. With no recordings the file consists of just the two lines compared
    // below.
    wxTEST_DIALOG(Command(ID_SAVE_WORKSPACE_AS),
                  wxExpectModal<wxFileDialog>(dir + "/run.zorq.old"));
    EXPECT_EQ(ReadAll(dir + "/run.zorq.old"), "480000\n0\n");
}

TEST_F(WorkspaceFiles, SaveWithoutAFileNameAsksForOneAndCancelChangesNothing) {
    frame->Session().Recordings().push_back(Recording("Hydrant A", 2));
    // Without a file name Save goes the way of Save As. The path is handed to the dialog together
    // with a cancel, so it must not turn up as the workspace's name.
    wxTEST_DIALOG(Command(ID_SAVE_WORKSPACE),
                  wxExpectModal<wxFileDialog>(dir + "/never", wxID_CANCEL));
    EXPECT_FALSE(frame->Session().Saved());
    EXPECT_TRUE(frame->Session().FileName().empty());
    EXPECT_EQ(frame->GetTitle(), U8("Bez názvu"));
}

TEST_F(WorkspaceFiles, AFailedSaveIsReportedAndKeepsThePreviousFile) {
    frame->Session().Recordings().push_back(Recording("Hydrant A", 50));
    const std::string path = dir + "/kept.zorq";
    // With a name set, Save goes straight to the file and no dialog has to be expected.
    NameWorkspace(frame, path);
    WriteAll(path, "480000\n0\n");
    LogCatcher log;
    // The simulated limit applies to every later write in the process, so it is lifted with -1
    // directly after the command, before any check can end the test.
    SafeFile::SimulateFullDiskAfter(10);
    Command(ID_SAVE_WORKSPACE);
    SafeFile::SimulateFullDiskAfter(-1);
    EXPECT_FALSE(frame->Session().Saved());
    // A write that breaks off must leave the old contents complete, neither shortened nor mixed
    // with new data.
    EXPECT_EQ(ReadAll(path), "480000\n0\n");
    ASSERT_EQ(log.errors.size(), 1u);
}

// The window saves through the same writer as pulvane-cli: a FIFO is not replaced, and a
// symbolic link to a workspace file writes that file.
TEST_F(WorkspaceFiles, SaveWritesOnlyARegularFileOrThroughALinkToOne) {
    frame->Session().Recordings().push_back(Recording("Hydrant A", 3));
    const std::string fifo = dir + "/fifo.zorq";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    {
        // In a block of its own, so that the catcher is gone before the second save, which is
        // meant to succeed.
        LogCatcher log;
        wxTEST_DIALOG(Command(ID_SAVE_WORKSPACE_AS), wxExpectModal<wxFileDialog>(fifo));
        EXPECT_FALSE(frame->Session().Saved());
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_EQ(log.errors[0], "Cannot write File " + fifo + ": not a regular file");
    }
    struct stat st;
    // lstat looks at the entry itself and does not follow links, so it would show a FIFO or a link
    // that had been replaced by a regular file.
    EXPECT_TRUE(::lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));

    const std::string real = dir + "/real.zorq";
    const std::string link = dir + "/link.zorq";
    WriteAll(real, "480000\n0\n");
    // The target is relative and is resolved beside the link, inside the test folder.
    ASSERT_EQ(::symlink("real.zorq", link.c_str()), 0);
    wxTEST_DIALOG(Command(ID_SAVE_WORKSPACE_AS), wxExpectModal<wxFileDialog>(link));
    EXPECT_TRUE(frame->Session().Saved());
    // Together with the next check this rules out a new file put in place of the link: then
    // real.zorq would keep its old two lines and the link would be a regular file.
    EXPECT_EQ(ReadAll(real), FormatWorkspace(frame->Session().Recordings()));
    EXPECT_TRUE(::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
}

TEST_F(WorkspaceFiles, OpenAsksBeforeUnsavedWorkIsReplaced) {
    const std::string other = dir + "/other.zorq";
    WriteAll(other, FormatWorkspace({Recording("From the file", 2)}));
    const std::string mine = dir + "/mine.zorq";
    // Each case gives the answer to the question, whether a file name is known, how a save dialog
    // would end, and the outcome. In the fourth, Yes without a name leads to a save dialog
    // answered with "mine", which becomes mine.zorq, and only then to the open dialog. In the
    // fifth the save dialog is cancelled, and that gives up the opening too.
    struct Case {
        const char* what;
        int answer;
        bool named;     // the Workspace has a file name
        int saveDialog; // 0: none expected
        bool opened;
        bool saved; // mine.zorq written
    } cases[] = {
        {"Cancel keeps the work", wxID_CANCEL, true, 0, false, false},
        {"No opens without saving", wxID_NO, true, 0, true, false},
        {"Yes saves to the file, then opens", wxID_YES, true, 0, true, true},
        {"Yes without a name asks for one", wxID_YES, false, wxID_OK, true, true},
        {"Yes, but no name chosen", wxID_YES, false, wxID_CANCEL, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed so that a file from an earlier case cannot pass for one written now; a missing
        // file reads as an empty string below.
        std::remove(mine.c_str());
        // The previous case may have left the opened recording here, so the unsaved work is put
        // back whole each time.
        frame->Session().Recordings() = {Recording("Unsaved", 3)};
        frame->RefreshRecordingList();
        frame->Session().MarkChanged();
        NameWorkspace(frame, c.named ? mine : std::string());
        wxString asked;
        auto question = ExpectModalDo<wxMessageDialog>([&](wxMessageDialog* d) {
            asked = d->GetMessage();
            return c.answer;
        });
        // Prepared for every case but passed on only in those that should get as far as opening.
        auto openDialog = wxExpectModal<wxFileDialog>(other);
        // The expected dialogs are listed in the order they must appear, and one too many or too
        // few fails the test. That is why each course of events needs its own list.
        if (c.saveDialog == wxID_OK) {
            wxTEST_DIALOG(Command(ID_OPEN_WORKSPACE), question,
                          wxExpectModal<wxFileDialog>(dir + "/mine"), openDialog);
        } else if (c.saveDialog) {
            wxTEST_DIALOG(Command(ID_OPEN_WORKSPACE), question,
                          wxExpectModal<wxFileDialog>("", c.saveDialog));
        } else if (c.opened) {
            wxTEST_DIALOG(Command(ID_OPEN_WORKSPACE), question, openDialog);
        } else {
            wxTEST_DIALOG(Command(ID_OPEN_WORKSPACE), question);
        }
        EXPECT_EQ(asked, U8("Pracovní plocha obsahuje neuložené záznamy. Uložit je?"));
        ASSERT_EQ(frame->Session().Recordings().size(), 1u);
        // The count is 1 whether or not the file was opened, so the title is what tells the two
        // apart.
        EXPECT_EQ(frame->Session().Recordings()[0].GetTitle(), c.opened ? "From the file" : "Unsaved");
        // Work that was kept is still unsaved, and a workspace just opened starts as saved, so
        // this follows opened and not the column saved.
        EXPECT_EQ(frame->Session().Saved(), c.opened);
        EXPECT_EQ(ReadAll(mine),
                  c.saved ? FormatWorkspace({Recording("Unsaved", 3)}) : std::string());
    }
    // Saved work is replaced without a question.
    frame->Session().MarkSaved();
    wxTEST_DIALOG(Command(ID_OPEN_WORKSPACE), wxExpectModal<wxFileDialog>(other));
    EXPECT_TRUE(frame->Session().Saved());
}

TEST_F(WorkspaceFiles, AFailedOpenKeepsTheWorkspaceNameAndTitle) {
    frame->Session().Recordings().push_back(Recording("Keep me", 3));
    const std::string mine = dir + "/mine.zorq";
    NameWorkspace(frame, mine);
    frame->SetTitle("mine.zorq");
    frame->Session().MarkSaved();
    // One path that does not exist and one file that is no workspace: both must fail alike, with
    // the same first error.
    for (const std::string& bad : {dir + "/missing.zorq", dir + "/garbage.zorq"}) {
        WriteAll(dir + "/garbage.zorq", "not a workspace at all\n");
        // New in each round, so that errors[0] belongs to the file just tried.
        LogCatcher log;
        wxTEST_DIALOG(Command(ID_OPEN_WORKSPACE), wxExpectModal<wxFileDialog>(bad));
        ASSERT_EQ(frame->Session().Recordings().size(), 1u) << bad;
        EXPECT_EQ(frame->Session().Recordings()[0].GetTitle(), "Keep me");
        EXPECT_EQ(frame->Session().FileName(), mine);
        EXPECT_EQ(frame->GetTitle(), "mine.zorq");
        ASSERT_FALSE(log.errors.empty()) << bad;
        EXPECT_EQ(log.errors[0], "Cannot open File for Reading");
    }
}

TEST_F(WorkspaceFiles, ADamagedFileKeepsItsCompleteRecordingsAndIsNotSavedOver) {
    Workspace two = {Recording("First", 3), Recording("Second", 3)};
    std::string text = FormatWorkspace(two);
    // The cut falls inside the second recording, so the first is still complete and is the only
    // one kept.
    text.resize(text.size() - 20); // cut into the last sample lines
    const std::string path = dir + "/cut.zorq";
    WriteAll(path, text);
    LogCatcher log;
    wxTEST_DIALOG(Command(ID_OPEN_WORKSPACE), wxExpectModal<wxFileDialog>(path));
    ASSERT_EQ(frame->Session().Recordings().size(), 1u);
    EXPECT_EQ(frame->Session().Recordings()[0].GetTitle(), "First");
    ASSERT_EQ(log.errors.size(), 1u);
    // The message has to say at which line reading stopped; its exact wording is left open.
    EXPECT_NE(log.errors[0].Find("line"), wxNOT_FOUND);
    EXPECT_FALSE(frame->Session().Saved());
    // With no name a plain Save opens the file dialog, so the damaged original is not overwritten
    // unasked.
    EXPECT_TRUE(frame->Session().FileName().empty()) << "a plain Save must not overwrite the damaged file";
}

TEST_F(WorkspaceFiles, OpeningTakesTheUnitsOfTheFile) {
    const std::string file = TestDataFile("workspace_460000.zorq");
    std::ifstream probe(file);
    // Stops with a clear failure if the data file cannot be read, before anything is compared with
    // it.
    ASSERT_TRUE(probe.good());
    // Set before opening, so that the setting has a value of its own for the file to replace.
    TheSettings().flowUnit = 3;
    wxTEST_DIALOG(Command(ID_OPEN_WORKSPACE), wxExpectModal<wxFileDialog>(file));
    Workspace expected;
    // The same file is read directly, so the expected units come from its contents and are not
    // repeated here.
    WorkspaceReadResult r = ReadWorkspaceFile(file, expected);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(TheSettings().flowUnit, r.flowUnit);
    EXPECT_EQ(TheSettings().pressureUnit, r.pressureUnit);
    // The settings alone are not enough: the menu must follow, with only the item of the file's
    // unit checked.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Inside(frame).m_flowUnitItems[i]->IsChecked(), i == r.flowUnit);
}

TEST_F(WorkspaceFiles, CsvExportOfTheFocusedRecording) {
    frame->Session().Recordings().push_back(Recording("Hydrant A", 4));
    frame->RefreshRecordingList();
    Inside(frame).m_list->Select(0);
    // The export takes the recording in focus, and selecting a row is not the same as focusing it,
    // so both are done.
    Inside(frame).m_list->Focus(0);
    // Builds the answer to one export dialog: it checks the proposed name and the title, then
    // chooses the given path. Everything is captured by value, as the handler runs after this call
    // has returned.
    auto expectName = [](const wxString& proposed, const wxString& answer) {
        return ExpectModalDo<wxFileDialog>([=](wxFileDialog* d) {
            EXPECT_EQ(d->GetFilename(), proposed);
            EXPECT_EQ(d->GetMessage(), "Excel Export");
            d->SetPath(answer);
            return static_cast<int>(wxID_OK);
        });
    };
    const std::string path = dir + "/data.CSV";
    // The proposed name is the start time with the characters unfit for a file name replaced:
    // "5/06/2023 14:07:09" becomes "5_06_2023 14_07_09".
    wxTEST_DIALOG(Command(ID_EXPORT_CSV), expectName("5_06_2023 14_07_09", path));
    // The capital ".CSV" is not taken for the extension, so the file is data.CSV.csv. FormatCsv is
    // given the path as well, so it has to be the same one the export used.
    EXPECT_EQ(ReadAll(path + ".csv"), FormatCsv(wxString(path + ".csv"), frame->Session().Recordings()[0], FlowUnitLitresPerMinute));

    // A folder that cannot be written.
    wxTEST_DIALOG(Command(ID_EXPORT_CSV),
                  expectName("5_06_2023 14_07_09", dir + "/no/such/folder/out.csv"),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe(
                      "Nelze otevrít soubor aplikace Excel: Muže být používán jinou aplikací"));
}

// The Export dialog offers the formats of the core's table, and the filter chosen is the
// format written, with its extension added.
TEST_F(WorkspaceFiles, ExportOffersTheFormatsOfTheTable) {
    frame->Session().Recordings().push_back(Recording("Hydrant A", 4));
    frame->Session().Recordings().push_back(Recording("Hydrant B", 3));
    frame->RefreshRecordingList();
    // The second of two recordings, so that an export which simply took the first would be
    // noticed.
    Inside(frame).m_list->Select(1);
    Inside(frame).m_list->Focus(1);
    // The order of this list is also the order of the dialog's filters, so i serves as the filter
    // index below.
    const std::vector<const RecordingFormat*> offered = ExportDialogFormats();
    for (size_t i = 0; i < offered.size(); ++i) {
        SCOPED_TRACE(offered[i]->name);
        // A different stem for each format, so a file written in an earlier round cannot satisfy a
        // later check.
        const std::string stem = dir + "/chosen" + std::to_string(i);
        wxTEST_DIALOG(Command(ID_EXPORT_CSV), ExpectModalDo<wxFileDialog>([&](wxFileDialog* d) {
                          EXPECT_EQ(d->GetWildcard(), FileDialogWildcard(offered));
                          d->SetPath(stem);
                          d->SetFilterIndex(static_cast<int>(i));
                          return static_cast<int>(wxID_OK);
                      }));
        const std::string written = ReadAll(stem + offered[i]->extension);
        // The CSV is of the recording in focus; what each format holds is formats_test's.
        if (std::string(offered[i]->name) == "csv")
            EXPECT_EQ(written,
                      FormatCsv(wxString(stem + offered[i]->extension),
                                frame->Session().Recordings()[1], FlowUnitLitresPerMinute));
        else
            EXPECT_FALSE(written.empty());
    }
}

// The workspace file the recordings came from is never written over by an export, whatever
// name the export is given.
TEST_F(WorkspaceFiles, AnExportOntoTheOpenWorkspaceFileIsRefused) {
    const std::string ws = dir + "/site.zorq";
    ASSERT_TRUE(WriteWorkspaceFile(ws, {Recording("Hydrant A", 4)}));
    const std::string text = ReadAll(ws);
    // A hard link: site.csv is a second name of the workspace file itself, which comparing paths
    // would not reveal.
    ASSERT_EQ(::link(ws.c_str(), (dir + "/site.csv").c_str()), 0);
    // Opened through the session and without a dialog; this is what makes site.zorq the file the
    // recordings came from.
    ASSERT_EQ(frame->Session().Open(wxString(ws)).outcome, OpenOutcome::Opened);
    frame->RefreshRecordingList();
    Inside(frame).m_list->Select(0);
    Inside(frame).m_list->Focus(0);
    // Two disguises of the same file: the hard link made above and a symbolic link with another
    // extension.
    for (const char* name : {"site.csv", "site.csv.xlsx"}) {
        SCOPED_TRACE(name);
        const std::string chosen = dir + "/" + name;
        // site.csv already exists as the hard link, so only the other name has to be created.
        if (std::string(name) != "site.csv") {
            ASSERT_EQ(::symlink(ws.c_str(), chosen.c_str()), 0);
        }
        LogCatcher log;
        wxTEST_DIALOG(Command(ID_EXPORT_CSV), ExpectModalDo<wxFileDialog>([&](wxFileDialog* d) {
                          d->SetPath(chosen);
                          return static_cast<int>(wxID_OK);
                      }));
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_EQ(log.errors[0], chosen + " is the file being read: it was left as it was and "
                                          "nothing was written");
        // Anything written through either link would show up here, since both lead to the same
        // data.
        EXPECT_EQ(ReadAll(ws), text);
    }
}

} // namespace
