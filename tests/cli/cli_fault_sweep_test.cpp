// A fault at every transfer of a download and of a live run, in every way a transfer can go
// wrong: each run ends with exactly the clean run's result or with a clear failure, the file
// untouched and no erase request sent; the logger is erased only after a complete,
// consistent, confirmed read; a live run neither loses nor doubles a sample across a read
// that is tried again.
#include "CliTestSupport.h"
#include "recordings/WorkspaceFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace clitest;

namespace {

vlog::Logger& logger() {
    return vlog::Device().logger();
}

struct FaultMode {
    const char* name;
    vlog::FaultKind kind;
    int param; // the error of a failure, the bytes that arrive of a short reply
    int count; // transfers in a row from K on; -1: every one from K on
    bool cut;  // replies arrive cut short (the logger has sent them)
};

const FaultMode kModes[] = {
    {"ENODEV from K on", vlog::FaultKind::Fail, vlog::kNoDevice, -1, false},
    {"stall from K on", vlog::FaultKind::Fail, vlog::kStall, -1, false},
    {"timeout from K on", vlog::FaultKind::Fail, vlog::kTimedOut, -1, false},
    {"empty replies from K on", vlog::FaultKind::Short, 0, -1, true},
    {"3-byte replies from K on", vlog::FaultKind::Short, 3, -1, true},
    {"one stall", vlog::FaultKind::Fail, vlog::kStall, 1, false},
    {"one ENODEV", vlog::FaultKind::Fail, vlog::kNoDevice, 1, false},
    {"one empty reply", vlog::FaultKind::Short, 0, 1, true},
    {"two timeouts in a row", vlog::FaultKind::Fail, vlog::kTimedOut, 2, false},
    {"two 3-byte replies in a row", vlog::FaultKind::Short, 3, 2, true},
};

// Replies that arrive whole but wrong: only reading twice tells them from the right ones.
const FaultMode kWrongReplyModes[] = {
    {"one bit flip, low bit", vlog::FaultKind::BitFlip, 0, 1, false},
    {"one bit flip, bit 13", vlog::FaultKind::BitFlip, 13, 1, false},
    {"two bit flips in a row", vlog::FaultKind::BitFlip, 17, 2, false},
    {"one stale reply", vlog::FaultKind::Repeat, 0, 1, false},
    {"two stale replies in a row", vlog::FaultKind::Repeat, 0, 2, false},
    {"stale replies from K on", vlog::FaultKind::Repeat, 0, -1, false},
    {"one reply longer than asked", vlog::FaultKind::Long, 1, 1, false},
    {"replies longer than asked from K on", vlog::FaultKind::Long, 2, -1, false},
    {"one reply 50 ms late", vlog::FaultKind::Delay, 50, 1, false},
    {"one reply past its timeout", vlog::FaultKind::Delay, 1000, 1, false},
};

// Six incidents that fill the memory: 43,600 samples.
std::vector<uint8_t> FullMemory() {
    vlog::ImageBuilder image;
    const int sizes[] = {4000, 9000, 5600, 12000, 3000, 10000};
    uint16_t n = 0;
    for (int i = 0; i < 6; ++i) {
        std::vector<vlog::Sample> samples(static_cast<size_t>(sizes[i]));
        for (vlog::Sample& s : samples) {
            s.flow = static_cast<uint16_t>((n * 37) % 3000);
            s.pressure = static_cast<uint16_t>(300 + (n * 11) % 400);
            ++n;
        }
        image.AddIncident({2024, 4, 10 + i, 9, 30, 0}, samples);
    }
    return image.Build();
}

class FaultSweep : public CliTest {
public:
    using CliTest::Env;
    using CliTest::Path;

protected:
    const std::string kOld = "480000\n0\n"; // what the output held before

    // The download with erase of this memory image, a fault at transfer k (0: none).
    CliRun Download(const std::vector<uint8_t>& image, const FaultMode* mode, int k) {
        vlog::Reset();
        EXPECT_TRUE(logger().SetMemory(image));
        WriteAll(Path("out.zorq"), kOld);
        if (mode)
            vlog::Device().FaultAt(k, mode->kind, mode->count, mode->param);
        return Cli({"download", "--erase", "-o", Path("out.zorq")});
    }

    // Every k of the clean run's transfers (every `stride`-th in the middle of the samples).
    void SweepDownload(const char* name, const std::vector<uint8_t>& image, int stride) {
        const CliRun clean = Download(image, nullptr, 0);
        ASSERT_EQ(clean.status, kCliOk) << clean.err;
        const std::string cleanFile = ReadAll(Path("out.zorq"));
        ASSERT_NE(cleanFile, kOld);
        const int transfers = static_cast<int>(vlog::Device().Transfers());
        std::vector<int> ks;
        for (int k = 1; k <= transfers + 1; ++k)
            if (k <= 8 || k >= transfers - 3 || k % stride == 0)
                ks.push_back(k);
        std::vector<const FaultMode*> modes;
        for (const FaultMode& mode : kModes)
            modes.push_back(&mode);
        for (const FaultMode& mode : kWrongReplyModes)
            modes.push_back(&mode);
        int runs = 0, same = 0, untouched = 0, savedNotErased = 0;
        for (const FaultMode* mode : modes) {
            for (int k : ks) {
                SCOPED_TRACE(testing::Message() << mode->name << ", K = " << k);
                const CliRun r = Download(image, mode, k);
                const std::string file = ReadAll(Path("out.zorq"));
                const bool erased = logger().IncidentCount() == 0;
                const bool eraseSent = !vlog::LogOf(vlog::kReqErase).empty();
                ++runs;
                if (r.status == kCliOk) {
                    ++same;
                    EXPECT_EQ(file, cleanFile);
                    EXPECT_TRUE(erased);
                    continue;
                }
                // A clear failure, the last line of what was said. Either nothing written and
                // no erase request sent, or the clean file saved and the erase request itself
                // failed. Never an erase after anything else.
                EXPECT_FALSE(r.err.empty());
                EXPECT_EQ(r.err.back(), '\n') << r.err;
                EXPECT_FALSE(erased) << r.err;
                EXPECT_EQ(logger().Memory(), image);
                if (file == kOld) {
                    ++untouched;
                    EXPECT_FALSE(eraseSent) << r.err;
                } else {
                    ++savedNotErased;
                    EXPECT_EQ(file, cleanFile) << r.err;
                }
            }
        }
        // The tally, for the log of the run.
        std::printf("[  SWEEP   ] download of %s: %d runs: %d clean, %d failed with the file "
                    "untouched and no erase sent, %d saved the clean file and failed to erase\n",
                    name, runs, same, untouched, savedNotErased);
        EXPECT_EQ(runs, same + untouched + savedNotErased);
    }
};

} // namespace

TEST_F(FaultSweep, DownloadOfTheDefaultScenario) {
    SweepDownload("the default scenario", vlog::DefaultScenarioImage(), 1);
}

TEST_F(FaultSweep, DownloadOfAFullMemory) {
    // Faults in the middle of the 2,000 sample reads of the two passes all meet the same
    // code: every 53rd.
    SweepDownload("a full memory", FullMemory(), 53);
}

// A live run swept with a fault at every transfer: beside another logger, the run takes the
// logger of --serial and never reads nor switches the other one, whatever happens to its own.
void SweepLiveRun(FaultSweep& t, bool besideAnother) {
    // Live sample n has flow n + 1 and is made at (n + 1) s: a recording shows which samples
    // it got, in which order, and whether each stands at its true time. The other logger's
    // flows are 5000 and more.
    struct Got {
        std::vector<int> flows;
        std::vector<float> times;
    };
    const std::string out = t.Path("live.zorq");
    auto run = [&](const std::function<void()>& fault) {
        vlog::Reset();
        logger().SetLiveSource([](uint64_t n, uint32_t) {
            return vlog::Sample{static_cast<uint16_t>(n + 1), 400};
        });
        if (besideAnother) {
            vlog::VirtualDevice& other = vlog::AddLogger(4410);
            other.logger().SetLiveSource([](uint64_t n, uint32_t) {
                return vlog::Sample{static_cast<uint16_t>(5000 + n), 700};
            });
            uint8_t unused = 0; // left logging by someone else
            other.logger().Control(vlog::kVendorOut, vlog::kReqLiveLogging, 1, 0, &unused, 1);
        }
        std::error_code ignored;
        std::filesystem::remove(out, ignored);
        if (fault)
            fault();
        std::vector<std::string> args{"live", "--duration", "6", "-o", out};
        if (besideAnother)
            args.insert(args.end(), {"--serial", "2317"});
        return RunWith(args, t.Env());
    };
    auto read = [&] {
        Got got;
        Workspace ws;
        if (!Exists(out) || !ReadWorkspaceFile(out, ws).Ok() || ws.empty())
            return got;
        got.flows.assign(ws[0].flow.begin(), ws[0].flow.end());
        got.times = ws[0].time;
        return got;
    };
    ASSERT_EQ(run(nullptr).status, kCliOk);
    const Got clean = read();
    ASSERT_EQ(clean.flows, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    const int transfers = static_cast<int>(vlog::Device().Transfers());
    // The transfers to the run's logger up to its live logging switched on.
    int started = 0;
    for (const vlog::Transfer& x : vlog::Log()) {
        started += x.device == "002" ? 1 : 0;
        if (x.device == "002" && x.request == vlog::kReqLiveLogging)
            break;
    }

    // Each run ends with the clean run's samples and exit 0, or with a one-line failure that
    // says why: samples lost (counted, the rest at their true times) or the logger lost.
    int runs = 0, same = 0, countedGap = 0, linkLost = 0, notStarted = 0, notStopped = 0,
        other = 0;
    auto check = [&](const CliRun& r) {
        ++runs;
        const Got got = read();
        for (size_t i = 0; i < got.flows.size(); ++i) {
            EXPECT_GE(got.flows[i], 1);
            EXPECT_LT(got.flows[i], 5000) << "a sample of the other logger";
            EXPECT_TRUE(i == 0 || got.flows[i] > got.flows[i - 1]) << got.flows[i];
            EXPECT_FLOAT_EQ(got.times[i], static_cast<float>(got.flows[i])) << "true time";
        }
        if (besideAnother) {
            // The other logger: read for its serial number, never asked for samples nor
            // switched.
            EXPECT_TRUE(vlog::Device(1).logger().LiveLogging());
            EXPECT_EQ(vlog::Device(1).logger().LiveDelivered(), 0u);
            for (const vlog::Transfer& x : vlog::Log()) {
                if (x.device == "003") {
                    EXPECT_TRUE(x.request != vlog::kReqStatus && x.request != vlog::kReqLiveLogging)
                        << int(x.request);
                }
            }
        }
        if (r.status == kCliOk) {
            // A run that waited for the logger at its end may hold the samples made while it
            // waited as well, each at its true time.
            EXPECT_TRUE(got.flows.size() >= clean.flows.size() &&
                        std::equal(clean.flows.begin(), clean.flows.end(), got.flows.begin()))
                << "exit 0 without the clean run's samples";
            EXPECT_FALSE(logger().LiveLogging());
            ++same;
            return;
        }
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        const size_t lostAt = r.err.find(" samples of the live run never arrived");
        if (lostAt != std::string::npos) {
            const size_t from = r.err.rfind(' ', lostAt - 1) + 1;
            const int missing = std::stoi(r.err.substr(from, lostAt - from));
            EXPECT_EQ(static_cast<size_t>(missing) + got.flows.size(), clean.flows.size())
                << r.err;
            ++countedGap;
        } else if (r.err.find("USB Connection Lost") != std::string::npos) {
            ++linkLost;
        } else if (r.err.find("Nebylo zjišteno") != std::string::npos ||
                   r.err.find("SetLogging selhal:") != std::string::npos ||
                   r.err.find("still logging from before") != std::string::npos ||
                   r.err.find("No logger with the serial number 2317") != std::string::npos) {
            EXPECT_TRUE(got.flows.empty()) << "a run that did not start holds samples";
            EXPECT_FALSE(logger().LiveLogging());
            ++notStarted;
        } else if (r.err.find("SetLogging selhalo") != std::string::npos) {
            EXPECT_EQ(got.flows, clean.flows);
            ++notStopped;
        } else {
            ADD_FAILURE() << r.err;
            ++other;
        }
    };
    for (const FaultMode& mode : kModes) {
        for (int k = 1; k <= transfers + 1; ++k) {
            SCOPED_TRACE(testing::Message() << mode.name << ", K = " << k);
            check(run([&] { vlog::Device().FaultAt(k, mode.kind, mode.count, mode.param); }));
        }
    }
    // The logger vanishes at transfer K and is back after T ms, at its own device number or
    // at another one: a short absence is waited for and costs nothing, a long one ends the
    // run with what came so far.
    for (const int returnAs : {0, 9}) {
        for (const int64_t away : {50, 2500, 60000}) {
            for (int k = 1; k <= transfers + 1; ++k) {
                SCOPED_TRACE(testing::Message() << "away " << away << " ms from K = " << k
                                                << ", back as " << returnAs);
                const CliRun r = run([&] { vlog::Device().VanishAt(k, away, false, returnAs); });
                check(r);
                // Once the run is on, a short absence is waited for; at the start it is a
                // failure that starts nothing.
                if (away == 50 && k > started) {
                    EXPECT_EQ(r.status, kCliOk) << r.err;
                }
            }
        }
    }
    EXPECT_EQ(other, 0);
    std::printf("[  SWEEP   ] live run%s: %d runs: %d the clean run's samples, %d with counted "
                "lost samples, %d with the logger lost, %d not started, %d not switched off, "
                "%d other\n",
                besideAnother ? " beside another logger" : "", runs, same, countedGap, linkLost,
                notStarted, notStopped, other);
}

TEST_F(FaultSweep, LiveRun) {
    SweepLiveRun(*this, false);
}

TEST_F(FaultSweep, LiveRunBesideAnotherLogger) {
    SweepLiveRun(*this, true);
}
