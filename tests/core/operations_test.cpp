// The download as one sequence against the virtual logger, driven by a script of answers: the
// questions come in one order, the logger is erased only after a complete, consistent and
// durable save (an uncalibrated one only once confirmed), and the result says what happened.
// The erase command asks before it holds the logger.
#include "operations/DownloadOperation.h"
#include "operations/EraseOperation.h"

#include "TestFiles.h"
#include "device/ArdoUSB.h"
#include "device/LoggerAccess.h"
#include "device/LoggerLock.h"
#include "recordings/WorkspaceFile.h"
#include "recordings/WorkspaceSession.h"
#include "settings/AppSettings.h"

#include <VirtualLogger.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// Looks the logger up on the virtual device at each call. The table test below has a local string
// of the same name, so it writes ::logger() to reach this function.
vlog::Logger& logger() {
    return vlog::Device().logger();
}

// Answers as scripted and writes down, in order, every question and notice it gets.
struct Script : DownloadQuestions {
    // Set by Fresh after it assigns a new Script, since that assignment puts this back to null.
    // TakeLogger dereferences it, so it has to be set before a run.
    ArdoUSB* usb = nullptr;
    // These defaults let a download run through to a successful erase once a target is set; a case
    // changes the one or two answers it is about.
    UnsavedAnswer unsaved = UnsavedAnswer::Discard;
    bool saveWithoutRecordings = false;
    bool saveNewData = true;
    std::string target; // empty: no file chosen
    bool offersErase = true;
    bool uncalibratedErase = false;
    bool doubtfulErase = false;
    bool readyToErase = true;
    bool confirmErase = true;
    // Called from Saved when set. It lets a case change the disk between the writing of the file
    // and the erase that relies on it.
    std::function<void()> onSaved; // what happens to the file once written

    // The expected strings are compared with this whole, so a question that is missing, added or
    // moved fails the test.
    std::string asked; // "unsaved logger save? target ..."

    // Puts a single space between words and none before the first, so the trace can be compared
    // with a plain literal.
    void Note(const char* what) { asked += asked.empty() ? what : std::string(" ") + what; }
    UnsavedAnswer AskToSaveUnsaved() override {
        Note("unsaved");
        return unsaved;
    }
    // Fails by design: answering "save" to the unsaved question must then end the download before
    // the logger is touched.
    bool SaveForUser() override {
        Note("save-unsaved");
        return false;
    }
    // Takes a real hold through HoldLogger, so a lock held elsewhere in the test refuses it. The
    // hold goes back through the parameter and the return value says whether the download may go
    // on.
    bool TakeLogger(LoggerHold& hold) override {
        Note("logger");
        hold = HoldLogger(*usb, "operations_test");
        return !hold.Refused();
    }
    void ReadingStarts() override { Note("read"); }
    // Noted after a failed read too: with no device the trace still ends in "read-over".
    void ReadingOver(const LoggerDownloadResult&) override { Note("read-over"); }
    void Warn(const wxString&) override { Note("warn"); }
    bool SaveWithoutRecordings() override {
        Note("empty-save?");
        return saveWithoutRecordings;
    }
    // Comes before "save?" in the traces: the session already has the new recordings when the user
    // is asked to save them, so refusing the save leaves them there unsaved.
    void Replaced() override { Note("replaced"); }
    bool SaveNewData() override {
        Note("save?");
        return saveNewData;
    }
    // An empty target stands for a dialog closed without a choice and gives no value, which the
    // download reports as NotSaved.
    std::optional<SaveTarget> ChooseSaveTarget() override {
        Note("target");
        if (target.empty())
            return std::nullopt;
        return SaveTarget{wxString::FromUTF8(target), target};
    }
    // Writes its word first and then runs the callback, so "saved" is in the trace even when the
    // callback deletes the file.
    void Saved(const SaveTarget&, size_t, int64_t) override {
        Note("saved");
        if (onSaved)
            onSaved();
    }
    bool OffersErase() override {
        Note("erase-wanted?");
        return offersErase;
    }
    // Asked after "erase-wanted?" and before "ready?". A no ends the run as UncalibratedNotErased,
    // and an inconsistent table ends it before this question is reached.
    bool ConfirmUncalibratedErase() override {
        Note("uncalibrated?");
        return uncalibratedErase;
    }
    bool ConfirmDoubtfulErase() override {
        Note("doubtful?");
        return doubtfulErase;
    }
    // The check that the saved file is durable falls between this question and ConfirmErase: the
    // row that deletes the file answers yes here, yet its trace stops at "ready?".
    bool ReadyToErase() override {
        Note("ready?");
        return readyToErase;
    }
    bool ConfirmErase() override {
        Note("erase?");
        return confirmErase;
    }
};

// Public: the cases' scripts reach into it.
class Operations : public ::testing::Test {
public:
    void SetUp() override { Fresh(); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The default logger, and a workspace of its own.
    void Fresh() {
        // SetUp calls Fresh once and the table tests call it again for each row, so the folder of
        // the row before is removed here. On the first call there is none yet.
        if (!dir.empty())
            std::filesystem::remove_all(dir);
        vlog::ResetToDefaultScenario();
        dir = MakeTempDir("pulvane-operations");
        settings = AppSettings();
        session = WorkspaceSession();
        // Clears the trace, the answers and the callback of the row before. A row's own changes to
        // the script must therefore come after Fresh.
        script = Script();
        // The workspace before: one recording, saved to its own file.
        Storage old("1/01/2020 10:00:00", 1000, 1, false, 0, 1);
        old.SetTitle("Old");
        old.AddSample(0, 1, 2, 0);
        session.Recordings().push_back(old);
        // Saving leaves the session without unsaved changes, which is why the traces of the
        // ordinary rows begin with "logger" and not with "unsaved". It also gives the session a
        // file name that a declined download must keep.
        ASSERT_TRUE(session.SaveAs(Path("old.zorq")));
        script.usb = &usb;
    }
    std::string Path(const char* name) const { return dir + "/" + name; }
    DownloadOperationResult Run(std::optional<FlowUnit> flowUnit = std::nullopt) {
        // Forgets transfers made while the case was set up, so the log checks after a run speak of
        // that run alone.
        vlog::ClearLog();
        return DownloadToWorkspace(usb, settings, session, script, flowUnit);
    }

    std::string dir;
    ArdoUSB usb;
    AppSettings settings;
    WorkspaceSession session;
    Script script;
};

// The questions from the read to the erase.
constexpr char kToTheErase[] =
    "logger read read-over replaced save? target saved erase-wanted? ready? erase?";

} // namespace

// Each row starts from Fresh, damages the logger as its tag says, changes the script, runs the
// download and then compares trace, outcome, message, warnings, erase request, logger contents and
// file.
TEST_F(Operations, TheDownloadAsksInOneOrderAndErasesOnlyWhenTheRuleAllows) {
    // These three texts are tags for the row's logger. The loop compares them by content and pokes
    // the matching bytes.
    const char* const inconsistent = "inconsistent table";
    const char* const uncalibrated = "uncalibrated";
    const char* const both = "inconsistent and uncalibrated";
    struct Case {
        const char* name;
        const char* logger; // "": the default three incidents
        // Receives the fixture when the row is run, not when the table is built, so it changes the
        // script that Fresh has just made.
        std::function<void(Operations&)> script;
        const char* asked;
        DownloadOutcome outcome;
        // Tells whether the logger ends up empty, which is not the same as a request having been
        // sent: a refused erase is sent and still leaves this false.
        bool erased;
        const char* message; // a part of the result's message; "" for none
    } cases[] = {
        {"consistent, saved, erased", "", [](Operations&) {}, kToTheErase, DownloadOutcome::Erased,
         true, ""},
        {"inconsistent table: saved, never erased", inconsistent, [](Operations&) {},
         "logger read read-over warn replaced save? target saved erase-wanted?",
         DownloadOutcome::NotErased, false, "not erased"},
        {"inconsistent and uncalibrated: the table refuses before anything is asked", both,
         [](Operations& t) { t.script.uncalibratedErase = true; },
         "logger read read-over warn warn replaced save? target saved erase-wanted?",
         DownloadOutcome::NotErased, false, "not erased"},
        {"uncalibrated, confirmed", uncalibrated,
         [](Operations& t) { t.script.uncalibratedErase = true; },
         "logger read read-over warn replaced save? target saved erase-wanted? uncalibrated? "
         "ready? erase?",
         DownloadOutcome::Erased, true, ""},
        {"uncalibrated, not confirmed", uncalibrated, [](Operations&) {},
         "logger read read-over warn replaced save? target saved erase-wanted? uncalibrated?",
         DownloadOutcome::UncalibratedNotErased, false, ""},
        {"save refused", "", [](Operations& t) { t.script.saveNewData = false; },
         "logger read read-over replaced save?", DownloadOutcome::NotSaved, false, ""},
        {"no file chosen", "", [](Operations& t) { t.script.target.clear(); },
         "logger read read-over replaced save? target", DownloadOutcome::NotSaved, false, ""},
        {"save failing", "", [](Operations& t) { t.script.target = t.Path("no/folder/dl.zorq"); },
         "logger read read-over replaced save? target", DownloadOutcome::SaveFailed, false,
         "no/folder/dl.zorq"},
        {"not durable", "",
         [](Operations& t) { t.script.onSaved = [&t] { std::remove(t.script.target.c_str()); }; },
         "logger read read-over replaced save? target saved erase-wanted? ready?",
         DownloadOutcome::NotDurable, false, "could not be made safe on the disk"},
        {"empty logger, nothing saved", "empty", [](Operations&) {},
         "logger read read-over empty-save?", DownloadOutcome::NoRecordings, false, ""},
        {"empty logger, saved empty", "empty",
         [](Operations& t) {
             // A new session, as pulvane-cli's: the file is one without recordings.
             t.session = WorkspaceSession();
             // With this yes the run goes past "empty-save?" to the save itself, and ends at
             // "erase-wanted?" because an empty logger has nothing to erase.
             t.script.saveWithoutRecordings = true;
         },
         "logger read read-over empty-save? save? target saved erase-wanted?",
         DownloadOutcome::NothingToErase, false, ""},
        {"erase failing", "",
         [](Operations&) {
             logger().SetLastError(7);
             // The link tries a refused erase once more, so the failure must cover the second try
             // as well for the row to end in EraseFailed. The code 7 set above is the one the
             // message shows.
             vlog::Device().FailNext(vlog::kReqErase, -1);
         },
         kToTheErase, DownloadOutcome::EraseFailed, false, "Chyba Ctení Kód chyby: 7"},
        {"erase not wanted", "", [](Operations& t) { t.script.offersErase = false; },
         "logger read read-over replaced save? target saved erase-wanted?", DownloadOutcome::Saved,
         false, ""},
        {"not ready to erase", "", [](Operations& t) { t.script.readyToErase = false; },
         "logger read read-over replaced save? target saved erase-wanted? ready?",
         DownloadOutcome::EraseDeclined, false, ""},
        {"erase not confirmed", "", [](Operations& t) { t.script.confirmErase = false; },
         kToTheErase, DownloadOutcome::EraseDeclined, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        const std::string logger = c.logger;
        if (logger == inconsistent || logger == both) // the oldest ends beyond the newest
            ::logger().Poke(vlog::kMemoryTop - 9 + 6, {0xF0, 0xFF, 0x00});
        // Bytes 13 to 15 hold the pressure scale's whole part, the zero and the scale's
        // hundredths. All three at 0 make a scale of 0.00, which counts as uncalibrated.
        if (logger == uncalibrated || logger == both) // no pressure scale
            ::logger().Poke(13, {0, 0, 0});
        if (logger == "empty")
            ::logger().MakeEmpty();
        // Counted after the damage and before the run: 3 for the default logger, 0 for the emptied
        // one. The count after the run and the size of the saved file are measured against it.
        const int incidents = ::logger().IncidentCount();
        // Set before the row's script runs, so that a row can clear the path or point it to a
        // folder that does not exist.
        script.target = Path("dl.zorq");
        c.script(*this);
        const std::string target = script.target;

        const DownloadOperationResult r = Run();
        EXPECT_EQ(script.asked, c.asked);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_NE(r.message.Find(wxString::FromUTF8(c.message)), wxNOT_FOUND) << r.message;
        // An empty part is found in any text, so the search above proves nothing for rows without
        // a message; they are checked here for having none.
        if (!*c.message) {
            EXPECT_TRUE(r.message.empty()) << r.message;
        }
        // Matches the number of "warn" words in the row's trace: one for the table, one for the
        // calibration, two when both are wrong.
        EXPECT_EQ(r.warnings.size(), logger == both                                     ? 2u
                                     : logger == inconsistent || logger == uncalibrated ? 1u
                                                                                        : 0u);
        // The erase request goes out only at the end of the sequence (a refused one is tried
        // once more by the link).
        const bool eraseSent =
            c.outcome == DownloadOutcome::Erased || c.outcome == DownloadOutcome::EraseFailed;
        // Checked twice, in the link's log and in the result's own flag, so the result cannot
        // claim something other than what was sent.
        EXPECT_EQ(!vlog::LogOf(vlog::kReqErase).empty(), eraseSent);
        EXPECT_EQ(r.eraseSent, eraseSent);
        EXPECT_EQ(::logger().IncidentCount(), c.erased ? 0 : incidents);

        // "unsaved" would match this search too, but the trace has already been compared whole and
        // no row expects that question.
        const bool saved = script.asked.find("saved") != std::string::npos;
        if (c.outcome == DownloadOutcome::NoRecordings) {
            // The workspace and its file stay as they were.
            ASSERT_EQ(session.Count(), 1u);
            EXPECT_EQ(session.Recordings()[0].GetTitle(), "Old");
            EXPECT_EQ(session.FileName(), wxString(Path("old.zorq")));
            EXPECT_TRUE(session.Saved());
        } else if (saved && c.outcome != DownloadOutcome::NotDurable) {
            // Reads the file back from disk, after the erase in the rows that erase, to show that
            // the recordings outlive the logger's copy. The NotDurable row deleted its file and
            // takes none of these branches.
            Workspace read;
            ASSERT_TRUE(ReadWorkspaceFile(target, read).Ok());
            EXPECT_EQ(read.size(), static_cast<size_t>(incidents));
            EXPECT_EQ(r.recordings, static_cast<size_t>(incidents));
            EXPECT_TRUE(session.Saved());
        } else if (!saved) {
            // Covers a refused save, no file chosen and a failed write. With no file chosen the
            // path is empty, and an empty path does not exist. The new recordings must still be in
            // the session, marked as unsaved.
            EXPECT_FALSE(std::filesystem::exists(target));
            EXPECT_FALSE(session.Saved());
            EXPECT_EQ(session.Count(), static_cast<size_t>(incidents));
        }
    }
}

// Three ways to stop before the read, in the order the download meets them: the user cancels, the
// save of the old workspace fails, and someone else holds the logger.
TEST_F(Operations, NothingIsReadWhileTheUnsavedWorkspaceIsKeptOrTheLoggerIsTaken) {
    session.MarkChanged();
    script.unsaved = UnsavedAnswer::Cancel;
    DownloadOperationResult r = Run();
    EXPECT_EQ(r.outcome, DownloadOutcome::Declined);
    EXPECT_EQ(script.asked, "unsaved");
    // Run clears the log before it starts, so an empty log means that nothing at all went over the
    // link.
    EXPECT_TRUE(vlog::Log().empty());

    // "Save" asks the session's own save first; it fails here, so the download does not begin.
    script.asked.clear();
    script.unsaved = UnsavedAnswer::Save;
    EXPECT_EQ(Run().outcome, DownloadOutcome::Declined);
    EXPECT_EQ(script.asked, "unsaved save-unsaved");
    EXPECT_EQ(session.Recordings()[0].GetTitle(), "Old");

    // Removes the unsaved state made at the start, otherwise the third run would ask "unsaved"
    // before it came to the logger.
    session.MarkSaved();
    // A second link object is used to find the device key, since the lock is taken for a
    // particular device. The lock below stays in scope, and so held, during the run that must be
    // refused.
    ArdoUSB located;
    ASSERT_TRUE(located.Locate());
    LoggerLock other;
    ASSERT_EQ(other.Take(located.DeviceKey(), "pulvane-cli"), LoggerLock::Result::Taken);
    vlog::ClearLog();
    script.asked.clear();
    r = Run();
    EXPECT_EQ(r.outcome, DownloadOutcome::LoggerBusy);
    EXPECT_EQ(script.asked, "logger");
    EXPECT_TRUE(vlog::Log().empty());
}

// Taking the logger is not refused when no device is there, so the failure shows in the read: the
// trace gets as far as "read-over" and the old workspace stays as it was.
TEST_F(Operations, AFailedReadChangesNothingAndAsksNothingMore) {
    vlog::RemoveAllDevices();
    const DownloadOperationResult r = Run();
    EXPECT_EQ(r.outcome, DownloadOutcome::ReadFailed);
    EXPECT_EQ(r.message, wxString::FromUTF8("Pripojení USB se nezdarilo"));
    EXPECT_EQ(script.asked, "logger read read-over");
    ASSERT_EQ(session.Count(), 1u);
    EXPECT_TRUE(session.Saved());
}

TEST_F(Operations, AFlowUnitTheLoggerOverridesIsWarnedOf) {
    vlog::Header h = logger().GetHeader();
    h.flowUnitMarker = 5;
    h.flowUnitCode = 8; // US gal/min
    logger().SetHeader(h);
    // Ends the run at Saved, as the test is about the unit and not about the erase.
    script.offersErase = false;
    script.target = Path("dl.zorq");
    // Asks for litres per minute while the header names US gallons per minute. The logger's unit
    // must win in the settings, and the single warning must tell the user so.
    const DownloadOperationResult r = Run(FlowUnitLitresPerMinute);
    EXPECT_EQ(r.outcome, DownloadOutcome::Saved);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_NE(r.warnings[0].Find("The logger fixes its flow unit"), wxNOT_FOUND) << r.warnings[0];
    EXPECT_EQ(settings.Units().flow, FlowUnitGallonsPerMinute);
}

// Tables that add up but cannot be true: what can be kept is kept, with a warning, and the
// logger is erased only when the user, warned, confirms it.
TEST_F(Operations, ATableThatCannotBeTrueIsWarnedOfAndErasedOnlyOnceConfirmed) {
    // The newest of the three incidents (360 samples) is the entry lowest in the table.
    const uint32_t newest = vlog::kMemoryTop - 3 * vlog::kTocEntrySize;
    const uint32_t top = newest; // the sample area ends where the table begins
    struct Case {
        const char* name;
        // Where the bytes are written: an entry has six bytes of start stamp followed by three
        // bytes of end address, low byte first, so newest is the stamp and newest + 6 the end.
        uint32_t at;
        std::vector<uint8_t> bytes;
        const char* warning;
        // It is 360 in each row: a bad stamp costs no samples, and an end moved up over erased
        // flash adds none.
        int newestSamples; // after the download
        // The stamp's bytes run seconds, minutes, hours, day, month, year and are shown by their
        // hex digits: 00 00 10 31 04 24 gives "31/04/2024 10:00:00", and FF in each gives
        // "ff/ff/20ff ff:ff:ff". An impossible date is thus kept as stored, not replaced.
        const char* start;
    } cases[] = {
        {"the newest ends at the top of the sample area, over erased flash",
         newest + 6,
         {static_cast<uint8_t>(top), static_cast<uint8_t>(top >> 8),
          static_cast<uint8_t>(top >> 16)},
         "records of erased memory are no samples",
         360,
         "3/06/2024 10:20:40"},
        {"a stamp of erased flash",
         newest,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         "starts at no date",
         360,
         "ff/ff/20ff ff:ff:ff"},
        {"a stamp of nines",
         newest,
         {0x99, 0x99, 0x99, 0x99, 0x99, 0x99},
         "starts at no date",
         360,
         "99/99/2099 99:99:99"},
        {"a stamp of zeros",
         newest,
         {0, 0, 0, 0, 0, 0},
         "starts at no date",
         360,
         "0/00/2000 0:00:00"},
        {"the 31st of April",
         newest,
         {0, 0, 0x10, 0x31, 0x04, 0x24},
         "starts at no date",
         360,
         "31/04/2024 10:00:00"},
    };
    for (const Case& c : cases) {
        // Each damage is run with the doubt refused and with it confirmed, so the pair differs in
        // that one answer.
        for (const bool confirmed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (confirmed ? ", confirmed" : ""));
            Fresh();
            logger().Poke(c.at, c.bytes);
            script.target = Path("dl.zorq");
            script.doubtfulErase = confirmed;
            const DownloadOperationResult r = Run();
            ASSERT_EQ(r.warnings.size(), 1u);
            EXPECT_NE(r.warnings[0].Find(c.warning), wxNOT_FOUND) << r.warnings[0];
            // The newest recording has the highest number, so with three incidents the damaged
            // entry must be named as "Pamet 3".
            EXPECT_NE(r.warnings[0].Find("Pamet 3"), wxNOT_FOUND) << r.warnings[0];
            const std::string questions =
                "logger read read-over warn replaced save? target saved erase-wanted? doubtful?";
            // A refusal ends the trace at "doubtful?". A confirmation does not replace the usual
            // questions: "ready?" and "erase?" still follow.
            EXPECT_EQ(script.asked, confirmed ? questions + " ready? erase?" : questions);
            EXPECT_EQ(r.outcome,
                      confirmed ? DownloadOutcome::Erased : DownloadOutcome::DoubtfulNotErased);
            EXPECT_EQ(logger().IncidentCount(), confirmed ? 0 : 3);
            EXPECT_EQ(vlog::LogOf(vlog::kReqErase).empty(), !confirmed);
            Workspace read;
            // The save comes before the doubt is raised, so all three recordings must be in the
            // file whichever answer is given. The newest is first in it.
            ASSERT_TRUE(ReadWorkspaceFile(Path("dl.zorq"), read).Ok());
            ASSERT_EQ(read.size(), 3u);
            EXPECT_EQ(read[0].GetSampleCount(), c.newestSamples);
            EXPECT_EQ(read[0].GetStartText(), c.start);
            for (const float f : read[0].flow)
                ASSERT_LT(f, 16383.0f);
        }
    }
}

namespace {

struct EraseScript : EraseQuestions {
    ArdoUSB* usb = nullptr;
    bool confirm = false;
    // Each word is followed by a space here, unlike in Script, so the expected texts end in one.
    std::string asked;
    bool ConfirmErase() override {
        asked += "erase? ";
        return confirm;
    }
    bool TakeLogger(LoggerHold& hold) override {
        asked += "logger ";
        hold = HoldLogger(*usb, "operations_test");
        return !hold.Refused();
    }
};

} // namespace

TEST_F(Operations, TheEraseAsksBeforeItHoldsTheLogger) {
    struct Case {
        const char* name;
        bool confirm;
        // Runs after the reset and before the erase; set any earlier, the reset could undo it.
        std::function<void()> fault;
        const char* asked;
        EraseOutcome outcome;
        const char* message;
    } cases[] = {
        {"declined", false, [] {}, "erase? ", EraseOutcome::Declined, ""},
        {"erased", true, [] {}, "erase? logger ", EraseOutcome::Erased, ""},
        {"refused", true,
         [] {
             logger().SetLastError(5);
             vlog::Device().FailNext(vlog::kReqErase, -1);
         },
         "erase? logger ", EraseOutcome::Failed, "Chyba Ctení Kód chyby: 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each row three incidents again, since the row that erases leaves none for the
        // next.
        vlog::ResetToDefaultScenario();
        c.fault();
        EraseScript answers;
        answers.usb = &usb;
        answers.confirm = c.confirm;
        const EraseOperationResult r = EraseLogger(usb, answers);
        EXPECT_EQ(answers.asked, c.asked);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.message, wxString::FromUTF8(c.message));
        // A refused erase counts as sent: the request is in the log whenever the user confirmed,
        // while the incidents go away only if the logger carried it out.
        EXPECT_EQ(!vlog::LogOf(vlog::kReqErase).empty(), c.confirm);
        EXPECT_EQ(logger().IncidentCount(), c.outcome == EraseOutcome::Erased ? 0 : 3);
        // A declined erase must leave the link unused altogether, which holds because the logger
        // is taken after the question and not before.
        if (!c.confirm) {
            EXPECT_TRUE(vlog::Log().empty());
        }
    }
}
