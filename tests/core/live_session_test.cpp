// A live run against the virtual logger: the start's requests and the recording it builds,
// ticks that must carry every sample the logger produced exactly once, the stop, a logger
// left logging from before, lost replies and a logger that goes away for a while.
#include "analysis/SmoothedView.h"
#include "settings/AppSettings.h"
#include "device/ArdoUSB.h"
#include "device/LoggerAccess.h"
#include "live/LiveSession.h"

#include <VirtualLogger.h>
#include <gtest/gtest.h>

#include <functional>

#include <vector>

namespace {

// The low 16 bits of -409: one sample every 100 ms.
constexpr uint16_t kTenPerSecond = static_cast<uint16_t>(-409);

// Live samples that differ from one to the next, so a lost or doubled one shows.
vlog::Sample Numbered(uint64_t n, uint32_t) {
    return {static_cast<uint16_t>((n * 7 + 3) % 16384),
            static_cast<uint16_t>((n * 13 + 200) % 1024)};
}

wxDateTime FixedUtc() {
    wxDateTime t(28, wxDateTime::Feb, 2019, 13, 5, 9);
    return t.FromTimezone(wxDateTime::UTC);
}

class LiveRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        vlog::Reset();
        vlog::Device().logger().SetLiveSource(Numbered);
    }
    vlog::Logger& logger() { return vlog::Device().logger(); }
    void SetHeader(const vlog::Header& h) { logger().SetHeader(h); }

    LiveStartResult Start(size_t workspaceCount = 0) {
        return StartLiveRun(usb, settings, workspaceCount, FixedUtc, vlog::NowMs);
    }

    // What the recording must hold after the logger produced samples 0 .. count - 1.
    Storage Expected(const Storage& like, uint64_t count) {
        Storage s("", like.GetInterval(), like.GetMetric(), false, like.flowUnit, 0);
        s.SetPressureCalibration(like.pressureOffset, like.pressureGain,
                                 like.pressureGainHundredths, like.pressureUnit);
        for (uint64_t n = 0; n < count; ++n) {
            vlog::Sample x = Numbered(n, 0);
            s.AddRawSample(x.flow, x.pressure);
        }
        return s;
    }

    ArdoUSB usb;
    AppSettings settings;
};

} // namespace

TEST_F(LiveRunTest, StartReadsTheBlockAppliesItAndBuildsTheRecording) {
    vlog::Header h = vlog::DefaultHeader();
    h.flowUnitMarker = 5;
    h.flowUnitCode = 4; // m3/h
    h.litre = true;
    h.pressureUnit = 112;
    SetHeader(h);
    settings.metric = 0;
    settings.pressureUnit = 98;

    LiveStartResult run = Start(2);
    ASSERT_EQ(run.status, LiveStartStatus::Started);
    ASSERT_TRUE(run.recording);

    const std::vector<vlog::Transfer>& log = vlog::Log();
    std::vector<int> vendor;
    for (const vlog::Transfer& t : log)
        if (t.requestType != vlog::kStandardOut)
            vendor.push_back(t.request);
    // The status read finds out whether the logger is still logging from before.
    EXPECT_EQ(vendor, (std::vector<int>{vlog::kReqFirmware, vlog::kReqMemory, vlog::kReqStatus,
                                        vlog::kReqLiveLogging}));
    EXPECT_EQ(vlog::LogOf(vlog::kReqMemory).at(0).index, (41 << 8) | 0);
    EXPECT_EQ(vlog::LogOf(vlog::kReqLiveLogging).at(0).value, 1);
    EXPECT_TRUE(logger().LiveLogging());

    EXPECT_EQ(settings.firmwareVersion, 1027);
    EXPECT_TRUE(settings.loggerFixesFlowUnit);
    EXPECT_EQ(settings.flowUnit, 2);
    EXPECT_EQ(settings.metric, 1);
    EXPECT_EQ(settings.pressureUnit, 112);
    EXPECT_EQ(settings.serialNumber, 2317);

    const Storage& r = *run.recording;
    EXPECT_EQ(r.GetTitle(), wxString::FromUTF8("Žive 3"));
    EXPECT_EQ(r.GetStartText(), "28/02/2019 13:05:09");
    EXPECT_EQ(r.GetInterval(), 1000);
    EXPECT_EQ(run.intervalMs, 1000u);
    EXPECT_EQ(r.GetMetric(), 1);
    EXPECT_EQ(r.flowUnit, 2);
    EXPECT_EQ(r.GetSerial(), 2317);
    EXPECT_EQ(r.pressureOffset, h.pressureZero);
    EXPECT_EQ(r.pressureGain, h.pressureScale);
    EXPECT_EQ(r.pressureGainHundredths, h.pressureHundredths);
    EXPECT_EQ(r.pressureUnit, 112);
    EXPECT_EQ(r.GetSampleCount(), 0);
}

TEST_F(LiveRunTest, AShortBlockGivesNoSerialAndClearsTheFixedFlowUnit) {
    logger().SetFirmware(1026);
    settings.loggerFixesFlowUnit = true;
    settings.flowUnit = 3;
    settings.serialNumber = 44;
    LiveStartResult run = Start();
    ASSERT_EQ(run.status, LiveStartStatus::Started);
    EXPECT_EQ(vlog::LogOf(vlog::kReqMemory).at(0).index, (21 << 8) | 0);
    EXPECT_EQ(settings.firmwareVersion, 1026);
    EXPECT_FALSE(settings.loggerFixesFlowUnit);
    EXPECT_EQ(settings.flowUnit, 3);
    EXPECT_EQ(settings.serialNumber, 44);
    EXPECT_EQ(run.recording->GetSerial(), 0);
    EXPECT_EQ(run.recording->flowUnit, 3);
    EXPECT_EQ(run.recording->GetTitle(), wxString::FromUTF8("Žive 1"));
}

TEST_F(LiveRunTest, NoLoggerChangesNothingAndSendsNoLoggingRequest) {
    vlog::RemoveAllDevices();
    AppSettings before = settings;
    LiveStartResult run = Start();
    EXPECT_EQ(run.status, LiveStartStatus::NoLogger);
    EXPECT_FALSE(run.recording);
    EXPECT_EQ(settings.firmwareVersion, before.firmwareVersion);
    EXPECT_EQ(settings.metric, before.metric);
    EXPECT_EQ(settings.pressureUnit, before.pressureUnit);
}

TEST_F(LiveRunTest, ARefusedLoggingStartKeepsTheAppliedBlockButMakesNoRecording) {
    vlog::Header h = vlog::DefaultHeader();
    h.pressureUnit = 112;
    SetHeader(h);
    vlog::Device().FailNext(vlog::kReqLiveLogging, -1);
    LiveStartResult run = Start();
    EXPECT_EQ(run.status, LiveStartStatus::LoggingRefused);
    EXPECT_FALSE(run.recording);
    EXPECT_EQ(settings.firmwareVersion, 1027);
    EXPECT_EQ(settings.pressureUnit, 112);
    EXPECT_EQ(settings.serialNumber, 0);
    EXPECT_FALSE(logger().LiveLogging());
}

TEST_F(LiveRunTest, TicksCarryEverySampleOnceAtTenPerSecondAndAcrossFullBlocks) {
    vlog::Header h = vlog::DefaultHeader();
    h.rateWord = kTenPerSecond;
    SetHeader(h);
    LiveStartResult run = Start();
    ASSERT_EQ(run.status, LiveStartStatus::Started);
    ASSERT_EQ(run.intervalMs, 100u);
    Storage& r = *run.recording;

    // One tick a second for a while (10 samples a block), then gaps that pile up more than
    // one full block of 74: a tick reads on until the logger is empty.
    std::vector<int64_t> advances(40, 1000);
    for (int64_t gap : {20000, 7400, 7500, 1, 0})
        advances.push_back(gap);
    for (int64_t ms : advances) {
        vlog::AdvanceTime(ms);
        LiveTickResult tick = run.run->Tick(usb, r);
        ASSERT_FALSE(tick.linkLost);
        ASSERT_EQ(tick.missing, 0);
        EXPECT_EQ(logger().LivePending(), 0u) << "after " << vlog::NowMs() << " ms";
        if (tick.added > 0) {
            float t, f, p, v;
            r.GetLastSample(t, f, p, v);
            EXPECT_EQ(tick.time, t);
            EXPECT_EQ(tick.flow, f);
            EXPECT_EQ(tick.pressure, p);
        }
    }
    const uint64_t produced = logger().LiveProduced();
    EXPECT_EQ(produced, 74901u / 100);
    ASSERT_EQ(static_cast<uint64_t>(r.GetSampleCount()), produced);
    Storage expected = Expected(r, produced);
    EXPECT_EQ(r.time, expected.time);
    EXPECT_EQ(r.flow, expected.flow);
    EXPECT_EQ(r.pressure, expected.pressure);
    EXPECT_EQ(r.volume, expected.volume);
}

TEST_F(LiveRunTest, AHundredSamplesASecondAreAllKeptThroughTheStop) {
    vlog::Header h = vlog::DefaultHeader();
    h.rateWord = 65535 - 40; // 10 ms
    SetHeader(h);
    LiveStartResult run = Start();
    ASSERT_EQ(run.intervalMs, 10u);
    Storage& r = *run.recording;
    for (int i = 0; i < 3; ++i) {
        vlog::AdvanceTime(1000);
        run.run->Tick(usb, r);
    }
    vlog::AdvanceTime(400); // made after the last tick, read by the stop
    const LiveStopResult stop = run.run->Stop(usb, r);
    EXPECT_TRUE(stop.loggingOff);
    EXPECT_EQ(stop.added, 40);
    EXPECT_EQ(logger().LiveDelivered(), 340u);
    EXPECT_EQ(r.GetSampleCount(), 340);
    EXPECT_EQ(r.flow, Expected(r, 340).flow);
    EXPECT_EQ(run.run->Missing(), 0);
}

TEST_F(LiveRunTest, StopSwitchesLoggingOffAndKeepsWhatTheLoggerStillHeld) {
    LiveStartResult run = Start();
    Storage& r = *run.recording;
    vlog::AdvanceTime(3000);
    run.run->Tick(usb, r);
    ASSERT_EQ(r.GetSampleCount(), 3);
    vlog::AdvanceTime(2000);
    vlog::ClearLog();
    const LiveStopResult stop = run.run->Stop(usb, r);
    EXPECT_TRUE(stop.loggingOff);
    std::vector<int> vendor;
    for (const vlog::Transfer& t : vlog::Log())
        if (t.requestType != vlog::kStandardOut)
            vendor.push_back(t.request);
    EXPECT_EQ(vendor, (std::vector<int>{vlog::kReqLiveLogging, vlog::kReqStatus}));
    EXPECT_EQ(vlog::LogOf(vlog::kReqLiveLogging).at(0).value, 0);
    EXPECT_FALSE(logger().LiveLogging());
    EXPECT_EQ(stop.added, 2);
    EXPECT_EQ(r.flow, Expected(r, 5).flow);
}

TEST_F(LiveRunTest, ARefusedStopSendsNothingMore) {
    LiveStartResult run = Start();
    vlog::Device().FailNext(vlog::kReqLiveLogging, -1);
    vlog::ClearLog();
    EXPECT_FALSE(run.run->Stop(usb, *run.recording).loggingOff);
    EXPECT_TRUE(vlog::LogOf(vlog::kReqStatus).empty());
}

// A logger left logging by a run that never stopped it (the program was killed) holds the
// samples of that logging: a new run leaves them out and holds only its own.
TEST_F(LiveRunTest, ALoggerStillLoggingFromBeforeIsStoppedAndEmptiedFirst) {
    const struct {
        const char* name;
        uint16_t rateWord;
        int64_t leftMs; // how long it logged on its own
        int64_t stale;
    } cases[] = {
        {"four seconds at 1 s", 0xF000, 4000, 4},
        {"a minute at 10 per second: many blocks", kTenPerSecond, 60000, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vlog::Reset();
        logger().SetLiveSource(Numbered);
        vlog::Header h = vlog::DefaultHeader();
        h.rateWord = c.rateWord;
        SetHeader(h);
        {
            ArdoUSB killed;
            ASSERT_TRUE(killed.SetLogging(true));
        }
        vlog::AdvanceTime(c.leftMs);
        LiveStartResult run = Start();
        ASSERT_EQ(run.status, LiveStartStatus::Started);
        EXPECT_EQ(run.staleSamples, c.stale);
        EXPECT_TRUE(logger().LiveLogging());
        Storage& r = *run.recording;
        for (int i = 0; i < 3; ++i) {
            vlog::AdvanceTime(1000);
            run.run->Tick(usb, r);
        }
        run.run->Stop(usb, r);
        const int own = static_cast<int>(3000 / run.intervalMs);
        ASSERT_EQ(r.GetSampleCount(), own);
        EXPECT_EQ(r.flow, Expected(r, static_cast<uint64_t>(own)).flow);
    }
}

TEST_F(LiveRunTest, ALoggerThatWillNotStopLoggingStartsNoRun) {
    {
        ArdoUSB killed;
        ASSERT_TRUE(killed.SetLogging(true));
    }
    vlog::AdvanceTime(3000);
    vlog::Device().FailNext(vlog::kReqLiveLogging, -1);
    LiveStartResult run = Start();
    EXPECT_EQ(run.status, LiveStartStatus::StaleNotCleared);
    EXPECT_FALSE(run.recording);
    EXPECT_FALSE(run.run);
}

// Whatever happens to a read, each kept sample stands at the time the logger made it, and
// the kept ones and the counted lost ones add up to what the logger made. A logger switched
// on again at `restartSeconds` counts its samples from there.
void ExpectTrueTimes(const Storage& r, const LiveRun& run, uint64_t made,
                     float restartSeconds = 0) {
    float since = 0;
    for (int32_t i = 0; i < r.GetSampleCount(); ++i) {
        float t, f, p, v;
        r.GetSample(i, t, f, p, v);
        if (i > 0 && f <= r.flow[static_cast<size_t>(i - 1)]) {
            EXPECT_GT(restartSeconds, 0) << "flow " << f << " came again at " << i;
            since = restartSeconds;
        }
        const uint64_t n = static_cast<uint64_t>(f) - 1; // CountingFlow: flow n + 1
        EXPECT_FLOAT_EQ(t, since + static_cast<float>(n + 1) * r.GetInterval() / 1000.0f) << i;
    }
    EXPECT_EQ(static_cast<uint64_t>(r.GetSampleCount() + run.Missing()), made);
}

vlog::Sample CountingFlow(uint64_t n, uint32_t) {
    return {static_cast<uint16_t>(n + 1), 400};
}

TEST_F(LiveRunTest, AReadThatFailsIsReadAgainAndALostReplyBecomesACountedGap) {
    const struct {
        const char* name;
        std::function<void()> fault;
        int64_t missing; // samples that were in replies that did not arrive
    } cases[] = {
        {"one stall", [] { vlog::Device().FailNext(vlog::kReqStatus, 1); }, 0},
        {"two timeouts", [] { vlog::Device().FailNext(vlog::kReqStatus, 2, vlog::kTimedOut); }, 0},
        {"as many stalls as tries: away for a tick",
         [] { vlog::Device().FailNext(vlog::kReqStatus, kLiveStatusAttempts); }, 0},
        {"an empty reply", [] { vlog::Device().ShortNext(vlog::kReqStatus, 1, 0); }, 2},
        {"a reply of one sample of two", [] { vlog::Device().ShortNext(vlog::kReqStatus, 1, 4); },
         2},
        {"a garbled reply", [] { vlog::Device().GarbleNext(vlog::kReqStatus, 1); }, 2},
        {"three empty replies", [] { vlog::Device().ShortNext(vlog::kReqStatus, 3, 0); }, 2},
        // Two samples' count byte 6 read as 4: no count a logger sends.
        {"a count byte of no reply",
         [] { vlog::Device().FaultAt(1, vlog::FaultKind::BitFlip, 1, 1); }, 2},
        // The five samples of the read before: more than the logger can have made since.
        {"the earlier reply again", [] { vlog::Device().FaultAt(1, vlog::FaultKind::Repeat, 1); },
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vlog::Reset();
        logger().SetLiveSource(CountingFlow);
        LiveStartResult run = Start();
        ASSERT_EQ(run.status, LiveStartStatus::Started);
        Storage& r = *run.recording;
        vlog::AdvanceTime(5000);
        ASSERT_EQ(run.run->Tick(usb, r).added, 5);
        vlog::AdvanceTime(2000);
        c.fault();
        run.run->Tick(usb, r);
        for (int i = 0; i < 3; ++i) {
            vlog::AdvanceTime(1000);
            ASSERT_FALSE(run.run->Tick(usb, r).linkLost);
        }
        ASSERT_TRUE(run.run->Stop(usb, r).loggingOff);
        EXPECT_EQ(run.run->Missing(), c.missing);
        ASSERT_EQ(run.run->Gaps().size(), c.missing > 0 ? 1u : 0u);
        if (c.missing > 0) {
            EXPECT_EQ(run.run->Gaps()[0].afterSeconds, 5.0);
        }
        ExpectTrueTimes(r, *run.run, 10);
    }
}

// The samples a lost reply took with it are counted from the times of the reads around the
// gap, to the nearest whole one: a read falls anywhere between two of the logger's samples.
TEST_F(LiveRunTest, AGapIsCountedToTheNearestWholeSample) {
    const struct {
        const char* name;
        int64_t beforeMs; // the last read before the gap
        int64_t gapMs;    // from there to the read whose reply is lost
        int64_t missing;
    } cases[] = {
        {"read late in a period, the lost one early", 5600, 2800, 3},
        {"a shorter gap", 5600, 1800, 2},
        {"read early, the lost one late", 5300, 3400, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vlog::Reset();
        logger().SetLiveSource(CountingFlow);
        LiveStartResult run = Start();
        ASSERT_EQ(run.status, LiveStartStatus::Started);
        Storage& r = *run.recording;
        vlog::AdvanceTime(c.beforeMs);
        ASSERT_EQ(run.run->Tick(usb, r).added, 5);
        vlog::AdvanceTime(c.gapMs);
        vlog::Device().ShortNext(vlog::kReqStatus, 1, 0);
        EXPECT_EQ(run.run->Tick(usb, r).missing, c.missing);
        for (int i = 0; i < 3; ++i) {
            vlog::AdvanceTime(1000);
            run.run->Tick(usb, r);
        }
        ASSERT_TRUE(run.run->Stop(usb, r).loggingOff);
        EXPECT_EQ(run.run->Missing(), c.missing);
        ExpectTrueTimes(r, *run.run, logger().LiveProduced());
    }
}

// The logger vanishes from the cable at the next status read and comes back after a while.
TEST_F(LiveRunTest, ALoggerAwayForAWhileIsWaitedForAndTheRunGoesOn) {
    const struct {
        const char* name;
        int64_t awayMs;
        bool losesPower;
        bool lost;       // the run gives up
        int64_t missing; // counted lost samples
        float restart;   // when the run switched it on again
    } cases[] = {
        {"50 ms, logging on all along", 50, false, false, 0, 0},
        {"3 s, logging on all along", 3000, false, false, 0, 0},
        // Gone at the read of 3 s, back at 3.05 s with its logging off, seen at 4 s: the two
        // samples since the read of 2 s never arrived, and it is switched on again.
        {"50 ms, and it lost its power", 50, true, false, 2, 4},
        {"longer than the run waits", 60000, false, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vlog::Reset();
        logger().SetLiveSource(CountingFlow);
        LiveStartResult run = Start();
        Storage& r = *run.recording;
        vlog::AdvanceTime(2000);
        run.run->Tick(usb, r);
        ASSERT_EQ(r.GetSampleCount(), 2);
        vlog::Device().VanishAt(1, c.awayMs, c.losesPower);
        bool lost = false, waited = false, back = false;
        for (int i = 0; i < 10 && !lost; ++i) {
            vlog::AdvanceTime(1000);
            const LiveTickResult tick = run.run->Tick(usb, r);
            lost = tick.linkLost;
            waited = waited || tick.waiting;
            back = back || tick.reconnected;
        }
        EXPECT_EQ(lost, c.lost);
        EXPECT_EQ(back, !c.lost);
        EXPECT_TRUE(waited);
        if (c.lost) {
            // Given up after five seconds of ticks; what came is kept, the logger logs on.
            EXPECT_EQ(vlog::NowMs(), 2000 + 1000 + kLiveReconnectMs);
            EXPECT_FALSE(run.run->Stop(usb, r).loggingOff);
            EXPECT_EQ(r.GetSampleCount(), 2);
            vlog::Device().Replug();
            EXPECT_TRUE(logger().LiveLogging());
            EXPECT_TRUE(StopLeftoverLogging(usb));
            EXPECT_FALSE(logger().LiveLogging());
            EXPECT_EQ(logger().LivePending(), 0u);
            continue;
        }
        ASSERT_TRUE(run.run->Stop(usb, r).loggingOff);
        EXPECT_FALSE(logger().LiveLogging());
        EXPECT_EQ(run.run->Missing(), c.missing);
        ExpectTrueTimes(r, *run.run, 12, c.restart);
    }
}

// A live recording shown smoothed keeps getting its samples as measured; the smoothed view
// grown by each tick's samples is the view of the whole recording.
TEST_F(LiveRunTest, SamplesAddedWhileSmoothedStayAsMeasuredAndTheViewGrowsWithThem) {
    LiveStartResult run = Start();
    Storage& r = *run.recording;
    vlog::AdvanceTime(10000);
    run.run->Tick(usb, r);
    std::vector<float> view = MovingAverage(r.flow, 2);
    vlog::AdvanceTime(5000);
    run.run->Tick(usb, r);
    ExtendMovingAverage(view, r.flow, 2);
    EXPECT_EQ(view, MovingAverage(r.flow, 2));
    Storage expected = Expected(r, 15);
    EXPECT_EQ(r.time, expected.time);
    EXPECT_EQ(r.flow, expected.flow);
    EXPECT_EQ(r.pressure, expected.pressure);
    EXPECT_EQ(r.volume, expected.volume);
}

TEST(LiveRecording, FoundByUidWhereverItMoved) {
    Workspace w;
    w.push_back(Storage("a", 1000, 1, false, 0, 1));
    w.push_back(Storage("b", 1000, 1, false, 0, 2));
    const uint64_t uid = w[1].GetUid();
    EXPECT_EQ(FindRecordingByUid(w, uid), 1);
    w.insert(w.begin(), Storage("c", 1000, 1, false, 0, 3));
    EXPECT_EQ(FindRecordingByUid(w, uid), 2);
    w.erase(w.begin() + 2);
    EXPECT_EQ(FindRecordingByUid(w, uid), -1);
    EXPECT_EQ(FindRecordingByUid(Workspace(), uid), -1);
}

TEST(LiveRecording, StartTextIsTheUtcDateAndTime) {
    wxDateTime utc = wxDateTime(3, wxDateTime::Jan, 2024, 7, 8, 9).FromTimezone(wxDateTime::UTC);
    EXPECT_EQ(LiveStartText(utc), "03/01/2024 07:08:09");
}

// ---------------------------------------------------------------------------- several loggers
namespace {

// Samples of another logger, told apart from the run's by their flow.
vlog::Sample OtherLoggersSample(uint64_t n, uint32_t) {
    return {static_cast<uint16_t>(9000 + n % 100), 777};
}

// What reached the logger at `device` ("003"), request by request.
std::vector<int> RequestsTo(const std::string& device) {
    std::vector<int> out;
    for (const vlog::Transfer& t : vlog::Log())
        if (t.device == device)
            out.push_back(t.request);
    return out;
}

void SwitchOnLogging(vlog::Logger& l) {
    uint8_t unused = 0;
    l.Control(vlog::kVendorOut, vlog::kReqLiveLogging, 1, 0, &unused, 1);
}

} // namespace

// Two loggers: the run's own one goes away and the other, left logging by someone else, stays.
// The run never reads the other's samples nor switches it; its own, back at another device
// number, is taken back with the run's lock.
TEST_F(LiveRunTest, AfterItsLoggerWentAwayTheRunTakesBackOnlyALoggerOfItsSerial) {
    const struct {
        const char* name;
        int replugAs; // 0: never back
    } cases[] = {{"the own logger stays away", 0}, {"back as device 7", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vlog::Reset();
        logger().SetLiveSource(CountingFlow);
        vlog::VirtualDevice& other = vlog::AddLogger(4410);
        ASSERT_EQ(other.DeviceName(), "003");
        other.logger().SetLiveSource(OtherLoggersSample);
        SwitchOnLogging(other.logger());

        LoggerHold hold = HoldLogger(usb, "live_session_test");
        ASSERT_EQ(hold.status, LoggerHold::Status::Held);
        LiveStartResult run = Start();
        ASSERT_EQ(run.status, LiveStartStatus::Started);
        EXPECT_EQ(run.run->OwnLogger().serial, 2317);
        run.run->HoldThrough(&hold, "live_session_test");
        Storage& r = *run.recording;
        vlog::AdvanceTime(3000);
        run.run->Tick(usb, r);
        vlog::ClearLog();
        vlog::Device().Unplug();
        bool lost = false, otherSeen = false, back = false;
        for (int i = 0; i < 10 && !lost; ++i) {
            vlog::AdvanceTime(1000);
            if (c.replugAs && i == 2)
                vlog::Device().Replug(c.replugAs);
            const LiveTickResult tick = run.run->Tick(usb, r);
            lost = tick.linkLost;
            otherSeen = otherSeen || tick.otherLogger;
            back = back || tick.reconnected;
        }
        EXPECT_TRUE(otherSeen);
        // The other logger was read once, for its serial number, and asked nothing else.
        EXPECT_EQ(RequestsTo("003"), (std::vector<int>{vlog::kReqSetConfiguration,
                                                       vlog::kReqFirmware, vlog::kReqMemory}));
        EXPECT_TRUE(other.logger().LiveLogging());
        EXPECT_EQ(other.logger().LiveDelivered(), 0u);
        if (!c.replugAs) {
            EXPECT_TRUE(lost);
            ASSERT_TRUE(run.run->OtherLogger());
            EXPECT_EQ(run.run->OtherLogger()->serial, 4410);
            EXPECT_FALSE(run.run->Stop(usb, r).loggingOff);
            EXPECT_EQ(r.GetSampleCount(), 3);
            EXPECT_TRUE(other.logger().LiveLogging());
            EXPECT_EQ(other.logger().LiveDelivered(), 0u);
            continue;
        }
        EXPECT_FALSE(lost);
        EXPECT_TRUE(back);
        EXPECT_FALSE(run.run->OtherLogger()); // forgotten once its own was back
        // The run's lock moved to the place it came back at.
        EXPECT_NE(hold.key.find("001-007"), std::string::npos) << hold.key;
        EXPECT_TRUE(hold.lock.Held());
        ASSERT_TRUE(run.run->Stop(usb, r).loggingOff);
        EXPECT_FALSE(logger().LiveLogging());
        EXPECT_TRUE(other.logger().LiveLogging());
        ExpectTrueTimes(r, *run.run, logger().LiveProduced());
        EXPECT_EQ(run.run->Missing(), 0);
    }
}

TEST_F(LiveRunTest, TwoLoggersOfTheRunsSerialAreNeitherTaken) {
    logger().SetLiveSource(CountingFlow);
    LiveStartResult run = Start();
    Storage& r = *run.recording;
    vlog::AdvanceTime(2000);
    run.run->Tick(usb, r);
    vlog::AddLogger(2317); // a second logger that says it is the run's
    vlog::Device().FaultAt(1, vlog::FaultKind::Fail, 1, vlog::kNoDevice); // the link forgets
    bool lost = false;
    for (int i = 0; i < 10 && !lost; ++i) {
        vlog::AdvanceTime(1000);
        lost = run.run->Tick(usb, r).linkLost;
    }
    EXPECT_TRUE(lost);
    EXPECT_TRUE(run.run->OwnLoggerTwice());
    EXPECT_TRUE(RequestsTo("003").size() <= 3u);
    EXPECT_EQ(vlog::Device(1).logger().LiveDelivered(), 0u);
}

// A logger whose clock runs 1.3 times as fast as the computer's makes 13 samples a second at
// 0.1 s: every one it hands out is kept, and a reply that is lost counts exactly its samples.
TEST_F(LiveRunTest, ALoggerWhoseClockRunsFastKeepsEverySampleItHandsOut) {
    const struct {
        const char* name;
        std::function<void()> fault; // at the sixth tick
    } cases[] = {
        {"no fault", [] {}},
        {"one reply lost on the way", [] { vlog::Device().ShortNext(vlog::kReqStatus, 1, 0); }},
        {"one garbled reply", [] { vlog::Device().GarbleNext(vlog::kReqStatus, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vlog::Reset();
        logger().SetLiveSource(CountingFlow);
        vlog::Header h = vlog::DefaultHeader();
        h.rateWord = kTenPerSecond;
        SetHeader(h);
        logger().SetClockRate(1.3);
        LiveStartResult run = Start();
        ASSERT_EQ(run.status, LiveStartStatus::Started);
        Storage& r = *run.recording;
        for (int i = 1; i <= 10; ++i) {
            vlog::AdvanceTime(1000);
            if (i == 6)
                c.fault();
            ASSERT_FALSE(run.run->Tick(usb, r).linkLost);
        }
        ASSERT_TRUE(run.run->Stop(usb, r).loggingOff);
        const uint64_t made = logger().LiveProduced();
        EXPECT_EQ(made, 130u);
        EXPECT_EQ(logger().LiveDelivered(), made);
        // What arrived is kept; what was handed out in a reply that did not arrive is the gap.
        EXPECT_EQ(run.run->Received(), r.GetSampleCount());
        ExpectTrueTimes(r, *run.run, made);
    }
}
