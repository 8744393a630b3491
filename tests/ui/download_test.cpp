// The download of the logger's memory and its erasure in the main window, against the virtual
// logger: the new Workspace and list, the questions that follow, and the messages of failed
// reads, which must leave the Workspace, the list and the saved flag alone.
#include "settings/AppSettings.h"
#include "app/Application.h"
#include "app/CommandIds.h"
#include "device/LoggerLock.h"
#include "frame/MainFrame.h"
#include "dialogs/SettingsDialog.h"
#include "device/ArdoUSB.h"
#include "recordings/LoggerDownload.h"
#include "ui/FrameAccess.h"
#include "plot/mpLayers.h"
#include "recordings/WorkspaceFile.h"
#include "ui/ModalExpect.h"
#include "ui/UiTestSupport.h"

#include "TestFiles.h"

#include <VirtualLogger.h>
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// The literals in these tests hold UTF-8 bytes. A plain conversion from const char* goes through
// the current locale, so the accented texts would compare differently from one machine to another.
wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}

// What a message dialog showed.
struct Shown {
    wxString message, caption;
    long style = 0;
};
// The callback runs in place of the real dialog and its return value becomes the result of
// ShowModal(). The texts are copied out there, because the dialog is gone once the command
// returns. `shown` is kept as a bare pointer, so the Shown must outlive the wxTEST_DIALOG that
// uses this.
ExpectModalDo<wxMessageDialog> Answer(int id, Shown* shown = nullptr) {
    return ExpectModalDo<wxMessageDialog>([id, shown](wxMessageDialog* d) {
        if (shown)
            *shown = {d->GetMessage(), d->GetCaption(), d->GetMessageDialogStyle()};
        return id;
    });
}

ExpectModalDo<wxFileDialog> SaveAs(const wxString& path) {
    return ChooseFile(path);
}

// Collects warnings (LogCatcher keeps only errors).
class WarningCatcher : public wxLog {
public:
    // SetActiveTarget() hands back the target it replaces without deleting it, so the destructor
    // can put it back. Catchers that are nested must therefore go away in reverse order, which
    // block scope ensures.
    WarningCatcher() { previous = wxLog::SetActiveTarget(this); }
    ~WarningCatcher() override { wxLog::SetActiveTarget(previous); }
    std::vector<wxString> warnings, errors;

protected:
    // A smaller wxLogLevel is more severe, so the first test takes fatal errors along with errors.
    // Messages of lower severity are dropped, and none is passed on to the previous target.
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override {
        if (level <= wxLOG_Error)
            errors.push_back(msg);
        else if (level == wxLOG_Warning)
            warnings.push_back(msg);
    }

private:
    wxLog* previous;
};

// Each test starts from a window whose Workspace holds one saved recording, "Old", and from a
// logger in its default scenario. The commands are called directly as handlers, with no event loop
// running, so a test decides when a timer ticks and sees the result as soon as the call returns.
class DownloadWindow : public ::testing::Test {
protected:
    // The logger and the settings are put in place before the window is created, so that it starts
    // from known values. The recording goes straight into the session, which the list learns of
    // only through RefreshRecordingList(). The saved flag is set last: Untouched() checks it, and
    // a download would otherwise begin with the question about unsaved recordings.
    void SetUp() override {
        vlog::ResetToDefaultScenario();
        WriteTestSettings({"1", "98", "0", "0", "0", "0", "0"});
        frame = CreateMainWindow();
        Storage old("1/01/2020 10:00:00", 1000, 1, false, 0, 1);
        old.SetTitle("Old");
        frame->Session().Recordings().push_back(old);
        frame->RefreshRecordingList();
        frame->Session().MarkSaved();
    }
    // Destroy() on a top-level window only queues it for deletion. ProcessIdle() carries the
    // deletion out, so that the window does not live on into the next test.
    void TearDown() override {
        frame->Session().MarkSaved();
        frame->Destroy();
        wxTheApp->ProcessIdle();
        if (!savedPath.empty())
            std::remove(savedPath.c_str());
    }
    // Looked up at every call and not kept, since a test may reset the scenario or remove the
    // devices midway.
    vlog::Logger& logger() { return vlog::Device().logger(); }
    void Download() {
        wxCommandEvent e(wxEVT_BUTTON, ID_DOWNLOAD);
        frame->OnDownload(e);
    }
    // A download after which no question may come.
    void DownloadAskingNothing() {
        // A hook without expectations turns any modal dialog into a test failure, where otherwise
        // the test would hang waiting for a user.
        wxTestingModalHook hook(__FILE__, __LINE__);
        Download();
        hook.CheckUnmetExpectations();
    }
    void Erase() {
        wxCommandEvent e(wxEVT_BUTTON, ID_ERASE_MEMORY);
        frame->OnEraseMemory(e);
    }
    void Save() {
        wxCommandEvent e(wxEVT_BUTTON, ID_SAVE_WORKSPACE);
        frame->OnSaveWorkspace(e);
    }
    // A live recording of two samples, stopped: it stands unsaved in front of "Old".
    void RecordLive() {
        // The source gives the same sample whatever it is asked, so the recording depends only on
        // the virtual clock. Moving that clock by 2000 and then delivering a single tick by hand
        // yields both samples; the real timer plays no part.
        logger().SetLiveSource([](uint64_t, uint32_t) { return vlog::Sample{1234, 600}; });
        wxCommandEvent start(wxEVT_BUTTON, ID_LIVE_START);
        frame->OnLiveStart(start);
        vlog::AdvanceTime(2000);
        wxTimerEvent tick(Inside(frame).m_liveTimer);
        frame->OnLiveTick(tick);
        wxCommandEvent stop(wxEVT_BUTTON, ID_LIVE_STOP);
        frame->OnLiveStop(stop);
    }
    // Column 0 is the title, 1 the date and 2 the time of the start.
    wxString Cell(long row, int column) { return Inside(frame).m_list->GetItemText(row, column); }
    // The sizes are compared before the first element or row is read, so an emptied Workspace or
    // list gives false and not an access out of range. The file name and the window title are not
    // covered; tests that care about them check them separately.
    bool Untouched() {
        return frame->Session().Recordings().size() == 1 && frame->Session().Recordings()[0].GetTitle() == "Old" &&
               Inside(frame).m_list->GetItemCount() == 1 && Cell(0, 0) == "Old" && frame->Session().Saved();
    }
    // Lets `reads` memory transfers through, then fails the next one.
    void FailMemoryReadAfter(int reads) {
        // A transfer carries its length in one byte, so cutting it to 255 bytes changes nothing;
        // the entry just uses up `reads` transfers. With reads = 2 the header and the table pass
        // and the third transfer fails. The pass must be queued before the failure, and with 0 it
        // is left out.
        if (reads > 0)
            vlog::Device().ShortNext(vlog::kReqMemory, reads, 255); // a no-op pass
        vlog::Device().FailNext(vlog::kReqMemory, 1);
    }
    // `name` in this test's own folder.
    std::string TempPath(const char* name) {
        // The folder is made once per test, the path anew at each call. Whatever an earlier loop
        // round left under that name is deleted, so a file found there later was written by the
        // command under test. TearDown() removes the last path given out.
        if (tempDir.empty())
            tempDir = MakeTempDir("pulvane-download-window");
        savedPath = tempDir + "/" + name;
        std::remove(savedPath.c_str());
        return savedPath;
    }

    // wxWidgets owns the window: it is ended with Destroy() and must not be deleted.
    MainFrame* frame = nullptr;
    std::string tempDir;
    std::string savedPath;
};

} // namespace

TEST_F(DownloadWindow, TheIncidentsReplaceTheWorkspaceNewestFirst) {
    // The header is changed before the download so that the unit has to come from the logger: code
    // 4 there must arrive as 2 in each recording, in the settings and in the menu.
    vlog::Header h = logger().GetHeader();
    h.flowUnitMarker = 5;
    h.flowUnitCode = 4; // m3/h
    logger().SetHeader(h);
    LogCatcher log;
    Shown question;
    // No declines only the saving. The recordings stay in the Workspace unsaved, and the erase
    // question, which follows a save, never comes.
    wxTEST_DIALOG(Download(), Answer(wxID_NO, &question));
    EXPECT_TRUE(log.errors.empty());

    const std::vector<vlog::TocEntry> incidents = logger().Incidents();
    ASSERT_EQ(frame->Session().Recordings().size(), 3u);
    ASSERT_EQ(Inside(frame).m_list->GetItemCount(), 3);
    const char* titles[] = {"Pamet 3", "Pamet 2", "Pamet 1"};
    for (long row = 0; row < 3; ++row) {
        // The logger keeps its incidents oldest first while the list shows the newest first. Row 0
        // is thus incident 2, titled "Pamet 3", and row 2 is incident 0, titled "Pamet 1".
        const vlog::DateTime& t = incidents[static_cast<size_t>(2 - row)].start;
        EXPECT_EQ(Cell(row, 0), titles[row]);
        // Day and hour have no leading zero, while month, minutes and seconds have two digits, as
        // in "1/01/2020" and "9:05:07".
        EXPECT_EQ(Cell(row, 1), wxString::Format("%d/%02d/%d", t.day, t.month, t.year));
        EXPECT_EQ(Cell(row, 2), wxString::Format("%d:%02d:%02d", t.hours, t.minutes, t.seconds));
        const Storage& r = frame->Session().Recordings()[static_cast<size_t>(row)];
        EXPECT_EQ(r.GetSerial(), 2317);
        EXPECT_EQ(r.flowUnit, 2);
        EXPECT_EQ(static_cast<size_t>(r.GetSampleCount()),
                  logger().IncidentSamples(static_cast<size_t>(2 - row)).size());
    }
    EXPECT_FALSE(frame->Session().Saved());
    EXPECT_EQ(frame->Session().Selected(), -1);
    EXPECT_EQ(TheSettings().flowUnit, 2);
    EXPECT_TRUE(Inside(frame).m_flowUnitItems[2]->IsChecked());
    EXPECT_EQ(TheSettings().serialNumber, 2317);

    EXPECT_EQ(question.message, U8("Uložit soubory na jednotku poCítaCe?"));
    EXPECT_EQ(question.caption, U8("Uložit nová data?"));
    EXPECT_TRUE(question.style & wxYES_NO);
    EXPECT_TRUE(question.style & wxICON_INFORMATION);
    EXPECT_TRUE(vlog::LogOf(vlog::kReqErase).empty());
}

TEST_F(DownloadWindow, AnEmptyLoggerSaysSoAndKeepsTheWorkspaceAndItsFile) {
    logger().MakeEmpty();
    const std::string old = TempPath("pulvane-download-old.zorq");
    // Gives the session a file name, so that the test can tell a kept name from one that was empty
    // all along.
    ASSERT_TRUE(frame->Session().SaveAs(wxString(old)));
    frame->SetTitle("old.zorq");
    LogCatcher log;
    Shown told;
    wxTEST_DIALOG(Download(), Answer(wxID_OK, &told)); // and no save question
    EXPECT_TRUE(log.errors.empty());
    EXPECT_EQ(told.message, U8("Zarízení neobsahuje žádné záznamy."));
    EXPECT_TRUE(Untouched());
    EXPECT_EQ(frame->Session().FileName(), old);
    EXPECT_EQ(frame->GetTitle(), "old.zorq");
}

// The curves, texts and markers of a recording that left with its workspace are gone.
TEST_F(DownloadWindow, TheGraphLetsGoOfTheReplacedWorkspace) {
    // This reference points into the vector that the download replaces, so it is used only before
    // that.
    Storage& old = frame->Session().Recordings()[0];
    old.AddSample(0, 10, 2, 0);
    old.AddSample(1, 12, 2, 1);
    frame->ShowRecording(0);
    GraphView& graph = Inside(frame).m_graph;
    // Without this check the zeros below would prove nothing, as a graph that never showed the
    // recording would pass as well.
    ASSERT_EQ(graph.ShownUid(), old.GetUid());
    ASSERT_EQ(graph.FlowCurve()->PointCount(), 2u);
    wxTEST_DIALOG(Download(), wxExpectModal<wxMessageDialog>(wxID_NO));
    ASSERT_EQ(frame->Session().Recordings().size(), 3u);
    EXPECT_EQ(frame->Session().Selected(), -1);
    EXPECT_EQ(graph.ShownUid(), 0u);
    // Goes through every data curve, not just the flow, since a curve left behind would show
    // values of a recording that no longer exists.
    for (mpFXYVector* curve : graph.DataCurves()) {
        EXPECT_EQ(curve->PointCount(), 0u);
        EXPECT_TRUE(curve->name.empty());
    }
    EXPECT_FALSE(Inside(frame).m_deleteButton->IsEnabled());
}

TEST_F(DownloadWindow, ADownloadIsANewUntitledWorkspace) {
    const std::string old = TempPath("pulvane-download-old.zorq");
    ASSERT_TRUE(frame->Session().SaveAs(wxString(old)));
    // Read before the download, to compare with the file after the cancelled save.
    const std::string oldBytes = ReadAll(old);
    frame->SetTitle("pulvane-download-old.zorq");
    wxTEST_DIALOG(Download(), wxExpectModal<wxMessageDialog>(wxID_NO));
    ASSERT_EQ(frame->Session().Recordings().size(), 3u);
    // The name must go together with the recordings. If it stayed, the next save would write the
    // downloaded data over the old file without asking.
    EXPECT_TRUE(frame->Session().FileName().empty());
    EXPECT_EQ(frame->GetTitle(), U8("*Bez názvu")); // and not saved yet
    // Uložit asks for a name; cancelling it leaves the old file alone.
    wxTEST_DIALOG(Save(), wxExpectModal<wxFileDialog>("", wxID_CANCEL));
    EXPECT_EQ(ReadAll(old), oldBytes);
    EXPECT_FALSE(frame->Session().Saved());
}

TEST_F(DownloadWindow, SaveEraseEmptyDownloadAndSaveLeaveTheSavedFileAsItWas) {
    const std::string path = TempPath("pulvane-download-kept.zorq");
    // The full chain in its fixed order: save the new data, choose the file, erase the logger. The
    // hook matches dialogs one by one, so a different order or an extra question fails.
    wxTEST_DIALOG(Download(), wxExpectModal<wxMessageDialog>(wxID_YES), SaveAs(path),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("erase question"));
    ASSERT_EQ(logger().IncidentCount(), 0);
    ASSERT_EQ(frame->Session().Recordings().size(), 3u);
    const std::string saved = ReadAll(path);
    // The file must equal the Workspace formatted now, which shows that erasing the logger changed
    // nothing in memory after the save.
    ASSERT_EQ(saved, FormatWorkspace(frame->Session().Recordings()));

    // The logger is empty now: the download says so and keeps the tests and their file.
    wxTEST_DIALOG(Download(), wxExpectModal<wxMessageDialog>(wxID_OK).Describe("no recordings"));
    EXPECT_EQ(frame->Session().Recordings().size(), 3u);
    EXPECT_EQ(frame->Session().FileName(), path);
    EXPECT_TRUE(frame->Session().Saved());

    // The session still has its file name, so this save may show no file dialog. It writes the
    // same recordings again, and the bytes must come out the same.
    wxTestingModalHook hook(__FILE__, __LINE__);
    Save();
    hook.CheckUnmetExpectations();
    EXPECT_EQ(ReadAll(path), saved);
}

TEST_F(DownloadWindow, ALiveRecordingIsNotReplacedWithoutAsking) {
    struct Case {
        const char* what;
        int answer;
        int fileDialog; // 0: none expected
        bool replaced;
    } cases[] = {
        {"Cancel keeps everything", wxID_CANCEL, 0, false},
        {"Yes, but no name chosen", wxID_YES, wxID_CANCEL, false},
        {"Yes saves, then downloads", wxID_YES, wxID_OK, true},
        {"No downloads without saving", wxID_NO, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vlog::ResetToDefaultScenario();
        // The "Old" recording alone, with no file name.
        const Storage old = frame->Session().Recordings().back();
        // A new session also drops the file name that a saving case leaves behind. With a name
        // set, Yes would have no reason to open the file dialog that the cases count on. The
        // recording is copied out first, because this line destroys the vector it sits in.
        frame->Session() = WorkspaceSession();
        frame->Session().Recordings().push_back(old);
        frame->RefreshRecordingList();
        RecordLive();
        ASSERT_EQ(frame->Session().Recordings().size(), 2u);
        ASSERT_EQ(frame->Session().Recordings()[0].GetSampleCount(), 2);
        ASSERT_FALSE(frame->Session().Saved());
        // Serves two checks: the Workspace after a refused download must still format to this, and
        // so must the file written before a download that goes ahead.
        const std::string before = FormatWorkspace(frame->Session().Recordings());
        const std::string path = TempPath("pulvane-download-live.zorq");
        // RecordLive() has talked to the logger itself. Its transfers are cleared here so that the
        // check for no memory reads sees only the download.
        vlog::ClearLog();
        LogCatcher log;
        Shown asked;
        if (c.fileDialog == wxID_OK) {
            // Three dialogs: the question about the old recordings, the file for them, and after
            // the download the question about the new data, which is declined so that nothing is
            // erased.
            wxTEST_DIALOG(Download(), Answer(c.answer, &asked), SaveAs(path),
                          wxExpectModal<wxMessageDialog>(wxID_NO).Describe("save new data?"));
        } else if (c.fileDialog) {
            // Yes followed by a cancelled file dialog counts as a cancel of the whole download,
            // since going on would lose the recordings the user wanted to keep.
            wxTEST_DIALOG(Download(), Answer(c.answer, &asked),
                          wxExpectModal<wxFileDialog>("", c.fileDialog));
        } else if (c.replaced) {
            wxTEST_DIALOG(Download(), Answer(c.answer, &asked),
                          wxExpectModal<wxMessageDialog>(wxID_NO).Describe("save new data?"));
        } else {
            wxTEST_DIALOG(Download(), Answer(c.answer, &asked));
        }
        EXPECT_TRUE(log.errors.empty());
        EXPECT_EQ(asked.message, U8("Pracovní plocha obsahuje neuložené záznamy. Uložit je?"));
        EXPECT_EQ(asked.caption, U8("Neuložené záznamy"));
        EXPECT_TRUE(asked.style & wxCANCEL);
        if (c.replaced) {
            EXPECT_EQ(frame->Session().Recordings().size(), 3u);
            EXPECT_EQ(frame->Session().Recordings()[0].GetTitle(), "Pamet 3");
        } else {
            EXPECT_EQ(FormatWorkspace(frame->Session().Recordings()), before);
            EXPECT_FALSE(frame->Session().Saved());
            EXPECT_TRUE(vlog::LogOf(vlog::kReqMemory).empty()) << "the logger is not read";
        }
        // When the save went through, the file holds the live recording and not the downloaded
        // incidents, so it was written before the Workspace was replaced. In the other cases no
        // file may appear.
        EXPECT_EQ(ReadAll(path), c.fileDialog == wxID_OK ? before : std::string());
    }
}

TEST_F(DownloadWindow, AFailedReadLeavesEverythingAndReports) {
    struct Case {
        int readsBefore; // 0: the header, 1: the table, 2: the samples
        uint8_t code;
        const char* message;
    } cases[] = {
        {0, 0, "Pripojení USB se nezdarilo"},
        {1, 7, "Chyba Ctení Kód chyby: 7"},
        {2, 3, "Chyba Ctení Kód chyby: 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readsBefore);
        vlog::ClearLog();
        logger().SetLastError(c.code);
        // The faults are set anew in each round, and the round uses them up: the download stops at
        // the failed transfer, so nothing is left over for the next case.
        FailMemoryReadAfter(c.readsBefore);
        LogCatcher log;
        DownloadAskingNothing();
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_EQ(log.errors[0], U8(c.message));
        EXPECT_TRUE(Untouched());
        // The last transfer counted is the failed one, so a failure is not retried. In the third
        // case that makes 3: header, table and the failed samples.
        EXPECT_EQ(vlog::LogOf(vlog::kReqMemory).size(), static_cast<size_t>(c.readsBefore + 1));
    }
}

TEST_F(DownloadWindow, ReadsThatNeverAgreeAreReportedAndNothingIsAskedOrErased) {
    // The transfers of one pass (version, header, table, samples), from a link of its own.
    int pass = 0;
    {
        // The probe and its scratch settings live only in this block. What the trial read stores
        // goes into the scratch object, so the window's own settings stay comparable later.
        ArdoUSB probe;
        AppSettings scratch;
        ASSERT_TRUE(DownloadLoggerMemory(probe, scratch).ok());
        // One transfer is the search and the rest are two equal passes, as each attempt reads the
        // memory twice and compares. With 9 transfers in all, a pass is (9 - 1) / 2 = 4.
        pass = static_cast<int>(vlog::Device().Transfers() - 1) / 2;
    }
    // The window's link searches first (transfer 1); a bit of the first and of the third
    // version word flips, so both attempts disagree.
    vlog::Device().FaultAt(2, vlog::FaultKind::BitFlip, 1, 0);
    // With a pass of 4, the first attempt covers transfers 2 to 9 and the second starts at 10,
    // which is 2 + 2 * 4. One flipped bit in each attempt makes its two passes differ.
    vlog::Device().FaultAt(2 + 2 * pass, vlog::FaultKind::BitFlip, 1, 0);
    const int firmwareBefore = TheSettings().firmwareVersion;
    LogCatcher log;
    DownloadAskingNothing();
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_TRUE(log.errors[0].Contains("nothing was erased")) << log.errors[0];
    EXPECT_TRUE(Untouched());
    EXPECT_TRUE(vlog::LogOf(vlog::kReqErase).empty());
    // A version word that was read wrongly must not reach the settings either.
    EXPECT_EQ(TheSettings().firmwareVersion, firmwareBefore);
    EXPECT_EQ(logger().IncidentCount(), 3);
}

TEST_F(DownloadWindow, AnUncalibratedLoggerIsErasedOnlyWhenTheUserConfirms) {
    // Zeroes three bytes of the logger's header, after which it counts as not calibrated for
    // pressure. The state lasts through both rounds of the loop.
    logger().Poke(13, {0, 0, 0});
    // No has to come first: Yes empties the logger, and a second round would then find nothing to
    // download.
    for (const int answer : {wxID_NO, wxID_YES}) {
        SCOPED_TRACE(answer);
        const std::string path = TempPath("pulvane-uncalibrated-test.zorq");
        WarningCatcher log;
        Shown confirm;
        if (answer == wxID_NO) {
            wxTEST_DIALOG(Download(), wxExpectModal<wxMessageDialog>(wxID_YES), SaveAs(path),
                          Answer(answer, &confirm));
        } else {
            // The confirmation about the calibration comes before the usual erase question and
            // does not replace it, so erasing takes both a Yes and an OK.
            wxTEST_DIALOG(Download(), wxExpectModal<wxMessageDialog>(wxID_YES), SaveAs(path),
                          Answer(answer, &confirm), wxExpectModal<wxMessageDialog>(wxID_OK));
        }
        EXPECT_TRUE(log.errors.empty());
        ASSERT_EQ(log.warnings.size(), 1u);
        EXPECT_TRUE(log.warnings[0].Contains("not calibrated for pressure"));
        EXPECT_TRUE(confirm.message.Contains("not calibrated for pressure"));
        EXPECT_TRUE(frame->Session().Saved());
        // The transfer log runs on across the rounds. The single request after Yes therefore also
        // shows that the round with No sent none.
        EXPECT_EQ(vlog::LogOf(vlog::kReqErase).size(), answer == wxID_YES ? 1u : 0u);
        EXPECT_EQ(logger().IncidentCount(), answer == wxID_YES ? 0 : 3);
        frame->Session().MarkSaved(); // the next download replaces the workspace without asking
    }
}

TEST_F(DownloadWindow, NoLoggerLeavesEverythingAndReports) {
    vlog::RemoveAllDevices();
    LogCatcher log;
    // The missing logger is reported as one error in the log and not in a dialog of its own, which
    // the hook here would refuse.
    DownloadAskingNothing();
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0], U8("Pripojení USB se nezdarilo"));
    EXPECT_TRUE(Untouched());
}

TEST_F(DownloadWindow, SavedDownloadIsFollowedByTheEraseQuestion) {
    const std::string path = TempPath("pulvane-download-test.zorq");
    LogCatcher log;
    Shown erase;
    wxTEST_DIALOG(Download(), wxExpectModal<wxMessageDialog>(wxID_YES), SaveAs(path),
                  Answer(wxID_OK, &erase));
    EXPECT_TRUE(log.errors.empty());
    EXPECT_TRUE(frame->Session().Saved());
    EXPECT_TRUE(wxFileExists(path));
    EXPECT_EQ(erase.message, U8("Zvolte OK pro vymazání VŠECH dat na zarízení KTX-2"));
    EXPECT_EQ(erase.caption, U8("Upozornení: Vymazat data"));
    EXPECT_EQ(vlog::LogOf(vlog::kReqErase).size(), 1u);
    EXPECT_EQ(logger().IncidentCount(), 0);
    // The recordings have to outlive the erasure, as the Workspace and its file are now the only
    // copies.
    EXPECT_EQ(frame->Session().Recordings().size(), 3u); // erasing touches only the logger
}

TEST_F(DownloadWindow, CancelInTheFileDialogAsksNoMore) {
    LogCatcher log;
    // A cancelled file dialog means there is no saved copy, so the erase question must not follow.
    // The new recordings stay in the Workspace, still marked unsaved.
    wxTEST_DIALOG(Download(), wxExpectModal<wxMessageDialog>(wxID_YES),
                  wxExpectModal<wxFileDialog>("", wxID_CANCEL));
    EXPECT_TRUE(log.errors.empty());
    EXPECT_FALSE(frame->Session().Saved());
    EXPECT_EQ(frame->Session().Recordings().size(), 3u);
    EXPECT_TRUE(vlog::LogOf(vlog::kReqErase).empty());
}

TEST_F(DownloadWindow, AHostileEndAddressReadsInsideTheMemoryAndWarns) {
    // The table grows down from the top of the memory in entries of 9 bytes, oldest first. The
    // third entry, the newest, starts at top - 27, and its three-byte end address lies at offset
    // 6. Filled with 0xFF it points far past the end.
    logger().Poke(vlog::kMemoryTop - 9 * 3 + 6, {0xFF, 0xFF, 0xFF});
    WarningCatcher log;
    wxTEST_DIALOG(Download(), wxExpectModal<wxMessageDialog>(wxID_NO));
    EXPECT_TRUE(log.errors.empty());
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_TRUE(log.warnings[0].Contains("inconsistent"));
    for (const vlog::Transfer& t : vlog::LogOf(vlog::kReqMemory)) {
        // A memory request packs the address into two fields: bits 16 to 23 in the low byte of
        // index and the rest in value. The high byte of index is the length. Index 0x2001 with
        // value 0x0010 reads 0x20 bytes at 0x10010.
        const uint32_t address = (static_cast<uint32_t>(t.index & 0xFF) << 16) | t.value;
        EXPECT_LE(address + (t.index >> 8), vlog::kMemoryTop);
    }
    ASSERT_EQ(frame->Session().Recordings().size(), 3u);
    // Only the damaged incident, first in the list, comes out without samples. It still gets its
    // row, and the oldest one keeps its data.
    EXPECT_EQ(frame->Session().Recordings()[0].GetSampleCount(), 0);
    EXPECT_GT(frame->Session().Recordings()[2].GetSampleCount(), 0);
}

TEST_F(DownloadWindow, ATableThatDoesNotAddUpIsSavedButNeverErased) {
    // The oldest incident ends beyond the newest one: what lies between may belong to neither.
    logger().Poke(vlog::kMemoryTop - 9 + 6, {0xF0, 0xFF, 0x00});
    const std::string path = TempPath("pulvane-inconsistent-test.zorq");
    WarningCatcher log;
    // No third dialog is expected: with such a table the erase question is not even asked, and the
    // second warning tells the user why.
    wxTEST_DIALOG(Download(), wxExpectModal<wxMessageDialog>(wxID_YES), SaveAs(path));
    EXPECT_TRUE(log.errors.empty());
    ASSERT_EQ(log.warnings.size(), 2u);
    EXPECT_TRUE(log.warnings[0].Contains("inconsistent"));
    EXPECT_TRUE(log.warnings[1].Contains("not erased"));
    EXPECT_TRUE(frame->Session().Saved());
    EXPECT_TRUE(vlog::LogOf(vlog::kReqErase).empty());
    EXPECT_EQ(logger().IncidentCount(), 3);
}

TEST_F(DownloadWindow, EraseAsksFirstAndSendsOneRequest) {
    Shown shown;
    {
        // The inner scope ends this catcher before the second erase sets up its own, so each
        // collects only its own errors.
        LogCatcher log;
        wxTEST_DIALOG(Erase(), Answer(wxID_CANCEL, &shown));
        EXPECT_TRUE(log.errors.empty());
    }
    EXPECT_EQ(shown.message, U8("Zvolte OK pro vymazání VŠECH dat na zarízení KTX-2"));
    EXPECT_EQ(shown.caption, U8("Upozornení: Vymazat data"));
    EXPECT_TRUE(shown.style & wxOK);
    EXPECT_TRUE(shown.style & wxCANCEL);
    EXPECT_TRUE(shown.style & wxCANCEL_DEFAULT); // Enter does not erase the logger
    EXPECT_FALSE(shown.style &
                 (wxICON_INFORMATION | wxICON_WARNING | wxICON_ERROR | wxICON_QUESTION));
    // The whole log is empty, not just the erase requests, so the question comes before any
    // contact with the logger.
    EXPECT_TRUE(vlog::Log().empty()); // Cancel sends nothing
    EXPECT_EQ(logger().IncidentCount(), 3);

    LogCatcher log;
    wxTEST_DIALOG(Erase(), wxExpectModal<wxMessageDialog>(wxID_OK));
    EXPECT_TRUE(log.errors.empty());
    EXPECT_EQ(vlog::LogOf(vlog::kReqErase).size(), 1u);
    EXPECT_EQ(logger().IncidentCount(), 0);
    EXPECT_TRUE(Untouched());
}

TEST_F(DownloadWindow, EraseFailures) {
    {
        // The failure is set for the erase request alone, so the error code can still be read from
        // the logger and shown in the message.
        vlog::Device().FailNext(vlog::kReqErase, -1);
        logger().SetLastError(7);
        LogCatcher log;
        wxTEST_DIALOG(Erase(), wxExpectModal<wxMessageDialog>(wxID_OK));
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_EQ(log.errors[0], U8("Chyba Ctení Kód chyby: 7"));
        EXPECT_EQ(logger().IncidentCount(), 3);
    }
    vlog::RemoveAllDevices();
    LogCatcher log;
    // The question comes even with no logger attached, because the logger is looked for only after
    // the OK.
    wxTEST_DIALOG(Erase(), wxExpectModal<wxMessageDialog>(wxID_OK));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0], U8("Pripojení USB se nezdarilo"));
    EXPECT_TRUE(Untouched());
}

// While another program holds the logger, every command of the window that talks to it is
// refused at once with the holder's name and sends nothing, and the status poll steps aside.
TEST_F(DownloadWindow, ALoggerInUseByAnotherProgramIsNamedAndLeftAlone) {
    ArdoUSB located;
    ASSERT_TRUE(located.Locate());
    LoggerLock other;
    // The lock is held by this very test process under another program's name. A second holder is
    // refused even within one process, which is why the expected message carries our own process
    // number.
    ASSERT_EQ(other.Take(located.DeviceKey(), "pulvane-cli"), LoggerLock::Result::Taken);
    const wxString busy = wxString::Format("the logger is in use by pulvane-cli, process %ld",
                                           static_cast<long>(::getpid()));
    // Locating the logger has sent transfers of its own. They are cleared so that the empty log at
    // the end speaks only for the refused commands.
    vlog::ClearLog();
    using Handler = void (MainFrame::*)(wxCommandEvent&);
    for (Handler handler : {&MainFrame::OnDownload, &MainFrame::OnEraseMemory,
                            &MainFrame::OnLiveStart, &MainFrame::OnDeviceSettings}) {
        LogCatcher log;
        wxCommandEvent e(wxEVT_BUTTON);
        // The erase is confirmed before the logger is looked for, so that a Cancel sends
        // nothing; the others are refused without a question.
        if (handler == &MainFrame::OnEraseMemory) {
            wxTEST_DIALOG((frame->*handler)(e), wxExpectModal<wxMessageDialog>(wxID_OK));
        } else {
            wxTestingModalHook hook(__FILE__, __LINE__);
            (frame->*handler)(e);
            hook.CheckUnmetExpectations();
        }
        // Comparing whole vectors also checks the count: each command reports the holder exactly
        // once.
        EXPECT_EQ(log.errors, std::vector<wxString>{busy});
    }
    // A refused start must not leave the live timer running, or its ticks would go on without a
    // recording.
    EXPECT_FALSE(Inside(frame).m_liveTimer.IsRunning());
    const wxString status = Inside(frame).m_deviceStatus->GetLabel();
    wxTimerEvent tick(Inside(frame).m_statusTimer);
    frame->OnStatusTick(tick);
    EXPECT_EQ(Inside(frame).m_deviceStatus->GetLabel(), status);
    EXPECT_TRUE(vlog::Log().empty());
    EXPECT_TRUE(Untouched());

    // Once it is gone, the window's own commands go through again.
    other.Release();
    // The Workspace is still marked saved, so the only dialog left is the question about the new
    // data. It also shows that the refused commands kept no hold of their own.
    wxTEST_DIALOG(Download(), Answer(wxID_NO));
    EXPECT_EQ(frame->Session().Recordings().size(), 3u);
}

// The device settings' "Download first" downloads with the hold the settings command has:
// taking the logger again would find it taken by this very window.
TEST_F(DownloadWindow, DownloadFirstFromTheDeviceSettingsDownloadsWithTheirHold) {
    LogCatcher log;
    wxCommandEvent settings(wxEVT_BUTTON, ID_DEVICE_SETTINGS);
    // The dialog is closed with its own result code instead of a button id, and the download then
    // runs inside the settings command, before this call returns.
    wxTEST_DIALOG(frame->OnDeviceSettings(settings),
                  ExpectModalDo<SettingsDialog>(
                      [](SettingsDialog*) { return SettingsDialog::kDownloadFirst; }),
                  Answer(wxID_NO)); // "Uložit nová data?"
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty vector.
    EXPECT_TRUE(log.errors.empty()) << log.errors.front();
    ASSERT_EQ(frame->Session().Count(), 3u); // the download took the logger's three incidents
    // The hold ended with the command: another program may take the logger now.
    ArdoUSB located;
    ASSERT_TRUE(located.Locate());
    LoggerLock other;
    EXPECT_EQ(other.Take(located.DeviceKey(), "pulvane-cli"), LoggerLock::Result::Taken);
}

// Two loggers attached: the window asks which one, once, and says which it uses.
TEST_F(DownloadWindow, WithSeveralLoggersTheUserChoosesOneForTheSession) {
    vlog::VirtualDevice& second = vlog::AddLogger(4410);
    vlog::Header h = vlog::DefaultHeader();
    h.serial = 4410;
    // One incident of two samples, unlike the three incidents of the default logger, so the size
    // of the Workspace alone tells which one was read.
    second.logger().SetMemory(vlog::ImageBuilder(vlog::kLongHeader, h)
                                  .AddIncident({2024, 5, 1, 8, 0, 0}, {{120, 500}, {130, 500}})
                                  .Build());
    wxArrayString offered;
    wxTEST_DIALOG(Download(), ExpectModalDo<wxSingleChoiceDialog>([&](wxSingleChoiceDialog* d) {
                      // The dialog has no accessor for its choices, so they are taken from the
                      // list box among its children. The cast gives null for the other controls.
                      for (wxWindow* child : d->GetChildren())
                          if (auto* list = dynamic_cast<wxListBox*>(child))
                              offered = list->GetStrings();
                      d->SetSelection(1);
                      return wxID_OK;
                  }),
                  Answer(wxID_NO));
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0], "serial number 2317, at 001-002");
    EXPECT_EQ(offered[1], "serial number 4410, at 001-003");
    ASSERT_EQ(frame->Session().Count(), 1u);
    EXPECT_EQ(frame->Session().Recordings()[0].GetSampleCount(), 2);
    EXPECT_EQ(frame->Session().Recordings()[0].GetSerial(), 4410);
    EXPECT_NE(frame->GetStatusBar()->GetStatusText(0).Find("serial number 4410"), wxNOT_FOUND)
        << frame->GetStatusBar()->GetStatusText(0);

    // Asked once: the next command takes the same logger without a word.
    frame->Session().MarkSaved();
    wxTEST_DIALOG(Download(), Answer(wxID_NO));
    ASSERT_EQ(frame->Session().Count(), 1u);
    EXPECT_EQ(frame->Session().Recordings()[0].GetSerial(), 4410);

    // Cancelled, the command sends nothing.
    frame->Session().MarkSaved();
    // The chosen logger is now gone and two others are attached, so the earlier choice no longer
    // fits and the window has to ask again.
    vlog::RemoveAllDevices();
    vlog::AddLogger(5000);
    vlog::AddLogger(5001);
    vlog::ClearLog();
    wxTEST_DIALOG(Download(), ExpectModalDo<wxSingleChoiceDialog>(
                                  [](wxSingleChoiceDialog*) { return wxID_CANCEL; }));
    EXPECT_TRUE(vlog::LogOf(vlog::kReqStatus).empty());
    // Offering the choice by serial number takes one read from each logger. The cancel stops the
    // command there, before any incident is read.
    EXPECT_TRUE(vlog::LogOf(vlog::kReqMemory).size() == 2u); // the two settings blocks read
    EXPECT_EQ(frame->Session().Recordings()[0].GetSerial(), 4410);
}
