// The live journal in the main window: at start each journal of a live recording that did not
// end is offered (recovered as a new unsaved recording, kept for later, or deleted after a
// second question); a live run keeps its journal while the window lives, and a full disk
// stops the run. With PULVANE_SCREENSHOT_DIR set the offer's picture is saved there as
// live-recovery.png.
#include "app/Application.h"
#include "app/CommandIds.h"
#include "dialogs/JournalRecoveryDialog.h"
#include "files/DataFolder.h"
#include "frame/MainFrame.h"
#include "live/LiveJournal.h"
#include "ui/FrameAccess.h"
#include "ui/ModalExpect.h"
#include "ui/UiTestSupport.h"

#include "TestFiles.h"

#include <VirtualLogger.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Folder() {
    return JournalFolder(DataFolder());
}

// A journal as a live run killed after `samples` samples leaves it.
std::string LeaveJournal(const std::string& name, int samples, int64_t startUtcMs = 1709211909000) {
    fs::create_directories(Folder());
    const std::string path = Folder() + "/" + name;
    LiveJournal j([] { return int64_t{0}; });
    EXPECT_TRUE(j.Create(path)) << j.Error();
    JournalHeader h;
    h.startUtcMs = startUtcMs;
    h.startText = "29/02/2024 13:05:09";
    h.title = wxString::FromUTF8("Žive 1");
    h.interval = 1000;
    h.pressureGain = 4;
    EXPECT_TRUE(j.Begin(h));
    for (int n = 0; n < samples; ++n)
        j.Sample({static_cast<uint16_t>(n + 1), 400});
    j.Tick();
    j.Keep().reset();
    return path;
}

using Answer = wxExpectDismissableModal<JournalRecoveryDialog>;

class JournalRecovery : public ::testing::Test {
protected:
    void SetUp() override {
        WriteTestSettings({"1", "98", "0", "0", "0", "0", "0"});
        std::error_code ec;
        fs::remove_all(Folder(), ec);
    }
    void TearDown() override {
        Close();
        LiveJournal::SimulateFullDiskAfter(-1);
        std::error_code ec;
        fs::remove_all(Folder(), ec);
    }
    // A new window; its offers come once the events after its start are handled (Offers()).
    void Open() { frame = CreateMainWindow(); }
    static void Offers() { wxTheApp->ProcessPendingEvents(); }
    void Close() {
        if (!frame)
            return;
        Inside(frame).m_liveTimer.Stop();
        frame->Session().MarkSaved();
        frame->Destroy();
        wxTheApp->ProcessIdle();
        frame = nullptr;
    }
    MainFrame* frame = nullptr;
};

} // namespace

TEST_F(JournalRecovery, TheOfferAtStartRecoversKeepsOrDeletes) {
    const std::string path = LeaveJournal("live-1.journal", 5);
    wxString question;
    Open();
    wxTEST_DIALOG(Offers(), ExpectModalDo<JournalRecoveryDialog>([&](JournalRecoveryDialog* d) {
                      question = d->Question();
                      return static_cast<int>(JournalRecoveryDialog::Keep);
                  }));
    EXPECT_EQ(question, "A live recording that did not end was found: started 29/02/2024 "
                        "13:05:09, 5 samples. Recover it?");
    EXPECT_TRUE(frame->Session().Empty());
    Close();
    EXPECT_TRUE(fs::exists(path));

    // Delete asks once more; No keeps it.
    Open();
    wxTEST_DIALOG(Offers(), Answer(JournalRecoveryDialog::Delete),
                  wxExpectModal<wxMessageDialog>(wxID_NO));
    Close();
    EXPECT_TRUE(fs::exists(path));

    // Recovered: a new recording of the workspace, not saved; the journal stays, held, until
    // the window closes.
    Open();
    wxTEST_DIALOG(Offers(), Answer(JournalRecoveryDialog::Recover));
    ASSERT_EQ(frame->Session().Count(), 1u);
    const Storage& r = frame->Session().Recordings()[0];
    EXPECT_EQ(r.GetSampleCount(), 5);
    EXPECT_EQ(r.GetTitle(), wxString::FromUTF8("Žive 1"));
    EXPECT_EQ(r.GetStartText(), "29/02/2024 13:05:09");
    EXPECT_FALSE(frame->Session().Saved());
    EXPECT_EQ(Inside(frame).m_list->GetItemCount(), 1);
    EXPECT_EQ(LookAtJournal(path, false).state, JournalState::Busy);
    Close();
    EXPECT_FALSE(fs::exists(path));

    // Two waiting: offered one after the other, the older first; Delete and Yes removes it.
    const std::string newer = LeaveJournal("live-b.journal", 3, 1709300000000);
    const std::string older = LeaveJournal("live-a.journal", 7, 1709200000000);
    std::vector<wxString> asked;
    auto note = [&](int choice) {
        return ExpectModalDo<JournalRecoveryDialog>([&asked, choice](JournalRecoveryDialog* d) {
            asked.push_back(d->Question());
            return choice;
        });
    };
    Open();
    wxTEST_DIALOG(Offers(), note(JournalRecoveryDialog::Delete),
                  wxExpectModal<wxMessageDialog>(wxID_YES), note(JournalRecoveryDialog::Keep));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].Find("7 samples"), wxNOT_FOUND) << asked[0];
    EXPECT_NE(asked[1].Find("3 samples"), wxNOT_FOUND) << asked[1];
    EXPECT_FALSE(fs::exists(older));
    EXPECT_TRUE(fs::exists(newer));
    EXPECT_TRUE(frame->Session().Empty());
}

// While it runs, a live run's journal in the data folder holds every sample and no window
// offers it; after the stop it stays held until the window closes, then it goes.
TEST_F(JournalRecovery, ALiveRunKeepsItsJournalWhileTheWindowLives) {
    vlog::Reset();
    Open();
    Offers();
    wxCommandEvent start(wxEVT_BUTTON, ID_LIVE_START);
    frame->OnLiveStart(start);
    ASSERT_EQ(frame->Session().Count(), 1u);
    for (int i = 0; i < 4; ++i) {
        vlog::AdvanceTime(1000);
        wxTimerEvent tick(Inside(frame).m_liveTimer);
        frame->OnLiveTick(tick);
    }
    std::vector<std::string> journals;
    for (const auto& e : fs::directory_iterator(Folder()))
        journals.push_back(e.path().string());
    ASSERT_EQ(journals.size(), 1u);
    EXPECT_EQ(LookAtJournal(journals[0], false).state, JournalState::Busy);
    EXPECT_TRUE(FindWaitingJournals(Folder()).empty());
    const JournalContents running = ReadJournal(ReadAll(journals[0]), true);
    EXPECT_EQ(running.samples, 4);
    ASSERT_TRUE(running.recording);
    EXPECT_EQ(running.recording->flow, frame->Session().Recordings()[0].flow);

    wxCommandEvent stop(wxEVT_BUTTON, ID_LIVE_STOP);
    frame->OnLiveStop(stop);
    EXPECT_EQ(LookAtJournal(journals[0], false).state, JournalState::Busy);
    Close();
    EXPECT_FALSE(fs::exists(journals[0]));
}

// Once the recording of an ended run is saved, its journal goes at once: a crash after the
// save does not offer it again.
TEST_F(JournalRecovery, ASavedRecordingLetsGoOfItsJournal) {
    vlog::Reset();
    Open();
    Offers();
    wxCommandEvent start(wxEVT_BUTTON, ID_LIVE_START);
    frame->OnLiveStart(start);
    vlog::AdvanceTime(2000);
    wxTimerEvent tick(Inside(frame).m_liveTimer);
    frame->OnLiveTick(tick);
    wxCommandEvent stop(wxEVT_BUTTON, ID_LIVE_STOP);
    frame->OnLiveStop(stop);
    std::vector<std::string> journals;
    for (const auto& e : fs::directory_iterator(Folder()))
        journals.push_back(e.path().string());
    ASSERT_EQ(journals.size(), 1u);
    const std::string saved = MakeTempDir("pulvane-journal-save") + "/live.zorq";
    wxCommandEvent saveAs(wxEVT_MENU, ID_SAVE_WORKSPACE_AS);
    wxTEST_DIALOG(frame->ProcessWindowEvent(saveAs), wxExpectModal<wxFileDialog>(saved));
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_FALSE(fs::exists(journals[0]));
}

TEST_F(JournalRecovery, AFullDiskStopsTheLiveRunWithEverySampleInTheJournal) {
    vlog::Reset();
    vlog::Header h = vlog::DefaultHeader();
    h.rateWord = 65535 - 40; // a hundred samples a second
    vlog::Device().logger().SetHeader(h);
    LiveJournal::SimulateFullDiskAfter(100 * 1000);
    Open();
    Offers();
    LogCatcher log;
    wxCommandEvent start(wxEVT_BUTTON, ID_LIVE_START);
    frame->OnLiveStart(start);
    int ticks = 0;
    while (Inside(frame).m_liveTimer.IsRunning() && ticks < 1000) {
        vlog::AdvanceTime(1000);
        wxTimerEvent tick(Inside(frame).m_liveTimer);
        frame->OnLiveTick(tick);
        ++ticks;
    }
    EXPECT_LT(ticks, 1000);
    EXPECT_FALSE(vlog::Device().logger().LiveLogging());
    ASSERT_EQ(log.errors.size(), 1u);
    const fs::path journal = fs::directory_iterator(Folder())->path();
    EXPECT_EQ(log.errors[0],
              "The journal " + journal.string() +
                  " cannot be written (No space left on device): the live recording was "
                  "stopped. Its samples are in the recording and in the journal; save the "
                  "workspace on another disk.");
    const Storage& r = frame->Session().Recordings()[0];
    EXPECT_EQ(r.GetSampleCount(), static_cast<int>(vlog::Device().logger().LiveDelivered()));
    const JournalContents kept = ReadJournal(ReadAll(journal.string()), true);
    EXPECT_EQ(kept.samples, r.GetSampleCount());
}

// The offer as the user sees it, with a journal damaged after its first samples.
TEST_F(JournalRecovery, TheOfferFitsAndIsPictured) {
    CzechWindow czech;
    Open();
    Offers(); // nothing waiting: no offer
    JournalContents contents;
    contents.state = JournalState::Damaged;
    contents.samples = 1843;
    contents.header.startText = "29/02/2024 13:05:09";
    // As the user's own data folder names it; the dialog only shows the path.
    const std::string path =
        "/home/jana/.local/share/pulvane/journals/live-20240229-130509-4242.journal";
    auto* dialog = new JournalRecoveryDialog(frame, path, contents);
    EXPECT_EQ(dialog->GetAffirmativeId(), wxID_OK);
    EXPECT_EQ(dialog->GetEscapeId(), wxID_CANCEL);
    auto* recover = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_OK));
    ASSERT_NE(recover, nullptr);
    EXPECT_EQ(dialog->GetDefaultItem(), recover);
    EXPECT_NE(dialog->FindWindow(wxID_DELETE), nullptr);
    EXPECT_NE(dialog->Question().Find("1843"), wxNOT_FOUND);
    dialog->Show();
    dialog->Move(0, 0);
    for (int i = 0; i < 20; ++i) {
        wxYield();
        wxTheApp->ProcessIdle();
    }
    EXPECT_LE(dialog->GetSize().x, 640);
    CloseSplashScreens();
    GdkWindow* window = gtk_widget_get_window(dialog->GetHandle());
    ASSERT_NE(window, nullptr);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                 gdk_window_get_height(window));
    ASSERT_NE(shot, nullptr);
    if (const char* dir = std::getenv("PULVANE_SCREENSHOT_DIR")) {
        const std::string file = std::string(dir) + "/live-recovery.png";
        EXPECT_TRUE(gdk_pixbuf_save(shot, file.c_str(), "png", nullptr, nullptr)) << file;
    }
    g_object_unref(shot);
    dialog->Destroy();
}
