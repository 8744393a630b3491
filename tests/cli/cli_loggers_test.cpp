// pulvane-cli with several loggers attached: --serial chooses the one a command talks to, a
// command without it says which it uses or refuses, two loggers of one serial number are
// refused, and a live run keeps to the logger it started on. Beside them: a download of a
// table that cannot be true, a clock that does not take the time set, and the signal that
// ended a live run.
#include "CliTestSupport.h"
#include "device/Codec.h"
#include "recordings/WorkspaceFile.h"

#include <csignal>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace clitest;

namespace {

// Puts two virtual loggers on one bus and checks that a command touches only the one it is meant
// for. Every command first surveys the attached loggers for their serial numbers and then picks
// one or refuses, so a logger that was not chosen must have received the survey requests and
// nothing else. The evidence is the transfer log split by device address, the state of both
// loggers, and live samples whose flow gives away their source. The bus is shared state: case
// loops build the pair anew, and tests that need a single logger first reset the bus to drop the
// second one.
vlog::Logger& logger() {
    return vlog::Device().logger();
}

// A failed read is reported without ending the test, since a fatal assertion cannot be used in a
// function that returns a value. Callers that look into the recordings therefore check the size of
// the workspace first.
Workspace ReadBack(const std::string& path) {
    Workspace ws;
    EXPECT_TRUE(ReadWorkspaceFile(path, ws).Ok());
    return ws;
}

// The requests that reached the logger at `device` ("002"), in order.
std::vector<int> RequestsTo(const std::string& device) {
    // Order and repetitions are kept, so a comparison with kSurvey also proves that the survey
    // took place exactly once.
    std::vector<int> out;
    for (const vlog::Transfer& t : vlog::Log())
        if (t.device == device)
            out.push_back(t.request);
    return out;
}

// What a survey asks each logger: the greeting, the firmware version, the settings block.
const std::vector<int> kSurvey{vlog::kReqSetConfiguration, vlog::kReqFirmware, vlog::kReqMemory};

// Live sample n of the logger with this serial number: its flow tells whose it is.
vlog::Logger::LiveSource SourceOf(uint16_t serial) {
    // The serial number is captured by value because the function is called long after SourceOf
    // has returned. Logger 4410 delivers 4410, 4411, 4412 and so on; logger 2317 would need 2093
    // samples to reach that range, far more than these runs take.
    return [serial](uint64_t n, uint32_t) {
        return vlog::Sample{static_cast<uint16_t>(serial + n), 400};
    };
}

// Speaks to the logger object directly and not through the bus, so this request does not appear in
// the transfer log, where it would look like something the command under test had sent.
void SwitchOnLogging(vlog::Logger& l) {
    uint8_t unused = 0;
    l.Control(vlog::kVendorOut, vlog::kReqLiveLogging, 1, 0, &unused, 1);
}

// The default logger (serial number 2317, three incidents) and a second one at 001-003
// (serial number 4410, one incident of 50 samples, its clock an hour behind).
class CliLoggers : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        TwoLoggers();
    }
    void TwoLoggers(uint16_t secondSerial = 4410) {
        // The reset removes a second logger left by an earlier call. Without it, calling this
        // again within a test would attach a third.
        vlog::ResetToDefaultScenario();
        logger().SetLiveSource(SourceOf(2317));
        vlog::VirtualDevice& d = vlog::AddLogger(secondSerial);
        vlog::Header h = vlog::DefaultHeader();
        // The serial number is needed in the header too: the image built from it replaces the
        // logger's memory, and the settings block in that memory is what a survey reads.
        h.serial = secondSerial;
        std::vector<vlog::Sample> samples(50, vlog::Sample{120, 500});
        d.logger().SetMemory(vlog::ImageBuilder(vlog::kLongHeader, h)
                                 .AddIncident({2024, 5, 1, 8, 0, 0}, samples)
                                 .Build());
        d.logger().SetClock({2024, 6, 5, 9, 0, 0});
        d.logger().SetLiveSource(SourceOf(secondSerial));
    }
    // Valid only while the pair is attached, so not after a reset to a single logger or after all
    // devices were removed.
    vlog::Logger& second() { return vlog::Device(1).logger(); }
};

} // namespace

TEST_F(CliLoggers, SerialChoosesTheLoggerEachCommandTalksTo) {
    // The check looks at the effect on the chosen logger or at the output. What must hold for
    // every command, above all that the other logger stays untouched, is tested once in the loop.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::function<void(const CliRun&)> check;
    } cases[] = {
        {"info, --serial after the command",
         {"info", "--json", "--serial", "4410"},
         [](const CliRun& r) {
             EXPECT_NE(r.out.find("\"serialNumber\": 4410"), std::string::npos) << r.out;
             EXPECT_NE(r.out.find("2024-06-05 09:00:00"), std::string::npos) << r.out;
         }},
        {"download, --serial before it",
         {"--serial", "4410", "download", "-o", "OUT"},
         [](const CliRun&) {}},
        {"erase",
         {"erase", "--yes", "--serial", "4410"},
         [this](const CliRun&) { EXPECT_EQ(second().IncidentCount(), 0); }},
        {"set-clock",
         {"set-clock", "--serial", "4410"},
         [this](const CliRun&) {
             EXPECT_EQ(second().Clock(), (vlog::DateTime{2024, 2, 29, 13, 5, 9}));
         }},
        {"settings",
         {"settings", "--rate", "2", "--force", "--serial", "4410"},
         [this](const CliRun&) { EXPECT_EQ(second().IntervalMs(), 2000u); }},
        {"live",
         {"live", "-d", "3", "-o", "OUT", "--serial", "4410"},
         [this](const CliRun&) {
             const Workspace ws = ReadBack(Path("out.zorq"));
             ASSERT_EQ(ws.size(), 1u);
             EXPECT_EQ(ws[0].serial, 4410);
             ASSERT_EQ(ws[0].GetSampleCount(), 3);
             EXPECT_EQ(ws[0].flow[0], 4410);
             EXPECT_FALSE(second().LiveLogging());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoLoggers();
        const std::vector<uint8_t> first = logger().Memory();
        std::vector<std::string> args = c.args;
        // "OUT" stands in for the output path, which depends on the test's directory. The
        // arguments are copied first because the cases are constant.
        for (std::string& a : args)
            if (a == "OUT")
                a = Path("out.zorq");
        const CliRun r = Cli(args);
        ASSERT_EQ(r.status, kCliOk) << r.err;
        // Naming the serial number also settles the choice, so the notice about several loggers
        // must not appear.
        EXPECT_EQ(r.err, "");
        c.check(r);
        // The download's own check is empty and its file is examined here, selected by the name of
        // the case. Renaming the case in the table alone would silently skip this part.
        if (c.name == std::string("download, --serial before it")) {
            const Workspace ws = ReadBack(Path("out.zorq"));
            ASSERT_EQ(ws.size(), 1u);
            EXPECT_EQ(ws[0].GetSampleCount(), 50);
            EXPECT_EQ(ws[0].serial, 4410);
        }
        // The other logger was read once for its serial number, and that was all.
        EXPECT_EQ(RequestsTo("002"), kSurvey);
        EXPECT_EQ(logger().Memory(), first);
        // The first logger's clock may have moved only by the simulated time that passed. For the
        // live run of 3 s that is 10:00:03, for commands that do not wait it is 10:00:00.
        EXPECT_EQ(logger().Clock(),
                  vlog::FromSeconds(vlog::ToSeconds(vlog::DefaultClock()) + vlog::NowMs() / 1000));
    }
}

TEST_F(CliLoggers, WithoutSerialInfoNamesTheOneItShowsAndTheOthersRefuse) {
    // Info only reads, so it may go on with the first logger as long as it says which one it
    // shows. The commands below change a logger or record from it, and for them a guess is not
    // acceptable.
    const CliRun info = Cli({"info", "--json"});
    ASSERT_EQ(info.status, kCliOk) << info.err;
    EXPECT_NE(info.out.find("\"serialNumber\": 2317"), std::string::npos) << info.out;
    EXPECT_EQ(info.err,
              "pulvane-cli: 2 loggers are attached (serial number 2317, at 001-002; serial number "
              "4410, at 001-003): this shows the one serial number 2317, at 001-002; choose "
              "another with --serial N\n");

    const std::string out = Path("out.zorq");
    // The confirming flags are all given, so that a refusal can come only from the open choice
    // between the loggers and not from a missing --yes or --force.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"download", "--erase", "-o", out},
                                               {"live", "-d", "5", "-o", out},
                                               {"erase", "--yes"},
                                               {"set-clock"},
                                               {"settings", "--rate", "2", "--force"}}) {
        SCOPED_TRACE(args[0]);
        TwoLoggers();
        vlog::ClearLog();
        const CliRun r = Cli(args);
        ExpectOneLineFailure(r, kCliFailure,
                             "2 loggers are attached (serial number 2317, at 001-002; serial "
                             "number 4410, at 001-003): choose one with --serial N");
        // Both loggers were asked for their serial numbers and then left alone. The refusal comes
        // before any request that belongs to the command itself.
        EXPECT_EQ(RequestsTo("002"), kSurvey);
        EXPECT_EQ(RequestsTo("003"), kSurvey);
        EXPECT_FALSE(Exists(out));
    }
}

TEST_F(CliLoggers, ASerialNumberNoneOrTwoOfTheLoggersHaveIsRefused) {
    ExpectOneLineFailure(Cli({"info", "--serial", "9999"}), kCliFailure,
                         "No logger with the serial number 9999 is attached (serial number 2317, "
                         "at 001-002; serial number 4410, at 001-003)");
    // Now both loggers carry 2317, so the serial number no longer singles one out. Even info is
    // refused here, although without --serial it would simply show the first.
    TwoLoggers(2317);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"info", "--serial", "2317"}, {"erase", "--yes", "--serial", "2317"}}) {
        SCOPED_TRACE(args[0]);
        vlog::ClearLog();
        ExpectOneLineFailure(Cli(args), kCliFailure,
                             "2 loggers attached have the serial number 2317 (serial number 2317, "
                             "at 001-002; serial number 2317, at 001-003): the program cannot "
                             "tell them apart; unplug all but one");
        EXPECT_EQ(logger().IncidentCount(), 3);
        // The second logger has one incident from the fixture and the first has three. Both counts
        // must hold, since an erase could have gone to either.
        EXPECT_EQ(second().IncidentCount(), 1);
        EXPECT_TRUE(vlog::LogOf(vlog::kReqErase).empty());
    }
    vlog::RemoveAllDevices();
    ExpectOneLineFailure(Cli({"info", "--serial", "2317"}), kCliFailure,
                         "No logger with the serial number 2317 is attached: no logger at all");
}

// The run's own logger is unplugged while the other one, left logging by someone else, stays:
// the run ends with its own samples and says why; back at another device number, it goes on.
TEST_F(CliLoggers, ALiveRunKeepsToTheLoggerItStartedOn) {
    const struct {
        const char* name;
        int replugAs; // 0: never back
    } cases[] = {{"unplugged for good", 0}, {"replugged as device 9", 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwoLoggers();
        // The other logger is already logging, which makes it a tempting substitute once the run's
        // own logger is gone. Its samples must neither be recorded nor taken from it.
        SwitchOnLogging(second());
        CliEnvironment env = Env();
        env.waitMs = [&c](int64_t ms) {
            vlog::AdvanceTime(ms);
            // The times are compared for equality, so each event happens once, and only if a wait
            // ends exactly on that second. If the live loop waited in steps that miss 4000 or
            // 6000, the fault would not occur.
            if (vlog::NowMs() == 4000)
                vlog::Device().Unplug();
            if (c.replugAs && vlog::NowMs() == 6000)
                vlog::Device().Replug(c.replugAs);
        };
        const std::string out = Path("live.zorq");
        const CliRun r = RunWith({"live", "--serial", "2317", "--duration", "10", "-o", out}, env);
        const Workspace ws = ReadBack(out);
        ASSERT_EQ(ws.size(), 1u);
        for (const float f : ws[0].flow)
            ASSERT_LT(f, 4410.0f) << "a sample of the other logger";
        EXPECT_TRUE(second().LiveLogging());
        // Reading live samples takes them out of the logger, so a count of zero shows that the
        // other logger's owner has lost none.
        EXPECT_EQ(second().LiveDelivered(), 0u);
        const std::vector<int> toOther = RequestsTo("003");
        // While its logger is missing, the run may survey the bus again and again, so the number
        // of requests is not fixed. Comparing sets checks only that no other kind of request was
        // sent.
        EXPECT_TRUE(std::set<int>(toOther.begin(), toOther.end()) ==
                    std::set<int>(kSurvey.begin(), kSurvey.end()))
            << toOther.size();
        if (!c.replugAs) {
            ExpectOneLineFailure(
                r, kCliFailure,
                "USB Connection Lost: STOP operation immediately and Restart Flowmeter AND "
                "software. A different logger (serial number 4410) is attached: the live run "
                "takes back only its own logger (serial number 2317) and reads or changes "
                "nothing of the other");
            // The unplugging at 4 s comes at the end of the wait, before that second's read, so
            // the reads at 1, 2 and 3 s are what is left.
            EXPECT_EQ(ws[0].GetSampleCount(), 3);
            continue;
        }
        ASSERT_EQ(r.status, kCliOk) << r.err;
        // The logger went on logging while it was away from 4 to 6 s, and the run collects those
        // samples after it returns, so none of the ten is missing.
        EXPECT_EQ(ws[0].GetSampleCount(), 10);
        EXPECT_FALSE(logger().LiveLogging());
    }
}

TEST_F(CliLoggers, ADownloadOfATableThatCannotBeTrueErasesOnlyWithEraseDoubtful) {
    vlog::ResetToDefaultScenario();
    // The newest incident's start is erased flash.
    logger().Poke(vlog::kMemoryTop - 3 * vlog::kTocEntrySize, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    const std::string out = Path("dl.zorq");
    CliRun r = Cli({"download", "--erase", "-o", out});
    EXPECT_EQ(r.status, kCliFailure);
    EXPECT_EQ(r.err,
              "pulvane-cli: 1 incident (Pamet 3) starts at no date the logger could have "
              "written: its samples are kept, its date is unknown\n"
              "pulvane-cli: The logger's memory was not erased: its table of recordings holds "
              "what cannot be true (see the warnings). Erase it with --erase-doubtful if the "
              "recordings are complete\n");
    // The doubtful date blocks the erase but not the saving: the file holds all three recordings,
    // including the one without a known date.
    EXPECT_EQ(logger().IncidentCount(), 3);
    EXPECT_TRUE(vlog::LogOf(vlog::kReqErase).empty());
    EXPECT_EQ(ReadBack(out).size(), 3u);

    // The memory is unchanged since the first run, so the same doubt arises again. This flag
    // alone, without --erase, accepts it and lets the erase go ahead.
    r = Cli({"download", "--erase-doubtful", "-o", out});
    ASSERT_EQ(r.status, kCliOk) << r.err;
    EXPECT_EQ(logger().IncidentCount(), 0);
}

TEST_F(CliLoggers, SetClockFailsWhenTheClockReadBackDoesNotShowTheTimeSet) {
    vlog::Reset();
    // A clean run is made first just to count its transfers. The reset afterwards restores the
    // starting state, so that the second run makes the same transfers and the fault lands on the
    // last of them. This avoids a fixed number that would break when the command gains a request.
    ASSERT_EQ(Cli({"set-clock"}).status, kCliOk);
    const int transfers = static_cast<int>(vlog::Device().Transfers());
    vlog::Reset();
    // The last transfer is the read-back: the reply of the first clock read comes again.
    vlog::Device().FaultAt(transfers, vlog::FaultKind::Repeat, 1);
    const CliRun r = Cli({"set-clock"});
    ExpectOneLineFailure(r, kCliFailure,
                         "The logger's clock reads 2024-06-05 10:00:00 after it was set to "
                         "2024-02-29 13:05:09: it did not take the time");
    EXPECT_EQ(r.out, "");
}

TEST_F(CliLoggers, TheEndOfALiveRunNamesTheSignalThatEndedIt) {
    const struct {
        // Zero means that no signal is named, and the message then falls back to Ctrl-C. SIGHUP is
        // compiled in only where the platform defines it.
        int signal;
        const char* said;
    } cases[] = {
        {SIGINT, " (stopped by Ctrl-C)"},
        {SIGTERM, " (stopped by SIGTERM)"},
#ifdef SIGHUP
        {SIGHUP, " (stopped by SIGHUP)"},
#endif
        {0, " (stopped by Ctrl-C)"}, // a front end that does not say
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        vlog::Reset();
        bool interrupt = false;
        CliEnvironment env = Env();
        // Catching signals is replaced by nothing, so no real handler is installed. The
        // interruption comes from the flag that the wait function sets once 3 s have passed, well
        // before the 60 s are over.
        env.catchInterrupts = [](bool) {};
        env.interrupted = [&] { return interrupt; };
        env.interruptSignal = [&] { return c.signal; };
        env.waitMs = [&](int64_t ms) {
            vlog::AdvanceTime(ms);
            interrupt = vlog::NowMs() >= 3000;
        };
        const CliRun r = RunWith({"live", "--duration", "60", "-o", Path("cut.zorq")}, env);
        ASSERT_EQ(r.status, kCliOk) << r.err;
        // The text before and after the note is part of the search, which pins it to the end of
        // the line that gives the flow.
        EXPECT_NE(r.out.find(std::string("L/min") + c.said + "\n"), std::string::npos) << r.out;
    }
}

// A logger whose clock runs 1.3 times as fast hands out 13 samples a second at 0.1 s: the run
// saves every one of them and counts none as lost.
TEST_F(CliLoggers, ALiveRunOnALoggerWhoseClockRunsFastSavesEverySample) {
    vlog::Reset();
    // With a base of 0 the flow of a sample equals its number, so the loop at the end finds a
    // missing, repeated or misplaced sample by comparing it with its index.
    logger().SetLiveSource(SourceOf(0));
    vlog::Header h = logger().GetHeader();
    h.rateWord = TenthsToRateWord(1);
    logger().SetHeader(h);
    // At 0.1 s the logger would give 60 samples in 6 s. With its clock 1.3 times as fast it gives
    // 78, so a run that trusted the nominal rate would take 18 samples too few.
    logger().SetClockRate(1.3);
    const CliRun r = Cli({"live", "--duration", "6", "-o", Path("fast.zorq")});
    ASSERT_EQ(r.status, kCliOk) << r.err;
    EXPECT_EQ(r.err, "");
    const Workspace ws = ReadBack(Path("fast.zorq"));
    ASSERT_EQ(ws.size(), 1u);
    // The count is compared with what the logger handed out and then with the fixed 78. The first
    // catches samples dropped after they were received, the second a run that stopped reading too
    // early.
    EXPECT_EQ(static_cast<uint64_t>(ws[0].GetSampleCount()), logger().LiveDelivered());
    EXPECT_EQ(ws[0].GetSampleCount(), 78);
    for (int32_t i = 0; i < ws[0].GetSampleCount(); ++i)
        ASSERT_EQ(ws[0].flow[static_cast<size_t>(i)], i);
}
