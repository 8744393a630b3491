// pulvane-cli live against the virtual logger, on its manual clock: a run of a few simulated
// seconds saves the program's live recording, and a run that ends early (Ctrl-C, a lost
// logger) still saves every sample received.
#include "CliTestSupport.h"
#include "device/ArdoUSB.h"
#include "device/Codec.h"
#include "files/SafeFile.h"
#include "recordings/WorkspaceFile.h"

#include <filesystem>
#include <functional>

using namespace clitest;

namespace {

vlog::Logger& logger() {
    return vlog::Device().logger();
}

// Live sample n has flow n + 1 and a fixed pressure count, so a recording shows which it got.
void CountingLiveSource() {
    logger().SetLiveSource([](uint64_t n, uint32_t) {
        return vlog::Sample{static_cast<uint16_t>(n + 1), 400};
    });
}

Workspace ReadBack(const std::string& path) {
    Workspace ws;
    EXPECT_TRUE(ReadWorkspaceFile(path, ws).Ok());
    return ws;
}

class CliLive : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        CountingLiveSource();
    }
};

} // namespace

TEST_F(CliLive, ARunOfFiveSecondsSavesTheProgramsLiveRecording) {
    const std::string out = Path("live.zorq");
    const CliRun r = Cli({"live", "--duration", "5", "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(vlog::NowMs(), 5000);
    // One read to see whether the logger still logs from before, one a second, then the
    // stop: logging off and one last read.
    EXPECT_EQ(vlog::LogOf(vlog::kReqStatus).size(), 7u);
    EXPECT_FALSE(logger().LiveLogging());

    const Workspace ws = ReadBack(out);
    ASSERT_EQ(ws.size(), 1u);
    const Storage& s = ws[0];
    EXPECT_EQ(s.title, wxString::FromUTF8("Žive 1"));
    EXPECT_EQ(s.startText, wxDateTime(29, wxDateTime::Feb, 2024, 13, 5, 9)
                               .Format("%d/%m/%Y %H:%M:%S", wxDateTime::UTC));
    EXPECT_EQ(s.serial, 2317);
    EXPECT_EQ(s.interval, 1000);
    ASSERT_EQ(s.GetSampleCount(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        float t, f, p, v;
        s.GetSample(i, t, f, p, v);
        EXPECT_FLOAT_EQ(t, static_cast<float>(i + 1));
        EXPECT_FLOAT_EQ(f, static_cast<float>(i + 1));
    }
    EXPECT_NE(r.out.find("5 samples"), std::string::npos) << r.out;
}

TEST_F(CliLive, AShortDurationAndALongIntervalReadOnceAtTheEnd) {
    vlog::Header h = logger().GetHeader();
    h.rateWord = 0; // a sample every 16 s
    logger().SetHeader(h);
    ASSERT_EQ(Cli({"live", "-d", "40", "-o", Path("slow.zorq")}).status, 0);
    // The start's read, reads at 16 s, 32 s and at the end (40 s), then the stop's read.
    EXPECT_EQ(vlog::LogOf(vlog::kReqStatus).size(), 5u);
    EXPECT_EQ(ReadBack(Path("slow.zorq"))[0].GetSampleCount(), 2);
}

TEST_F(CliLive, CtrlCSavesWhatWasReceivedIncludingTheLoggersLastSamples) {
    vlog::Header h = logger().GetHeader();
    h.rateWord = TenthsToRateWord(5); // a sample every 500 ms, read once a second
    logger().SetHeader(h);
    bool interrupt = false;
    CliEnvironment env = Env();
    bool armed = false;
    env.catchInterrupts = [&](bool arm) { armed = arm; };
    env.interrupted = [&] { return interrupt; };
    env.waitMs = [&](int64_t ms) {
        EXPECT_TRUE(armed);
        // Ctrl-C half a second into the fourth wait.
        if (vlog::NowMs() + ms > 3500) {
            vlog::SetManualTime(3500);
            interrupt = true;
            return;
        }
        vlog::AdvanceTime(ms);
    };
    const CliRun r = RunWith({"live", "--duration", "60", "-o", Path("cut.zorq")}, env);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(armed);
    EXPECT_NE(r.out.find("(stopped by Ctrl-C)"), std::string::npos);
    EXPECT_FALSE(logger().LiveLogging());
    // Six samples by the third read, and the one of the half second before Ctrl-C.
    EXPECT_EQ(ReadBack(Path("cut.zorq"))[0].GetSampleCount(), 7);
}

TEST_F(CliLive, ALostLoggerStillLeavesTheSamplesReceived) {
    CliEnvironment env = Env();
    env.waitMs = [](int64_t ms) {
        vlog::AdvanceTime(ms);
        if (vlog::NowMs() >= 4000)
            vlog::Device().Unplug();
    };
    const std::string out = Path("lost.zorq");
    const CliRun r = RunWith({"live", "--duration", "10", "-o", out}, env);
    ExpectOneLineFailure(
        r, kCliFailure,
        "USB Connection Lost: STOP operation immediately and Restart Flowmeter AND software");
    EXPECT_EQ(ReadBack(out)[0].GetSampleCount(), 3);
}

TEST_F(CliLive, NothingStartsWhenTheRunCannotBeKept) {
    struct Case {
        const char* name;
        std::function<void()> fault;
        std::string output;
        const char* message;
        bool nothingSent;
    } cases[] = {
        {"unwritable output", [] {}, "/no/such/folder/live.zorq",
         "Cannot write File /no/such/folder/live.zorq", true},
        {"no logger", [] { vlog::RemoveAllDevices(); }, "live.zorq",
         "Nebylo zjišteno žádné pripojení USB: Znovu vložte kabel USB", false},
        {"logging refused", [] { vlog::Device().FailNext(vlog::kReqLiveLogging, -1); }, "live.zorq",
         "USB komunikace se nezdarila: 0 SetLogging selhal: Restartujte vše", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vlog::Reset();
        c.fault();
        const std::string out = c.output[0] == '/' ? c.output : Path(c.output);
        const CliRun r = Cli({"live", "--duration", "5", "-o", out});
        ExpectOneLineFailure(r, kCliFailure, c.message);
        EXPECT_FALSE(Exists(out));
        EXPECT_FALSE(vlog::DeviceCount() > 0 && logger().LiveLogging());
        EXPECT_EQ(vlog::NowMs(), 0) << "waited";
        if (c.nothingSent) {
            EXPECT_TRUE(vlog::Log().empty());
        }
        // At most the start's look at whether the logger still logs from before.
        EXPECT_LE(vlog::LogOf(vlog::kReqStatus).size(), 1u);
    }
}

// A logger left logging (here by a pulvane-cli that was killed) holds samples that are not
// the new run's: a run of 3 s saves 3 samples and says what it left out.
TEST_F(CliLive, ALoggerStillLoggingFromBeforeGivesARunOfItsOwnSamplesOnly) {
    {
        ArdoUSB killed;
        ASSERT_TRUE(killed.SetLogging(true));
    }
    vlog::AdvanceTime(4000);
    const std::string out = Path("own.zorq");
    const CliRun r = Cli({"live", "--duration", "3", "-o", out});
    ASSERT_EQ(r.status, kCliOk) << r.err;
    EXPECT_NE(r.err.find("its 4 earlier samples are not part of this run"), std::string::npos)
        << r.err;
    const Workspace ws = ReadBack(out);
    ASSERT_EQ(ws[0].GetSampleCount(), 3);
    EXPECT_FLOAT_EQ(ws[0].flow[0], 1.0f); // the new run's first sample
    EXPECT_FALSE(logger().LiveLogging());
}

// Samples that cannot be kept are counted: a reply lost after the logger gave its samples
// away, and a logger away for a moment that lost its power. The file keeps the rest at their
// true times; the run fails with the count.
TEST_F(CliLive, LostSamplesAreCountedAndTheRestKeepTheirTimes) {
    const struct {
        const char* name;
        std::function<void()> fault; // at 2 s, before that second's read
        int kept;
        const char* message;
        std::vector<float> times;
    } cases[] = {
        {"a lost status reply", [] { vlog::Device().ShortNext(vlog::kReqStatus, 1, 0); }, 4,
         "1 samples of the live run never arrived from the logger: the recording keeps their "
         "time as a gap",
         {1, 3, 4, 5}},
        {"away for 50 ms, logging on", [] { vlog::Device().VanishAt(1, 50); }, 5, nullptr,
         {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vlog::Reset();
        CountingLiveSource();
        CliEnvironment env = Env();
        env.waitMs = [&](int64_t ms) {
            vlog::AdvanceTime(ms);
            if (vlog::NowMs() == 2000)
                c.fault();
        };
        const std::string out = Path("gap.zorq");
        std::error_code ignored;
        std::filesystem::remove(out, ignored);
        const CliRun r = RunWith({"live", "--duration", "5", "-o", out}, env);
        if (c.message)
            ExpectOneLineFailure(r, kCliFailure, c.message);
        else
            EXPECT_EQ(r.status, kCliOk) << r.err;
        EXPECT_FALSE(logger().LiveLogging());
        const Workspace ws = ReadBack(out);
        ASSERT_EQ(ws[0].GetSampleCount(), c.kept);
        EXPECT_EQ(ws[0].time, c.times);
    }
}

TEST_F(CliLive, AFullDiskIsFoundBeforeLoggingStarts) {
    // An empty temporary file fits on a full disk; the probe writes real bytes.
    SafeFile::SimulateFullDiskAfter(1000);
    const CliRun r = Cli({"live", "--duration", "5", "-o", Path("live.zorq")});
    SafeFile::SimulateFullDiskAfter(-1);
    ExpectOneLineFailure(r, kCliFailure, "No space left on device");
    EXPECT_FALSE(Exists(Path("live.zorq")));
    EXPECT_TRUE(vlog::Log().empty());
    EXPECT_EQ(std::filesystem::directory_iterator(dir)->path().filename(), "ktxv48.ini");
}

TEST_F(CliLive, ARunWithoutSamplesLeavesAnExistingFileAlone) {
    vlog::Header h = logger().GetHeader();
    h.rateWord = 0; // a sample every 16 s
    logger().SetHeader(h);
    WriteAll(Path("kept.zorq"), "480000\n0\n");
    const CliRun r = Cli({"live", "--duration", "5", "-o", Path("kept.zorq")});
    ExpectOneLineFailure(r, kCliFailure, "No samples were received");
    EXPECT_EQ(ReadAll(Path("kept.zorq")), "480000\n0\n");
    EXPECT_FALSE(logger().LiveLogging());
}

TEST_F(CliLive, SamplesThatCannotBeSavedAreKeptInARecoveryFile) {
    struct Case {
        const char* name;
        std::function<void(const std::string& out)> breakIt; // during the run
        std::string folder;                                  // where the samples end up
    } cases[] = {
        // The target became a folder: a file beside it still takes the samples.
        {"beside the target",
         [](const std::string& out) { std::filesystem::create_directory(out); }, "runs"},
        // The target's folder went away: the data folder takes them.
        {"in the data folder",
         [](const std::string& out) {
             std::filesystem::remove_all(std::filesystem::path(out).parent_path());
         },
         "data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vlog::Reset();
        CountingLiveSource();
        std::filesystem::remove_all(Path("runs"));
        std::filesystem::remove_all(Path("data"));
        std::filesystem::create_directory(Path("runs"));
        const std::string out = Path("runs/live.zorq");
        CliEnvironment env = Env();
        env.dataDir = Path("data");
        env.waitMs = [&](int64_t ms) {
            vlog::AdvanceTime(ms);
            if (vlog::NowMs() == 3000)
                c.breakIt(out);
        };
        const CliRun r = RunWith({"live", "--duration", "5", "-o", out}, env);
        const std::string kept = Path(c.folder + "/live.recovered.zorq");
        ExpectOneLineFailure(r, kCliFailure, "the 5 samples were saved in " + kept);
        ASSERT_TRUE(Exists(kept));
        EXPECT_EQ(ReadBack(kept)[0].GetSampleCount(), 5);
    }
}
