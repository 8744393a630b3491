// A live run against the virtual logger: the start's requests and the recording it builds,
// ticks that must carry every sample the logger produced exactly once, and the stop.
#include "settings/AppSettings.h"
#include "device/ArdoUSB.h"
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

class LiveRun : public ::testing::Test {
protected:
    void SetUp() override {
        vlog::Reset();
        vlog::Device().logger().SetLiveSource(Numbered);
    }
    vlog::Logger& logger() { return vlog::Device().logger(); }
    void SetHeader(const vlog::Header& h) { logger().SetHeader(h); }

    LiveStartResult Start(size_t workspaceCount = 0) {
        return StartLiveRun(usb, settings, workspaceCount, FixedUtc);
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

TEST_F(LiveRun, StartReadsTheBlockAppliesItAndBuildsTheRecording) {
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
    EXPECT_EQ(vendor,
              (std::vector<int>{vlog::kReqFirmware, vlog::kReqMemory, vlog::kReqLiveLogging}));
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

TEST_F(LiveRun, AShortBlockGivesNoSerialAndClearsTheFixedFlowUnit) {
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

TEST_F(LiveRun, NoLoggerChangesNothingAndSendsNoLoggingRequest) {
    vlog::RemoveAllDevices();
    AppSettings before = settings;
    LiveStartResult run = Start();
    EXPECT_EQ(run.status, LiveStartStatus::NoLogger);
    EXPECT_FALSE(run.recording);
    EXPECT_EQ(settings.firmwareVersion, before.firmwareVersion);
    EXPECT_EQ(settings.metric, before.metric);
    EXPECT_EQ(settings.pressureUnit, before.pressureUnit);
}

TEST_F(LiveRun, ARefusedLoggingStartKeepsTheAppliedBlockButMakesNoRecording) {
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

TEST_F(LiveRun, TicksCarryEverySampleOnceAtTenPerSecondAndAcrossFullBlocks) {
    vlog::Header h = vlog::DefaultHeader();
    h.rateWord = kTenPerSecond;
    SetHeader(h);
    LiveStartResult run = Start();
    ASSERT_EQ(run.status, LiveStartStatus::Started);
    ASSERT_EQ(run.intervalMs, 100u);
    Storage& r = *run.recording;

    // One tick a second for a while (10 samples a block), then gaps that pile up more than
    // one full block of 74, then quiet ticks that drain what is left.
    std::vector<int64_t> advances(40, 1000);
    for (int64_t gap : {20000, 7400, 7500, 1, 0, 0, 0, 0, 0, 0})
        advances.push_back(gap);
    int biggest = 0;
    for (int64_t ms : advances) {
        vlog::AdvanceTime(ms);
        LiveTickResult tick = LiveTick(usb, r);
        ASSERT_FALSE(tick.linkLost);
        biggest = std::max(biggest, tick.added);
        if (tick.added > 0) {
            float t, f, p, v;
            r.GetLastSample(t, f, p, v);
            EXPECT_EQ(tick.time, t);
            EXPECT_EQ(tick.flow, f);
            EXPECT_EQ(tick.pressure, p);
        }
    }
    EXPECT_EQ(biggest, 74);
    EXPECT_EQ(logger().LivePending(), 0u);
    const uint64_t produced = logger().LiveProduced();
    EXPECT_EQ(produced, 74901u / 100);
    ASSERT_EQ(static_cast<uint64_t>(r.GetSampleCount()), produced);
    Storage expected = Expected(r, produced);
    EXPECT_EQ(r.time, expected.time);
    EXPECT_EQ(r.flow, expected.flow);
    EXPECT_EQ(r.pressure, expected.pressure);
    EXPECT_EQ(r.volume, expected.volume);
}

TEST_F(LiveRun, StopSwitchesLoggingOffAndDropsTheLastBlock) {
    LiveStartResult run = Start();
    Storage& r = *run.recording;
    vlog::AdvanceTime(3000);
    LiveTick(usb, r);
    ASSERT_EQ(r.GetSampleCount(), 3);
    vlog::AdvanceTime(2000);
    vlog::ClearLog();
    EXPECT_TRUE(StopLiveRun(usb));
    std::vector<int> vendor;
    for (const vlog::Transfer& t : vlog::Log())
        if (t.requestType != vlog::kStandardOut)
            vendor.push_back(t.request);
    EXPECT_EQ(vendor, (std::vector<int>{vlog::kReqLiveLogging, vlog::kReqStatus}));
    EXPECT_EQ(vlog::LogOf(vlog::kReqLiveLogging).at(0).value, 0);
    EXPECT_FALSE(logger().LiveLogging());
    EXPECT_EQ(logger().LivePending(), 0u); // the two samples went with the discarded read
    EXPECT_EQ(r.GetSampleCount(), 3);
}

TEST_F(LiveRun, ARefusedStopSendsNothingMore) {
    Start();
    vlog::Device().FailNext(vlog::kReqLiveLogging, -1);
    vlog::ClearLog();
    EXPECT_FALSE(StopLiveRun(usb));
    EXPECT_TRUE(vlog::LogOf(vlog::kReqStatus).empty());
}

TEST_F(LiveRun, AnUnpluggedLoggerIsALostLink) {
    LiveStartResult run = Start();
    vlog::AdvanceTime(2000);
    vlog::Device().Unplug();
    LiveTickResult tick = LiveTick(usb, *run.recording);
    EXPECT_TRUE(tick.linkLost);
    EXPECT_EQ(tick.added, 0);
    EXPECT_EQ(run.recording->GetSampleCount(), 0);
}

TEST_F(LiveRun, ATickReadsAgainAfterAFailedOrCutReadAndAddsNothingFromIt) {
    const struct {
        const char* name;
        std::function<void()> fault;
        bool lost;
        int samples; // in the recording after the tick
    } cases[] = {
        {"one stall", [] { vlog::Device().FailNext(vlog::kReqStatus, 1); }, false, 2},
        {"two timeouts", [] { vlog::Device().FailNext(vlog::kReqStatus, 2, vlog::kTimedOut); },
         false, 2},
        {"one ENODEV", [] { vlog::Device().FailNext(vlog::kReqStatus, 1, vlog::kNoDevice); }, false,
         2},
        {"as many stalls as tries",
         [] { vlog::Device().FailNext(vlog::kReqStatus, kLiveStatusAttempts); }, true, 0},
        // The logger sent its two samples in the reply that was cut: they are gone, but
        // nothing of the stale buffer is decoded in their place.
        {"an empty reply", [] { vlog::Device().ShortNext(vlog::kReqStatus, 1, 0); }, false, 0},
        {"a reply of one sample of two", [] { vlog::Device().ShortNext(vlog::kReqStatus, 1, 4); },
         false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vlog::Reset();
        logger().SetLiveSource(Numbered);
        LiveStartResult run = Start();
        ASSERT_EQ(run.status, LiveStartStatus::Started);
        Storage& r = *run.recording;
        vlog::AdvanceTime(5000);
        ASSERT_EQ(LiveTick(usb, r).added, 5); // a full buffer behind the cut replies
        vlog::AdvanceTime(2000);
        c.fault();
        const LiveTickResult tick = LiveTick(usb, r);
        EXPECT_EQ(tick.linkLost, c.lost);
        EXPECT_EQ(tick.added, c.samples);
        EXPECT_EQ(r.GetSampleCount(), 5 + c.samples);
        // Whatever was kept is the logger's own, in order, once.
        const Storage expected = Expected(r, 7);
        for (int i = 0; i < r.GetSampleCount(); ++i)
            EXPECT_EQ(r.flow[static_cast<size_t>(i)], expected.flow[static_cast<size_t>(i)]) << i;
    }
}

// A live recording that is shown smoothed keeps getting samples; switching the smoothing off
// must give back every one of them, unsmoothed, with all four series of equal length.
TEST_F(LiveRun, SamplesAddedWhileSmoothedSurviveSwitchingTheSmoothingOff) {
    LiveStartResult run = Start();
    Storage& r = *run.recording;
    vlog::AdvanceTime(10000);
    LiveTick(usb, r);
    r.Smooth(true, 2);
    vlog::AdvanceTime(5000);
    LiveTick(usb, r);
    EXPECT_EQ(r.flow.size(), r.time.size());
    EXPECT_EQ(r.rawFlow.size(), r.time.size());
    r.Smooth(false, 2);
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
