// The live journal: a run's samples and gaps written as they come and read back into the same
// recording; a journal cut off or damaged anywhere read as far as it is whole, or refused; the
// pushes to the disk on the run's own clock; a disk that fills in the middle of a run; and the
// journals a new start finds, never one a running program holds.
#include "TestFiles.h"
#include "device/ArdoUSB.h"
#include "live/LiveJournal.h"
#include "settings/AppSettings.h"

#include <VirtualLogger.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kMagic = "PULVANE LIVE JOURNAL 1\n";
// The most samples a tick reads: every read of it a full status block.
constexpr int kMostPerTick = kLiveReadsPerTick * kMaxStatusSamples;

vlog::Sample Numbered(uint64_t n, uint32_t) {
    return {static_cast<uint16_t>((n * 7 + 3) % 16384),
            static_cast<uint16_t>((n * 13 + 200) % 1024)};
}

JournalHeader Header() {
    JournalHeader h;
    h.startUtcMs = 1551359109000;
    h.startText = "28/02/2019 13:05:09";
    h.title = wxString::FromUTF8("Žive 1");
    h.interval = 500;
    h.metric = 1;
    h.flowUnit = 0;
    h.pressureOffset = 102;
    h.pressureGain = 4;
    h.pressureGainHundredths = 9;
    h.pressureUnit = 98;
    h.serial = 2317;
    h.target = "/somewhere/live.zorq";
    return h;
}

// The bytes up to the end of the last block: the reserved zeros after it left out.
std::string Blocks(const std::string& file) {
    size_t end = file.size();
    while (end > 0 && file[end - 1] == 0)
        --end;
    return file.substr(0, end);
}

// Where each block starts, walking the lengths from after the magic line.
std::vector<size_t> BlockStarts(const std::string& blocks) {
    std::vector<size_t> starts;
    for (size_t at = kMagic.size(); at + 4 <= blocks.size();) {
        starts.push_back(at);
        uint32_t length = 0;
        std::memcpy(&length, blocks.data() + at, 4); // little-endian, as the test machines are
        at += 9 + length;
    }
    return starts;
}

class LiveJournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = MakeTempDir("pulvane-journal");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        LiveJournal::SimulateFullDiskAfter(-1);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }

    // A journal of `ticks` ticks of `perTick` numbered samples each, a gap of 3 samples after
    // the second tick, closed as a killed run leaves it.
    std::string WriteSmall(int ticks = 6, int perTick = 3) {
        const std::string path = Path("small.journal");
        LiveJournal j([this] { return nowMs; });
        EXPECT_TRUE(j.Create(path)) << j.Error();
        EXPECT_TRUE(j.Begin(Header()));
        uint64_t n = 0;
        for (int t = 0; t < ticks; ++t) {
            for (int i = 0; i < perTick; ++i, ++n)
                j.Sample({Numbered(n, 0).flow, Numbered(n, 0).pressure});
            if (t == 1)
                j.Gap(3);
            nowMs += 1000;
            j.Tick();
        }
        j.Keep().reset();
        return ReadAll(path);
    }

    int64_t nowMs = 0;
    std::string dir;
};

} // namespace

// A run against the virtual logger, ten samples a second with a reply lost on the way: the
// journal read back rebuilds its recording sample for sample, the gap in its place.
TEST_F(LiveJournalTest, ARunReadBackIsTheRunsRecording) {
    vlog::Reset();
    vlog::Device().logger().SetLiveSource(Numbered);
    vlog::Header h = vlog::Device().logger().GetHeader();
    h.rateWord = static_cast<uint16_t>(-409); // a sample every 100 ms
    vlog::Device().logger().SetHeader(h);
    ArdoUSB usb;
    AppSettings settings;
    const std::string path = Path("run.journal");
    LiveJournal journal(vlog::NowMs);
    ASSERT_TRUE(journal.Create(path)) << journal.Error();
    LiveStartResult start = StartLiveRun(
        usb, settings, 0, [] { return wxDateTime(static_cast<time_t>(1551359109)); }, vlog::NowMs);
    ASSERT_EQ(start.status, LiveStartStatus::Started);
    Storage& recording = *start.recording;
    ASSERT_TRUE(journal.Begin(
        JournalHeaderOf(recording, wxDateTime(static_cast<time_t>(1551359109)), "out.zorq")));
    start.run->SetSink(&journal);
    for (int tick = 0; tick < 8; ++tick) {
        vlog::AdvanceTime(1000);
        if (tick == 3)
            vlog::Device().ShortNext(vlog::kReqStatus, 1, 0);
        start.run->Tick(usb, recording);
        journal.Tick();
    }
    ASSERT_TRUE(start.run->Stop(usb, recording).loggingOff);
    ASSERT_TRUE(journal.Sync());
    ASSERT_EQ(start.run->Missing(), 10);

    // While the run holds it, no one else reads or takes it.
    EXPECT_EQ(LookAtJournal(path, true).state, JournalState::Busy);
    EXPECT_TRUE(FindWaitingJournals(dir).empty());
    EXPECT_EQ(journal.Samples(), recording.GetSampleCount());

    const JournalContents back = ReadJournal(ReadAll(path), true);
    ASSERT_EQ(back.state, JournalState::Whole);
    EXPECT_EQ(back.samples, recording.GetSampleCount());
    EXPECT_EQ(back.gapSamples, 10);
    EXPECT_EQ(back.header.startUtcMs, 1551359109000);
    EXPECT_EQ(back.header.target, "out.zorq");
    ASSERT_TRUE(back.recording);
    const Storage& r = *back.recording;
    EXPECT_EQ(r.GetTitle(), recording.GetTitle());
    EXPECT_EQ(r.GetStartText(), recording.GetStartText());
    EXPECT_EQ(r.GetInterval(), 100);
    EXPECT_EQ(r.GetSerial(), 2317);
    EXPECT_EQ(r.flowUnit, recording.flowUnit);
    EXPECT_EQ(r.pressureUnit, recording.pressureUnit);
    EXPECT_EQ(r.sampleCount, recording.sampleCount);
    EXPECT_EQ(r.time, recording.time);
    EXPECT_EQ(r.flow, recording.flow);
    EXPECT_EQ(r.pressure, recording.pressure);
    EXPECT_EQ(r.volume, recording.volume);

    // A normal end: the recording was kept elsewhere, the journal goes.
    EXPECT_TRUE(journal.Remove());
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(LiveJournalTest, DamageKeepsEverythingBeforeItOrIsRefused) {
    const std::string file = WriteSmall();
    const std::string blocks = Blocks(file);
    const std::vector<size_t> starts = BlockStarts(blocks);
    // Header, two sample blocks, the gap, four sample blocks.
    ASSERT_EQ(starts.size(), 8u);
    ASSERT_EQ(ReadJournal(file, false).state, JournalState::Whole);
    ASSERT_EQ(ReadJournal(file, false).samples, 18);
    ASSERT_EQ(ReadJournal(blocks, false).state, JournalState::Whole);

    // Cut at every byte of the last block, with the reserved zeros after it or without.
    for (size_t cut = starts.back() + 1; cut < blocks.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::string zeroed = file;
        std::fill(zeroed.begin() + static_cast<long>(cut), zeroed.begin() + blocks.size(), '\0');
        for (const std::string& bytes : {blocks.substr(0, cut), zeroed}) {
            const JournalContents c = ReadJournal(bytes, true);
            EXPECT_EQ(c.state, JournalState::TornEnd);
            EXPECT_EQ(c.samples, 15);
            EXPECT_EQ(c.wholeBytes, static_cast<int64_t>(starts.back()));
            ASSERT_TRUE(c.recording);
            EXPECT_EQ(c.recording->GetSampleCount(), 15);
        }
    }
    // Cut exactly between blocks: whole, one block shorter.
    EXPECT_EQ(ReadJournal(blocks.substr(0, starts.back()), false).state, JournalState::Whole);

    struct Case {
        const char* name;
        std::string bytes;
        JournalState state;
        int64_t samples;
    };
    auto flipped = [&](size_t at) {
        std::string b = file;
        b[at] = static_cast<char>(b[at] ^ 0x10);
        return b;
    };
    auto withMagic = [&](const std::string& magic) { return magic + file.substr(kMagic.size()); };
    const Case cases[] = {
        {"a byte flipped in the third sample block", flipped(starts[4] + 12), JournalState::Damaged,
         6},
        {"a byte flipped in the gap", flipped(starts[3] + 6), JournalState::Damaged, 6},
        {"a byte flipped in the first sample block", flipped(starts[1] + 9), JournalState::Damaged,
         0},
        {"a byte flipped in the header", flipped(starts[0] + 20), JournalState::Damaged, 0},
        {"wrong magic", withMagic("PULVANE LIVE JOURNEY 1\n"), JournalState::NotAJournal, 0},
        {"a workspace file", "480000\n0\n", JournalState::NotAJournal, 0},
        {"no version", withMagic("PULVANE LIVE JOURNAL \n"), JournalState::NotAJournal, 0},
        {"a newer version", withMagic("PULVANE LIVE JOURNAL 2\n"), JournalState::NewerVersion, 0},
        {"an empty file", "", JournalState::Empty, 0},
        {"cut in the magic line", kMagic.substr(0, 12), JournalState::Empty, 0},
        {"only the magic line and the room",
         file.substr(0, kMagic.size()) + std::string(1000, '\0'), JournalState::Empty, 0},
        {"the header only", blocks.substr(0, starts[1]), JournalState::Empty, 0},
        {"the header cut off", blocks.substr(0, starts[0] + 7), JournalState::Empty, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JournalContents read = ReadJournal(c.bytes, true);
        EXPECT_EQ(read.state, c.state);
        EXPECT_EQ(read.samples, c.samples);
        EXPECT_EQ(read.Recoverable(), c.samples > 0);
        EXPECT_EQ(read.recording.has_value(), c.samples > 0);
        EXPECT_FALSE(JournalProblemText("j", read).empty());
    }
    // Of a damaged journal the whole part keeps its gap and the samples' true times: the
    // ninth sample comes after three lost ones.
    const JournalContents damaged = ReadJournal(flipped(starts[5] + 12), true);
    EXPECT_EQ(damaged.state, JournalState::Damaged);
    ASSERT_TRUE(damaged.recording);
    EXPECT_EQ(damaged.gapSamples, 3);
    EXPECT_EQ(damaged.recording->GetSampleCount(), 9);
    EXPECT_EQ(damaged.recording->time.back(), 12 * 0.5f);
}

// Pushed to the disk once 2 s passed since the last push, at every gap, and not while no
// samples come; a run that ticks every 16 s pushes at every tick.
TEST_F(LiveJournalTest, PushesToTheDiskFollowTheRunsClock) {
    struct Case {
        const char* name;
        int64_t tickMs;
        std::vector<int> gapAtTicks;
        std::vector<int> emptyTicks;
        std::vector<int> pushedAtTicks;
    } cases[] = {
        {"a tick a second", 1000, {}, {}, {2, 4, 6, 8, 10}},
        {"a gap at the third tick", 1000, {3}, {}, {2, 3, 5, 7, 9}},
        {"ticks without samples", 1000, {}, {3, 4, 5, 6}, {2, 7, 9}},
        {"a tick every 16 s", 16000, {}, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t now = 0;
        LiveJournal j([&] { return now; });
        ASSERT_TRUE(j.Create(Path("cadence.journal")));
        ASSERT_TRUE(j.Begin(Header()));
        ASSERT_EQ(j.Syncs(), 1);
        std::vector<int> pushed;
        for (int tick = 1; tick <= 10; ++tick) {
            now += c.tickMs;
            const bool empty = std::count(c.emptyTicks.begin(), c.emptyTicks.end(), tick) > 0;
            if (!empty)
                j.Sample({static_cast<uint16_t>(tick), 300});
            if (std::count(c.gapAtTicks.begin(), c.gapAtTicks.end(), tick) > 0)
                j.Gap(2);
            const int before = j.Syncs();
            j.Tick();
            if (j.Syncs() > before)
                pushed.push_back(tick);
        }
        EXPECT_EQ(pushed, c.pushedAtTicks);
        // Written at every tick all the same: a killed program leaves them in the file.
        EXPECT_EQ(ReadJournal(ReadAll(Path("cadence.journal")), false).samples,
                  static_cast<int64_t>(10 - c.emptyTicks.size()));
        ASSERT_TRUE(j.Remove());
    }
}

// The disk fills in the middle of a run: the run is told to stop while the room reserved
// still takes that tick's samples and the stop's, and the journal then holds every one.
TEST_F(LiveJournalTest, AFullDiskStopsTheRunWithEverySampleInTheJournal) {
    const std::string path = Path("full.journal");
    LiveJournal::SimulateFullDiskAfter(100 * 1000);
    LiveJournal j([this] { return nowMs; });
    ASSERT_TRUE(j.Create(path)) << j.Error();
    ASSERT_TRUE(j.Begin(Header()));
    int64_t handed = 0;
    int ticks = 0;
    while (!j.StopNeeded() && ticks < 1000) {
        for (int i = 0; i < kMostPerTick; ++i, ++handed)
            j.Sample({static_cast<uint16_t>(handed % 16384), 300});
        nowMs += 1000;
        j.Tick();
        ++ticks;
    }
    ASSERT_TRUE(j.StopNeeded());
    EXPECT_TRUE(j.DiskFull());
    EXPECT_EQ(j.Error(), std::strerror(ENOSPC));
    EXPECT_EQ(ticks, 2);
    // The stop empties the logger: a few more samples.
    for (int i = 0; i < 20; ++i, ++handed)
        j.Sample({static_cast<uint16_t>(handed % 16384), 300});
    EXPECT_TRUE(j.Sync());
    EXPECT_EQ(j.Samples(), handed);
    EXPECT_LE(static_cast<int64_t>(fs::file_size(path)), 100 * 1000);
    j.Keep().reset();
    const JournalContents back = ReadJournal(ReadAll(path), true);
    EXPECT_EQ(back.state, JournalState::Whole);
    EXPECT_EQ(back.samples, handed);

    // More than the room holds: what no longer fits is not written, what is written stays
    // whole and says how much it holds.
    LiveJournal more([this] { return nowMs; });
    ASSERT_TRUE(more.Create(Path("more.journal")));
    ASSERT_TRUE(more.Begin(Header()));
    for (int tick = 0; tick < 20; ++tick) {
        for (int i = 0; i < kMostPerTick; ++i)
            more.Sample({1, 300});
        more.Tick();
    }
    EXPECT_TRUE(more.StopNeeded());
    EXPECT_FALSE(more.Sync());
    const int64_t kept = more.Samples();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 20 * kMostPerTick);
    more.Keep().reset();
    EXPECT_EQ(ReadJournal(ReadAll(Path("more.journal")), false).samples, kept);

    // A disk without room for the journal at all: nothing starts, nothing is left.
    LiveJournal::SimulateFullDiskAfter(1000);
    LiveJournal none([this] { return nowMs; });
    EXPECT_FALSE(none.Create(Path("none.journal")));
    EXPECT_EQ(none.Error(), std::strerror(ENOSPC));
    EXPECT_FALSE(fs::exists(Path("none.journal")));
}

TEST_F(LiveJournalTest, AStartFindsTheJournalsOfRunsThatDidNotEnd) {
    const std::string folder = Path("journals");
    ASSERT_TRUE(MakeFolders(folder));
    auto journal = [&](const std::string& name, int64_t startMs, int samples) {
        LiveJournal j([] { return int64_t{0}; });
        EXPECT_TRUE(j.Create(folder + "/" + name));
        JournalHeader h = Header();
        h.startUtcMs = startMs;
        EXPECT_TRUE(j.Begin(h));
        for (int i = 0; i < samples; ++i)
            j.Sample({static_cast<uint16_t>(i), 300});
        j.Tick();
        return j.Keep();
    };
    journal("b.journal", 2000, 5).reset();
    journal("a.journal", 3000, 7).reset();
    journal("empty.journal", 1000, 0).reset();
    WriteAll(folder + "/notes.journal", "not one of ours");
    WriteAll(folder + "/other.txt", "PULVANE LIVE JOURNAL 1\n");
    std::unique_ptr<HeldJournal> running = journal("running.journal", 500, 3);
    LiveJournal starting([] { return int64_t{0}; });
    ASSERT_TRUE(starting.Create(folder + "/starting.journal"));

    const std::vector<WaitingJournal> found = FindWaitingJournals(folder);
    std::vector<std::string> names;
    for (const WaitingJournal& w : found)
        names.push_back(fs::path(w.path).filename().string());
    // The refused one first (it has no start), then by start; the running ones never.
    EXPECT_EQ(names, (std::vector<std::string>{"notes.journal", "b.journal", "a.journal"}));
    EXPECT_EQ(found[0].contents.state, JournalState::NotAJournal);
    EXPECT_EQ(found[1].contents.samples, 5);
    EXPECT_EQ(JournalSummaryText(found[1].contents), "started 28/02/2019 13:05:09, 5 samples");
    EXPECT_FALSE(fs::exists(folder + "/empty.journal")); // read, found empty, removed
    EXPECT_TRUE(fs::exists(folder + "/notes.journal"));  // never removed unread

    // Taken for recovery: no one else gets it until it goes.
    std::unique_ptr<HeldJournal> held;
    const JournalContents b = TakeJournal(folder + "/b.journal", held);
    ASSERT_TRUE(held);
    ASSERT_TRUE(b.recording);
    EXPECT_EQ(b.recording->GetSampleCount(), 5);
    EXPECT_EQ(LookAtJournal(folder + "/b.journal", true).state, JournalState::Busy);
    std::unique_ptr<HeldJournal> second;
    EXPECT_EQ(TakeJournal(folder + "/b.journal", second).state, JournalState::Busy);
    EXPECT_FALSE(second);
    EXPECT_TRUE(held->Remove());
    EXPECT_FALSE(fs::exists(folder + "/b.journal"));

    // A damaged one is set aside with the bytes that could not be read.
    std::string bytes = ReadAll(folder + "/a.journal");
    const std::vector<size_t> starts = BlockStarts(Blocks(bytes));
    ASSERT_EQ(starts.size(), 2u);
    bytes[starts[1] + 5] ^= 1;
    WriteAll(folder + "/a.journal", bytes + "more");
    const JournalContents a = TakeJournal(folder + "/a.journal", held);
    EXPECT_EQ(a.state, JournalState::Damaged);
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->Remove());
    EXPECT_FALSE(fs::exists(folder + "/a.journal"));
    EXPECT_EQ(ReadAll(folder + "/a.journal.damaged"), bytes + "more");
    EXPECT_EQ(LookAtJournal(folder + "/gone.journal", true).state, JournalState::Missing);
    EXPECT_TRUE(starting.Remove());
}

// Beside an output whose name has the most bytes a name may have, the journal's name still fits,
// cut at the start of a character.
TEST(LiveJournalName, BesideTheOutputFitsANameOfAnyLength) {
    EXPECT_EQ(JournalPathBeside("/runs/pump.zorq"), "/runs/pump.zorq.journal");
    const std::string czech = "čerpadlo"; // "č" takes two bytes
    std::string longName;
    while (longName.size() < 250)
        longName += czech;
    longName = longName.substr(0, 250) + ".zorq";
    const std::string journal = JournalPathBeside("/runs/" + longName);
    const std::string name = journal.substr(6);
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name.substr(name.size() - 8), ".journal");
    EXPECT_EQ(longName.compare(0, name.size() - 8, name, 0, name.size() - 8), 0);
    EXPECT_TRUE(wxString::FromUTF8(name).length() > 0) << "cut inside a character";
}
