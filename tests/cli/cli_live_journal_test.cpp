// The live run's journal on the command line: a run killed at any point leaves every sample
// the logger had handed out for live --recover; a journal in the way of a new run, journals
// waiting in the data folder, a disk that fills in the middle of a run, and journals that
// are damaged or not journals at all.
#include "CliTestSupport.h"
#include "device/Codec.h"
#include "files/SafeFile.h"
#include "live/LiveJournal.h"
#include "recordings/WorkspaceFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace clitest;

namespace {

namespace fs = std::filesystem;

Workspace ReadBack(const std::string& path) {
    Workspace ws;
    EXPECT_TRUE(ReadWorkspaceFile(path, ws).Ok()) << path;
    return ws;
}

// A journal as a run killed after `samples` samples (flow n + 1) leaves it.
void LeaveJournal(const std::string& path, int samples, const std::string& target = "") {
    LiveJournal j([] { return int64_t{0}; });
    ASSERT_TRUE(j.Create(path)) << j.Error();
    JournalHeader h;
    h.startUtcMs = 1709211909000;
    h.startText = "29/02/2024 13:05:09";
    h.title = wxString::FromUTF8("Žive 1");
    h.interval = 1000;
    h.pressureGain = 4;
    h.serial = 2317;
    h.target = target;
    ASSERT_TRUE(j.Begin(h));
    for (int n = 0; n < samples; ++n)
        j.Sample({static_cast<uint16_t>(n + 1), 400});
    j.Tick();
    j.Keep().reset();
}

class CliLiveJournal : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        vlog::Device().logger().SetLiveSource([](uint64_t n, uint32_t) {
            return vlog::Sample{static_cast<uint16_t>(n + 1), 400};
        });
        fs::create_directories(Journals());
    }
    void TearDown() override {
        LiveJournal::SimulateFullDiskAfter(-1);
        SafeFile::SimulateFullDiskAfter(-1);
        CliTest::TearDown();
    }
    CliEnvironment Env() const {
        CliEnvironment env = CliTest::Env();
        env.dataDir = Path("data");
        return env;
    }
    CliRun Cli(const std::vector<std::string>& args) const { return RunWith(args, Env()); }
    std::string Journals() const { return Path("data/journals"); }
};

// ---- a run killed at every point

// The child: the commands in a process of their own (tests/cli/child/LiveRunChild.cpp).
struct Child {
    pid_t pid = -1;
    int report = -1; // what it tells: "w <samples handed out>\n" at each wait, "r" at a pause
    int go = -1;     // one byte lets it go on
};

Child StartChild(const std::string& dir, const std::vector<std::string>& args) {
    int report[2], go[2];
    if (::pipe(report) != 0 || ::pipe(go) != 0)
        return {};
    Child c;
    c.pid = ::fork();
    if (c.pid == 0) {
        const int out = ::open((dir + "/child.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open((dir + "/child.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(go[0], 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::dup2(report[1], 3);
        std::vector<std::string> all = {LIVE_RUN_CHILD, dir};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(report[1]);
    ::close(go[0]);
    c.report = report[0];
    c.go = go[1];
    return c;
}

// The child's next word: 'w' with the samples handed out so far, 'r' at the pause, or 0
// when it ended.
char NextEvent(const Child& c, long long& handedOut) {
    std::string line;
    for (;;) {
        char ch = 0;
        const ssize_t n = ::read(c.report, &ch, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        if (line.empty() && ch == 'r')
            return 'r';
        if (ch != '\n') {
            line += ch;
            continue;
        }
        handedOut = std::stoll(line.substr(2));
        return 'w';
    }
}

// How the child ended: its exit status, or 128 + the signal.
int EndOf(Child& c, bool kill) {
    if (kill)
        ::kill(c.pid, SIGKILL);
    ::close(c.go);
    ::close(c.report);
    int status = 0;
    while (::waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

// A run of 8 s, killed at each of its waits between ticks and at each of its transfers to the
// logger (the start, the reads, the stop), or left to end. After a kill, live --recover
// writes exactly the samples the logger had handed out, each at its true time; a run killed
// before its first sample leaves nothing to recover; a run that ends leaves no journal.
TEST_F(CliLiveJournal, EverySampleHandedOutBeforeAKillIsRecovered) {
    // The same run in this process: what the logger had handed out before each of its
    // transfers.
    ASSERT_EQ(Cli({"live", "--duration", "8", "-o", Path("clean.zorq")}).status, kCliOk);
    ASSERT_EQ(vlog::Log().size(), vlog::Device().Transfers());
    std::vector<long long> before = {0}; // before[k - 1]: handed out before transfer k
    for (const vlog::Transfer& t : vlog::Log()) {
        long long n = before.back();
        if (t.request == vlog::kReqStatus && t.result > 0)
            n += DecodeStatusBlock(t.data.data(), t.data.size()).sampleCount;
        before.push_back(n);
    }
    ASSERT_EQ(before.back(), 8);

    const std::string out = Path("live.zorq");
    const std::string journal = JournalPathBeside(out);
    int kills = 0, recovered = 0, nothingToRecover = 0, ended = 0;
    long long samplesRecovered = 0;

    // What one kill leaves: recovered as the samples handed out, or nothing at all.
    auto check = [&](long long handedOut) {
        const CliRun r = Cli({"live", "--recover", "-o", out});
        if (handedOut == 0) {
            ExpectOneLineFailure(r, kCliFailure, "no live journal is waiting to be recovered");
            EXPECT_FALSE(Exists(out));
            ++nothingToRecover;
        } else {
            ASSERT_EQ(r.status, kCliOk) << r.err;
            const Workspace ws = ReadBack(out);
            ASSERT_EQ(ws.size(), 1u);
            std::vector<float> flows, times;
            for (long long n = 1; n <= handedOut; ++n) {
                flows.push_back(static_cast<float>(n));
                times.push_back(static_cast<float>(n));
            }
            EXPECT_EQ(ws[0].flow, flows);
            EXPECT_EQ(ws[0].time, times);
            EXPECT_EQ(ws[0].serial, 2317);
            ++recovered;
            samplesRecovered += handedOut;
        }
        EXPECT_FALSE(Exists(journal));
        std::error_code ec;
        fs::remove(out, ec);
    };

    for (const char* mode : {"waits", "transfer"}) {
        for (int k = 1;; ++k) {
            SCOPED_TRACE(testing::Message() << mode << " " << k);
            const bool waits = std::string(mode) == "waits";
            std::vector<std::string> args = {mode};
            if (!waits)
                args.push_back(std::to_string(k));
            for (const std::string& a : {std::string("live"), std::string("--duration"),
                                         std::string("8"), std::string("-o"), out})
                args.push_back(a);
            Child child = StartChild(dir, args);
            ASSERT_GT(child.pid, 0);
            long long handedOut = 0;
            int waitsSeen = 0;
            bool killed = false;
            for (char event; !killed && (event = NextEvent(child, handedOut)) != 0;) {
                if (event == 'r' || (event == 'w' && waits && ++waitsSeen == k))
                    killed = true;
                else if (waits && ::write(child.go, "g", 1) != 1)
                    break;
            }
            const int status = EndOf(child, killed);
            if (!killed) {
                // Past its last wait or transfer: the run ended as usual.
                EXPECT_EQ(status, 0) << ReadAll(Path("child.err"));
                EXPECT_EQ(ReadBack(out).at(0).GetSampleCount(), 8);
                EXPECT_FALSE(Exists(journal));
                std::error_code ec;
                fs::remove(out, ec);
                ++ended;
                break;
            }
            ASSERT_EQ(status, 128 + SIGKILL);
            ++kills;
            // Paused before transfer k answered: what the transfers before it handed out.
            if (!waits) {
                ASSERT_LT(static_cast<size_t>(k), before.size());
                handedOut = before[static_cast<size_t>(k) - 1];
            }
            check(handedOut);
        }
    }
    EXPECT_EQ(ended, 2);
    EXPECT_GT(recovered, 10);
    std::printf("live kill test: %d kills (%d recovered, %lld samples in all; %d before the first "
                "sample), %d runs left to end\n",
                kills, recovered, samplesRecovered, nothingToRecover, ended);
}

// ---- in the process

TEST_F(CliLiveJournal, AJournalBesideTheOutputIsRecoveredBeforeANewRunStarts) {
    const std::string out = Path("pump.zorq");
    LeaveJournal(JournalPathBeside(out), 5, out);

    const CliRun refused = Cli({"live", "-d", "3", "-o", out});
    ExpectOneLineFailure(refused, kCliFailure,
                         "pump.zorq.journal holds a live run into " + out +
                             " that did not end (started 29/02/2024 13:05:09, 5 samples): recover "
                             "it first with 'pulvane-cli live --recover -o " +
                             out + "'");
    EXPECT_TRUE(vlog::Log().empty());

    const CliRun r = Cli({"live", "--recover", "-o", out});
    ASSERT_EQ(r.status, kCliOk) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Wrote " + out + ": recording \"Žive 1\", 5 samples, L/min, recovered from " +
                         JournalPathBeside(out) + " (started 29/02/2024 13:05:09)\n");
    EXPECT_FALSE(Exists(JournalPathBeside(out)));
    const Workspace ws = ReadBack(out);
    ASSERT_EQ(ws[0].GetSampleCount(), 5);
    EXPECT_EQ(ws[0].flow.back(), 5.0f);

    // Nothing more to recover; the next run goes as usual and leaves no journal.
    ExpectOneLineFailure(Cli({"live", "--recover", "-o", out}), kCliFailure,
                         "no live journal is waiting to be recovered");
    const CliRun next = Cli({"live", "-d", "3", "-o", out});
    ASSERT_EQ(next.status, kCliOk) << next.err;
    EXPECT_EQ(next.err, "");
    EXPECT_FALSE(Exists(JournalPathBeside(out)));
    // A journal of a run that never got to its first sample is no obstacle.
    LeaveJournal(JournalPathBeside(out), 0);
    EXPECT_EQ(Cli({"live", "-d", "2", "-o", out}).status, kCliOk);
}

TEST_F(CliLiveJournal, JournalsWaitingInTheDataFolderAreListedNotedAndRecoveredIntoNewFiles) {
    LeaveJournal(Journals() + "/live-1.journal", 4);
    WriteAll(Journals() + "/live-2.journal", "PULVANE LIVE JOURNAL 7\n");
    LiveJournal running([] { return int64_t{0}; });
    ASSERT_TRUE(running.Create(Journals() + "/live-3.journal"));

    const CliRun list = Cli({"live", "--recover"});
    ASSERT_EQ(list.status, kCliOk) << list.err;
    EXPECT_EQ(list.out, Journals() +
                            "/live-2.journal is a live journal of a newer version of the program "
                            "(version 7): it was left as it is\n" +
                            Journals() +
                            "/live-1.journal: started 29/02/2024 13:05:09, 4 samples\n"
                            "Recover the oldest as a workspace with: pulvane-cli live --recover -o "
                            "FILE.zorq\n");

    // Every run says so, in one line.
    const CliRun run = Cli({"live", "-d", "2", "-o", Path("run.zorq")});
    ASSERT_EQ(run.status, kCliOk) << run.err;
    EXPECT_EQ(run.err, "pulvane-cli: note: 1 live run that did not end left its journal in " +
                           Journals() + " (see 'pulvane-cli live --recover')\n");

    // Never over a file that is there; into a new one, and then it is gone.
    ExpectOneLineFailure(Cli({"live", "--recover", "-o", Path("run.zorq")}), kCliFailure,
                         Path("run.zorq") + " exists: recover the journal " + Journals() +
                             "/live-1.journal into a new file");
    const CliRun r = Cli({"live", "--recover", "-o", Path("new.zorq")});
    ASSERT_EQ(r.status, kCliOk) << r.err;
    EXPECT_EQ(ReadBack(Path("new.zorq"))[0].GetSampleCount(), 4);
    EXPECT_FALSE(Exists(Journals() + "/live-1.journal"));
    EXPECT_TRUE(Exists(Journals() + "/live-2.journal"));
    EXPECT_TRUE(Exists(Journals() + "/live-3.journal"));
    EXPECT_EQ(Cli({"live", "--recover"}).out,
              Journals() +
                  "/live-2.journal is a live journal of a newer version of the program (version "
                  "7): it was left as it is\nRecover the oldest as a workspace with: pulvane-cli "
                  "live --recover -o FILE.zorq\n");
    running.Remove();
}

// The disk fills in the middle of a run: the run stops with every sample in its journal and
// says where; the output and the recovery file do not fit either, the journal stays and is
// recovered once there is room.
TEST_F(CliLiveJournal, AFullDiskStopsTheRunWithEverySampleInTheJournal) {
    vlog::Header h = vlog::Device().logger().GetHeader();
    h.rateWord = 65535 - 40; // a hundred samples a second
    vlog::Device().logger().SetHeader(h);
    const std::string out = Path("full.zorq");
    const std::string journal = JournalPathBeside(out);
    LiveJournal::SimulateFullDiskAfter(100 * 1000);
    SafeFile::SimulateFullDiskAfter(70 * 1000); // the start's probe fits, the recording does not
    const CliRun r = Cli({"live", "-d", "3600", "-o", out});
    const long long handedOut = static_cast<long long>(vlog::Device().logger().LiveDelivered());
    ExpectOneLineFailure(r, kCliFailure,
                         "Cannot write File " + out + ": No space left on device: the " +
                             std::to_string(handedOut) + " samples are kept in the journal " +
                             journal + " (recover them with 'pulvane-cli live --recover -o " + out +
                             "')");
    EXPECT_LT(vlog::NowMs(), 3600 * 1000);
    EXPECT_FALSE(vlog::Device().logger().LiveLogging());
    EXPECT_GT(handedOut, 5000);

    LiveJournal::SimulateFullDiskAfter(-1);
    SafeFile::SimulateFullDiskAfter(-1);
    const CliRun later = Cli({"live", "--recover", "-o", out});
    ASSERT_EQ(later.status, kCliOk) << later.err;
    EXPECT_EQ(ReadBack(out)[0].GetSampleCount(), handedOut);
    EXPECT_FALSE(Exists(journal));

    // When the output still fits, the run ends saved, and says why it ended.
    LiveJournal::SimulateFullDiskAfter(100 * 1000);
    vlog::Reset();
    vlog::Device().logger().SetHeader(h);
    const CliRun saved = Cli({"live", "-d", "3600", "-o", Path("saved.zorq")});
    ExpectOneLineFailure(saved, kCliFailure,
                         "the journal " + JournalPathBeside(Path("saved.zorq")) +
                             " could not be written (No space left on device): the live run was "
                             "stopped after");
    EXPECT_NE(saved.out.find("Wrote " + Path("saved.zorq")), std::string::npos);
    EXPECT_FALSE(Exists(JournalPathBeside(Path("saved.zorq"))));
}

// A journal that is not one, of a newer program, or damaged: refused and left as it is, or
// recovered as far as it is whole and set aside.
TEST_F(CliLiveJournal, BadJournalsAreRefusedOrRecoveredAsFarAsTheyAreWhole) {
    const std::string out = Path("bad.zorq");
    const std::string journal = JournalPathBeside(out);
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } refused[] = {
        {"not a journal", "480000\n0\n",
         "bad.zorq.journal is not a live journal: it was left as it is"},
        {"a newer version", "PULVANE LIVE JOURNAL 2\nwhatever",
         "bad.zorq.journal is a live journal of a newer version of the program (version 2): it "
         "was left as it is"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        WriteAll(journal, c.bytes);
        ExpectOneLineFailure(Cli({"live", "--recover", "-o", out}), kCliFailure, c.says);
        ExpectOneLineFailure(Cli({"live", "-d", "2", "-o", out}), kCliFailure,
                             std::string(c.says) + "; move it away before a live run into " + out);
        EXPECT_EQ(ReadAll(journal), c.bytes);
        EXPECT_FALSE(Exists(out));
    }

    // Damaged in its second sample block: the first block's samples are recovered.
    fs::remove(journal);
    {
        LiveJournal j([] { return int64_t{0}; });
        ASSERT_TRUE(j.Create(journal));
        JournalHeader h;
        h.startText = "29/02/2024 13:05:09";
        ASSERT_TRUE(j.Begin(h));
        for (int tick = 0; tick < 3; ++tick) {
            for (int i = 0; i < 4; ++i)
                j.Sample({static_cast<uint16_t>(tick * 4 + i + 1), 400});
            j.Tick();
        }
        j.Keep().reset();
    }
    std::string bytes = ReadAll(journal);
    const size_t second = bytes.rfind(std::string("\x10\x00\x00\x00S", 5));
    ASSERT_NE(second, std::string::npos);
    const size_t middle = bytes.rfind(std::string("\x10\x00\x00\x00S", 5), second - 1);
    ASSERT_NE(middle, std::string::npos);
    bytes[middle + 7] ^= 0x01;
    WriteAll(journal, bytes);
    const CliRun r = Cli({"live", "--recover", "-o", out});
    ASSERT_EQ(r.status, kCliOk) << r.err;
    EXPECT_EQ(r.err, "pulvane-cli: " + journal +
                         " is damaged after its first 4 samples: the rest could not be read: it "
                         "was kept as " +
                         journal + ".damaged\n");
    EXPECT_EQ(ReadBack(out)[0].GetSampleCount(), 4);
    EXPECT_FALSE(Exists(journal));
    EXPECT_EQ(ReadAll(journal + ".damaged"), bytes);
}
