// The document without a window: what may replace unsaved recordings, what an open, a download,
// a live recording and a deletion leave behind, and when the logger may be erased.
#include "recordings/WorkspaceSession.h"

#include "TestFiles.h"
#include "device/ArdoUSB.h"
#include "recordings/LoggerDownload.h"
#include "recordings/WorkspaceFile.h"
#include "settings/AppSettings.h"

#include <VirtualLogger.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Answers as told and counts what it was asked.
struct ScriptedQuestions : SessionQuestions {
    // Cancel is the answer that stops the caller, so a question that should not be asked shows in
    // the result as well as in the count.
    UnsavedAnswer answer = UnsavedAnswer::Cancel;
    bool saveSucceeds = true;
    int asked = 0;
    int saves = 0;
    UnsavedAnswer AskToSaveUnsaved() override {
        ++asked;
        return answer;
    }
    bool SaveForUser() override {
        ++saves;
        return saveSucceeds;
    }
};

// A recording with one sample, told from others by its title.
Storage Titled(const char* title) {
    Storage s("1/01/2024 10:00:00", 1000, 1, false, 0, 1);
    s.SetTitle(title);
    s.AddSample(0, 1, 2, 0);
    return s;
}

class SessionTest : public ::testing::Test {
protected:
    // Leaves the logger empty, which the test of a download without recordings relies on.
    void SetUp() override {
        vlog::Reset();
        dir = MakeTempDir("pulvane-session");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    wxString Path(const char* name) const { return wxString(dir + "/" + name); }
    // A session holding recordings "a", "b", "c", saved to its own file.
    void OpenThree() {
        // A failed ASSERT in here ends this helper and not the test that called it.
        Workspace w{Titled("a"), Titled("b"), Titled("c")};
        ASSERT_TRUE(WriteWorkspaceFile(dir + "/three.zorq", w));
        ASSERT_EQ(session.Open(Path("three.zorq")).outcome, OpenOutcome::Opened);
    }
    // Reads the memory of the virtual logger with default settings. What it holds is up to the
    // test, which sets the logger up first.
    LoggerDownloadResult Download() {
        AppSettings settings;
        return DownloadLoggerMemory(usb, settings);
    }
    std::string dir;
    WorkspaceSession session;
    ArdoUSB usb;
};

TEST_F(SessionTest, UnsavedRecordingsAreOnlyDiscardedWhenTheUserLetsThem) {
    // The first two cases answer Cancel and may still go on, which proves that nobody was asked.
    // In the last the user agreed to save but the save failed, so the recordings must not be
    // dropped.
    const struct {
        const char* name;
        bool saved;
        bool empty;
        UnsavedAnswer answer;
        bool saveSucceeds;
        bool mayGoOn;
        int asked;
        int saves;
    } cases[] = {
        {"saved", true, false, UnsavedAnswer::Cancel, true, true, 0, 0},
        {"nothing to lose", false, true, UnsavedAnswer::Cancel, true, true, 0, 0},
        {"discarded", false, false, UnsavedAnswer::Discard, true, true, 1, 0},
        {"cancelled", false, false, UnsavedAnswer::Cancel, true, false, 1, 0},
        {"saved first", false, false, UnsavedAnswer::Save, true, true, 1, 1},
        {"save failed", false, false, UnsavedAnswer::Save, false, false, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkspaceSession s;
        if (!c.empty)
            s.AddLiveRecording(Titled("x"));
        // Has to come after the recording is added, since adding one makes the session unsaved
        // again.
        if (c.saved)
            s.MarkSaved();
        ScriptedQuestions q;
        q.answer = c.answer;
        q.saveSucceeds = c.saveSucceeds;
        EXPECT_EQ(s.MayDiscard(q), c.mayGoOn);
        EXPECT_EQ(q.asked, c.asked);
        EXPECT_EQ(q.saves, c.saves);
    }
}

TEST_F(SessionTest, OpenReplacesOnlyWhatCouldBeRead) {
    OpenThree();
    EXPECT_EQ(session.FileName(), Path("three.zorq"));
    EXPECT_TRUE(session.Saved());
    EXPECT_EQ(session.Selected(), -1);
    // A selection other than the -1 that follows an open, so that the failed open below can be
    // seen to keep it.
    session.Select(1);

    // A file that cannot be read leaves everything as it was.
    const WorkspaceOpening missing = session.Open(Path("missing.zorq"));
    EXPECT_EQ(missing.outcome, OpenOutcome::NotOpened);
    EXPECT_EQ(missing.read.status, WorkspaceStatus::OpenFailed);
    EXPECT_EQ(session.Count(), 3u);
    EXPECT_EQ(session.FileName(), Path("three.zorq"));
    EXPECT_EQ(session.Selected(), 1);

    // A damaged file opens with what was whole and no file name for a plain Save to overwrite.
    const std::string whole = ReadAll(dir + "/three.zorq");
    // The missing 10 bytes damage the last recording, so two of the three are whole.
    WriteAll(dir + "/cut.zorq", whole.substr(0, whole.size() - 10));
    const WorkspaceOpening cut = session.Open(Path("cut.zorq"));
    EXPECT_EQ(cut.outcome, OpenOutcome::Damaged);
    EXPECT_EQ(session.Count(), 2u);
    EXPECT_EQ(session.FileName(), "");
    EXPECT_FALSE(session.Saved());
    EXPECT_EQ(session.Selected(), -1);
    std::string error;
    // Without a file name a plain Save fails, and the damaged file keeps its bytes for another
    // attempt at rescue.
    EXPECT_FALSE(session.Save(&error));
    EXPECT_EQ(ReadAll(dir + "/cut.zorq"), whole.substr(0, whole.size() - 10));
}

TEST_F(SessionTest, ADownloadIsANewUntitledWorkspace) {
    OpenThree();
    session.Select(2);
    // The fixture's logger is empty, so the three incidents to download are loaded first.
    vlog::ResetToDefaultScenario();
    LoggerDownloadResult download = Download();
    ASSERT_TRUE(download.MayErase());
    ASSERT_TRUE(session.TakeDownload(download));
    EXPECT_EQ(session.Count(), 3u);
    // The newest recording comes first, so the list starts with number 3.
    EXPECT_EQ(session.Recordings()[0].GetTitle(), "Pamet 3");
    EXPECT_EQ(session.FileName(), "");
    EXPECT_FALSE(session.Saved());
    EXPECT_EQ(session.Selected(), -1);
    // Only once the download is on disk may the logger be erased.
    EXPECT_FALSE(session.EraseAllowed());
    // The folder does not exist. A failed save must give neither the permission to erase nor a
    // file name, or a later Save would go to a file that was not written.
    EXPECT_FALSE(session.SaveAs(Path("no/folder/dl.zorq")));
    EXPECT_FALSE(session.EraseAllowed());
    EXPECT_EQ(session.FileName(), "");
    ASSERT_TRUE(session.SaveAs(Path("dl.zorq")));
    EXPECT_TRUE(session.EraseAllowed());
    EXPECT_EQ(session.FileName(), Path("dl.zorq"));
    EXPECT_EQ(ReadAll(dir + "/dl.zorq"), PlatformLines(ReadAll(TestDataFile("reference/dl.zorq"))));

    // Another workspace takes the permission away.
    ASSERT_EQ(session.Open(Path("three.zorq")).outcome, OpenOutcome::Opened);
    EXPECT_FALSE(session.EraseAllowed());
}

TEST_F(SessionTest, NoEraseForAnIncompleteDownloadOrOneSavedShort) {
    // The newest entry ends beyond the sample area: its samples are cut short.
    vlog::ImageBuilder image;
    image.AddIncident({2024, 4, 16, 9, 0, 0}, {{100, 500}, {120, 510}});
    // With two entries the table begins at 0x1FFFF - 18 = 0x1FFED, so an end of 0x1FFF0 reaches 3
    // bytes into the table itself.
    image.AddEntry({2024, 5, 7, 9, 0, 0}, 0x1FFF0);
    vlog::Device().logger().SetMemory(image.Build());
    LoggerDownloadResult inconsistent = Download();
    // A download may be usable and still incomplete: ok() lets the recordings be kept, MayErase()
    // guards the logger's memory.
    ASSERT_TRUE(inconsistent.ok());
    EXPECT_FALSE(inconsistent.MayErase());
    ASSERT_TRUE(session.TakeDownload(inconsistent));
    ASSERT_TRUE(session.SaveAs(Path("part.zorq")));
    EXPECT_FALSE(session.EraseAllowed());

    vlog::ResetToDefaultScenario();
    LoggerDownloadResult whole = Download();
    ASSERT_TRUE(session.TakeDownload(whole));
    // The file then holds two of the three downloaded recordings, and erasing would destroy the
    // third for good.
    ASSERT_TRUE(session.Delete(0));
    ASSERT_TRUE(session.SaveAs(Path("short.zorq")));
    EXPECT_FALSE(session.EraseAllowed());
}

// The warning about a logger never calibrated for pressure is answered after the save, by the
// download operation (operations_test): the session's part of the rule, a whole download saved,
// holds whatever the answer.
TEST_F(SessionTest, AnUncalibratedDownloadLeavesItsConfirmationToTheOperation) {
    for (bool confirmed : {false, true}) {
        SCOPED_TRACE(confirmed);
        vlog::ResetToDefaultScenario();
        // Done after the reset, which would restore the calibrated header, and before the
        // download, which reads it.
        vlog::Device().logger().Poke(13, {0, 0, 0}); // no pressure scale
        LoggerDownloadResult download = Download();
        ASSERT_TRUE(download.pressureUncalibrated);
        download.uncalibratedEraseConfirmed = confirmed;
        ASSERT_TRUE(session.TakeDownload(download));
        ASSERT_TRUE(session.SaveAs(Path("uncalibrated.zorq")));
        EXPECT_TRUE(session.EraseAllowed());
        // The two answers part here: the session allows the erase once the file is saved, while
        // the download itself still waits for the confirmation.
        EXPECT_EQ(download.MayErase(), confirmed);
    }
}

TEST_F(SessionTest, ADownloadWithoutRecordingsChangesNothing) {
    OpenThree();
    session.Select(0);
    LoggerDownloadResult empty = Download(); // the empty logger of Reset()
    ASSERT_TRUE(empty.ok());
    // A refused download leaves the open workspace, its name and the selection as they were,
    // instead of replacing them with an empty one.
    EXPECT_FALSE(session.TakeDownload(empty));
    EXPECT_EQ(session.Count(), 3u);
    EXPECT_EQ(session.FileName(), Path("three.zorq"));
    EXPECT_TRUE(session.Saved());
    EXPECT_EQ(session.Selected(), 0);
}

TEST_F(SessionTest, TheSelectionFollowsItsRecording) {
    OpenThree();
    session.Select(1); // "b"
    // A live recording goes in at the front and moves the others down, so the selection has to go
    // from 1 to 2 to stay on "b".
    session.AddLiveRecording(Titled("live"));
    EXPECT_FALSE(session.Saved());
    EXPECT_EQ(session.Selected(), 2);
    EXPECT_EQ(session.Recordings()[2].GetTitle(), "b");

    // The list is live, a, b, c. Deleting above the selection moves it up by one, deleting below
    // leaves it, and deleting the selected recording clears it to -1. Only "a" remains.
    EXPECT_TRUE(session.Delete(0)); // above it
    EXPECT_EQ(session.Selected(), 1);
    EXPECT_TRUE(session.Delete(2)); // below it
    EXPECT_EQ(session.Selected(), 1);
    EXPECT_TRUE(session.Delete(1)); // itself
    EXPECT_EQ(session.Selected(), -1);
    EXPECT_FALSE(session.Delete(5));
    EXPECT_EQ(session.Count(), 1u);

    // An index outside the list selects nothing.
    session.Select(7);
    EXPECT_EQ(session.Selected(), -1);
    // An empty title is replaced by "-", so a recording is not left without a visible name.
    EXPECT_TRUE(session.Rename(0, ""));
    EXPECT_EQ(session.Recordings()[0].GetTitle(), "-");
    EXPECT_FALSE(session.Rename(1, "x"));
}

} // namespace

TEST(NewestRecording, TheOneThatStartedLast) {
    // Builds a workspace whose recordings differ in their start and running number; they hold no
    // samples, as the choice depends on the start.
    auto recordings = [](std::initializer_list<const char*> starts) {
        Workspace w;
        int n = 0;
        for (const char* start : starts)
            w.emplace_back(start, 1000, 1, false, 0, ++n);
        return w;
    };
    // Starts are compared as times and not as text: in the case across years, "5/05/2023" would
    // come last as text, yet 1 January 2024 is the newest. Equal starts go to the first, a start
    // that does not read loses to one that does, and if none reads the first recording is taken.
    // An empty workspace gives -1.
    const struct {
        const char* name;
        Workspace recordings;
        int newest;
    } cases[] = {
        {"none", {}, -1},
        {"newest first, as downloaded", recordings({"3/06/2024 10:00:00", "2/06/2024 10:00:00"}),
         0},
        {"newest last", recordings({"1/06/2024 10:00:00", "1/06/2024 10:00:01"}), 1},
        {"across years",
         recordings({"31/12/2023 23:59:59", "1/01/2024 0:00:00", "5/05/2023 9:00:00"}), 1},
        {"the first of equals", recordings({"1/06/2024 10:00:00", "1/06/2024 10:00:00"}), 0},
        {"a start that does not read", recordings({"", "1/06/2024 10:00:00", "bad"}), 1},
        {"no start reads", recordings({"", "bad"}), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NewestRecording(c.recordings), c.newest) << c.name;
}
