// Live recording and the status poll in the main window, against the virtual logger. The
// timers are driven by calling their handlers while the logger's clock is moved on.
#include "analysis/RecordingSummary.h"
#include "analysis/RecordingSummaryText.h"
#include "settings/AppSettings.h"
#include "app/Application.h"
#include "app/CommandIds.h"
#include "frame/MainFrame.h"
#include "ui/FrameAccess.h"
#include "lcd/LCDDisplay.h"
#include "plot/mpLayers.h"
#include "plot/mpWindow.h"
#include "ui/ModalExpect.h"
#include "ui/UiTestSupport.h"
#include "units/UnitTexts.h"

#include "device/ArdoUSB.h"

#include <VirtualLogger.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/testing.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Drives live recordings in the main window against a simulated logger and checks the recording,
// read-outs, graph, list and logger state that result. The fixture gives each test a reset logger
// and a new window; its helpers call the window's own handlers, and Tick first moves the logger's
// clock so that samples are waiting when the handler runs. Samples follow a formula on their
// number, so Expected can rebuild what a run must hold, and a lost, doubled or swapped sample
// shows up as a difference. Device and settings are global, which is why both are set up before
// the window is created.
wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}

// The cast wraps -409 to 65127, which fits the unsigned header field. A run started with this rate
// word gets an interval of 100 ms, so a Tick(1000) makes ten samples due.
constexpr uint16_t kTenPerSecond = static_cast<uint16_t>(-409);

// Gives sample n a value that tells its number: n = 0 is flow 3 and pressure 200, n = 1 is 10 and
// 213. The modulo keeps flow below 16384 and pressure below 1024; pressure wraps first, at n = 64,
// where 1032 becomes 8. Flow does not repeat within 16384 samples, so comparing flows also proves
// the order.
vlog::Sample Numbered(uint64_t n, uint32_t) {
    return {static_cast<uint16_t>((n * 7 + 3) % 16384),
            static_cast<uint16_t>((n * 13 + 200) % 1024)};
}

class LiveWindow : public ::testing::Test {
protected:
    // The order matters: the reset comes before the sample source is installed, and the settings
    // file is written before the window that starts up with it is created.
    void SetUp() override {
        vlog::Reset();
        logger().SetLiveSource(Numbered);
        WriteTestSettings({"1", "98", "0", "0", "0", "0", "0"});
        frame = CreateMainWindow();
    }
    // Some tests end with the run still on, so the timer is stopped before its window goes.
    // Destroy on a top-level window just queues it; the idle pass deletes it here, before the next
    // test resets the logger.
    void TearDown() override {
        Inside(frame).m_liveTimer.Stop();
        frame->Session().MarkSaved();
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    vlog::Logger& logger() { return vlog::Device().logger(); }
    // Edits a fresh default header each time, so changes from an earlier call do not add up. Call
    // it before Start, which takes units, rate and calibration from the header. The plain function
    // pointer accepts lambdas without captures.
    void SetHeader(void (*edit)(vlog::Header&)) {
        vlog::Header h = vlog::DefaultHeader();
        edit(h);
        logger().SetHeader(h);
    }
    void Start() {
        wxCommandEvent e(wxEVT_BUTTON, ID_LIVE_START);
        frame->OnLiveStart(e);
    }
    void Stop() {
        wxCommandEvent e(wxEVT_BUTTON, ID_LIVE_STOP);
        frame->OnLiveStop(e);
    }
    // Moves the clock before calling the handler, so the samples of that span are already due when
    // it asks for them. Tick(0) therefore stands for a timer call with nothing new, or for one
    // that fetches what an earlier block left behind.
    void Tick(int64_t advanceMs) {
        vlog::AdvanceTime(advanceMs);
        wxTimerEvent e(Inside(frame).m_liveTimer);
        frame->OnLiveTick(e);
    }
    void StatusTick() {
        wxTimerEvent e(Inside(frame).m_statusTimer);
        frame->OnStatusTick(e);
    }
    // Running and Idle are not opposites: both demand that the two buttons and the timer agree.
    // After a refused start the buttons look started while the timer is off, and both return
    // false.
    bool Running() {
        return !Inside(frame).m_liveStartButton->IsEnabled() && Inside(frame).m_liveStopButton->IsEnabled() &&
               Inside(frame).m_liveTimer.IsRunning();
    }
    bool Idle() {
        return Inside(frame).m_liveStartButton->IsEnabled() && !Inside(frame).m_liveStopButton->IsEnabled() &&
               !Inside(frame).m_liveTimer.IsRunning();
    }
    // What a recording like `like` holds after the logger produced samples 0 .. count - 1.
    Storage Expected(const Storage& like, uint64_t count) {
        // Interval, units and calibration are copied from the recording under test so that both
        // convert raw samples alike. A comparison with it therefore checks which samples arrived
        // and in what order, but not whether the calibration itself is right; the start test
        // checks that against fixed numbers.
        Storage s("", like.GetInterval(), like.GetMetric(), false, like.flowUnit, 0);
        s.SetPressureCalibration(like.pressureOffset, like.pressureGain,
                                 like.pressureGainHundredths, like.pressureUnit);
        for (uint64_t n = 0; n < count; ++n)
            s.AddRawSample(Numbered(n, 0).flow, Numbered(n, 0).pressure);
        return s;
    }
    // Makes a recording of exactly one sample. Tests use that count to show that a run appended
    // nothing to a recording that is not its own.
    Storage Recording(const char* title) {
        Storage r("5/06/2023 14:07:09", 1000, 1, false, 0, 1);
        r.SetTitle(title);
        r.SetPressureCalibration(0, 1, 0, 112);
        r.AddRawSample(10, 20);
        return r;
    }

    MainFrame* frame = nullptr;
    LogCatcher log;
};

} // namespace

TEST_F(LiveWindow, StartAppliesTheBlockAndPutsTheRecordingAtTheFront) {
    SetHeader([](vlog::Header& h) {
        h.flowUnitMarker = 5;
        h.flowUnitCode = 2; // L/s
        h.pressureUnit = 112;
    });
    frame->Session().Recordings().push_back(Recording("Old"));
    // Recording sets unit 112, the same as the header above. Changing it to 98 makes the label
    // read before the start differ from the one expected after it, so the later EXPECT_NE can tell
    // that the start updated the label.
    frame->Session().Recordings()[0].pressureUnit = 98;
    frame->RefreshRecordingList();
    frame->ShowRecording(0);
    const wxString barLabel = Inside(frame).m_pressureUnitLabel->GetLabel();

    Start();
    EXPECT_TRUE(log.errors.empty());
    EXPECT_TRUE(Running());
    // The interval is in milliseconds: one sample a second here, so timer and sampling agree. At
    // faster rates they part, as the ten-per-second test shows.
    EXPECT_EQ(Inside(frame).m_liveTimer.GetInterval(), 1000);
    EXPECT_EQ(Inside(frame).m_liveInterval, 1000);

    const AppSettings& s = TheSettings();
    EXPECT_EQ(s.firmwareVersion, 1027);
    EXPECT_EQ(s.flowUnit, 1);
    EXPECT_TRUE(s.loggerFixesFlowUnit);
    EXPECT_EQ(s.pressureUnit, 112);
    EXPECT_EQ(s.serialNumber, 2317);
    EXPECT_TRUE(Inside(frame).m_flowUnitItems[1]->IsChecked());
    EXPECT_FALSE(Inside(frame).m_flowUnitItems[0]->IsChecked());

    ASSERT_EQ(frame->Session().Recordings().size(), 2u);
    // Index 0 names the live recording only once Start has put it in front of "Old". The same
    // insertion moves the shown recording from index 0 to 1, and the selection has to follow it.
    const Storage& r = frame->Session().Recordings()[0];
    EXPECT_EQ(r.GetTitle(), U8("Žive 2"));
    EXPECT_EQ(r.GetInterval(), 1000);
    EXPECT_EQ(r.GetSerial(), 2317);
    EXPECT_EQ(r.flowUnit, 1);
    EXPECT_EQ(r.pressureOffset, 102);
    EXPECT_EQ(r.pressureGain, 4);
    EXPECT_EQ(r.pressureGainHundredths, 9);
    EXPECT_EQ(r.pressureUnit, 112);
    EXPECT_EQ(Inside(frame).m_liveRecordingUid, r.GetUid());
    EXPECT_EQ(frame->Session().Recordings()[1].GetTitle(), "Old");
    EXPECT_EQ(frame->Session().Selected(), 1); // still the recording the graph shows
    ASSERT_EQ(Inside(frame).m_list->GetItemCount(), 2);
    EXPECT_EQ(Inside(frame).m_list->GetItemText(0, 0), U8("Žive 2"));

    // The displays' unit labels follow the block's units.
    const UnitTexts units = ComputeUnitTexts({1, FlowUnitLitresPerSecond, PressureUnitPsi}, true, false);
    // Both texts are dereferenced below, so the test has to stop here if either is absent.
    ASSERT_TRUE(units.pressureUnit && units.flowUnitLabel);
    EXPECT_EQ(Inside(frame).m_pressureUnitLabel->GetLabel(), *units.pressureUnit);
    EXPECT_NE(Inside(frame).m_pressureUnitLabel->GetLabel(), barLabel);
    EXPECT_EQ(Inside(frame).m_flowUnitLabel->GetLabel(), *units.flowUnitLabel);
}

TEST_F(LiveWindow, TicksAppendEverySampleOnceAndShowTheNewest) {
    SetHeader([](vlog::Header& h) { h.rateWord = kTenPerSecond; });
    Start();
    ASSERT_TRUE(Running());
    EXPECT_EQ(Inside(frame).m_liveTimer.GetInterval(), 1000); // never faster than a second
    EXPECT_EQ(frame->Session().Recordings()[0].GetInterval(), 100);

    // Start has already left a new recording in the workspace. Marking it saved here makes the
    // later check on Saved() speak for the ticks alone.
    frame->Session().MarkSaved();
    for (int i = 0; i < 30; ++i)
        Tick(1000);
    // The 30 ticks above bring 300 samples. The 9000 ms gap makes 90 due: its own tick takes 74,
    // the first Tick(0) the other 16, the second finds none, and the last tick adds 10. That gives
    // 400 samples, or 40.0 s at 100 ms each.
    for (int64_t gap : {9000, 0, 0, 1000})
        Tick(gap); // 90 waiting: a full block of 74, then the rest
    const Storage& r = frame->Session().Recordings()[0];
    ASSERT_EQ(r.GetSampleCount(), 400);
    EXPECT_EQ(logger().LivePending(), 0u);
    const Storage expected = Expected(r, 400);
    EXPECT_EQ(r.time, expected.time);
    EXPECT_EQ(r.flow, expected.flow);
    EXPECT_EQ(r.pressure, expected.pressure);
    EXPECT_EQ(r.volume, expected.volume);

    EXPECT_FALSE(frame->Session().Saved());
    EXPECT_EQ(frame->Session().Selected(), 0);
    EXPECT_FLOAT_EQ(Inside(frame).m_lastLiveTime, 40.0f);
    EXPECT_EQ(Inside(frame).m_clock->GetValue(), "00:00:40");
    EXPECT_EQ(Inside(frame).m_flowDisplay->GetValue(), wxString::Format("%.0f", r.flow.back()));
    EXPECT_EQ(Inside(frame).m_pressureDisplay->GetValue(), wxString::Format("%.1f", r.pressure.back()));
    EXPECT_EQ(Inside(frame).m_list->GetItemText(0, 3), "00:40");
    // The summary columns follow the run's growth.
    EXPECT_EQ(Inside(frame).m_list->GetItemText(0, 5), FormatPeakFlowColumn(Summarise(r), FlowUnitLitresPerMinute));
    EXPECT_EQ(Inside(frame).m_list->GetItemText(0, 6), FormatPressureRangeColumn(Summarise(r)));
}

// Each tick hands the curves only its new samples; the graph after many ticks (a target flow,
// pressure on the right, a marker kept across ticks) is the one the recording drawn whole gives.
TEST_F(LiveWindow, TickedGraphHasThePixelsOfTheRecordingDrawnWhole) {
    SetHeader([](vlog::Header& h) { h.rateWord = kTenPerSecond; });
    frame->SetSize(wxSize(1000, 700));
    frame->Show();
    wxCommandEvent pressure(wxEVT_BUTTON, ID_SHOW_PRESSURE);
    frame->OnGraphMode(pressure);
    Start();
    Tick(1000);
    // Raw flows stay below 16384, so 20000 lies above whatever the source can give. ShowRecording
    // hands the target to the graph before the remaining ticks, which then have to keep the
    // range's top while they append.
    frame->Session().Recordings()[0].SetTargetFlow(20000); // above every flow: it sets the range's top
    frame->ShowRecording(0);
    // Steps 3, 10, 17 and 24 do not move the clock and bring nothing. The other 21 bring ten
    // samples each, so with the first tick the graph ends at 220 points.
    for (int i = 0; i < 25; ++i)
        Tick(i % 7 == 3 ? 0 : 1000); // some blocks empty
    // Set after the last tick and before the first paint, so both images include the marker. The
    // check at the end shows that drawing the recording whole leaves it on.
    Inside(frame).m_graph.FlowCurve()->markerShown = true;

    auto paint = [&] {
        const wxSize size = Inside(frame).m_plot->GetClientSize();
        wxBitmap bitmap(size.x, size.y, 24);
        {
            // The inner scope ends the memory DC before the bitmap is converted, because a bitmap
            // should not be read while it is still selected into a DC.
            wxMemoryDC dc(bitmap);
            Inside(frame).m_plot->PaintOn(dc);
        }
        return bitmap.ConvertToImage();
    };
    const mpFXYVector& flow = *Inside(frame).m_graph.FlowCurve();
    // The limits are copied as numbers because flow refers to the curve itself, which
    // ShowRecording fills again below. Without the copy the later comparisons would set the curve
    // against itself.
    const double bounds[] = {flow.MinX(), flow.MaxX(), flow.MinY(), flow.MaxY()};
    const wxImage ticked = paint();
    ASSERT_EQ(flow.PointCount(), frame->Session().Recordings()[0].time.size());

    frame->ShowRecording(0);
    EXPECT_EQ(flow.MinX(), bounds[0]);
    EXPECT_EQ(flow.MaxX(), bounds[1]);
    EXPECT_EQ(flow.MinY(), bounds[2]);
    EXPECT_DOUBLE_EQ(flow.MaxY(), 20000.5);
    EXPECT_EQ(flow.MaxY(), bounds[3]);
    const wxImage whole = paint();
    // The sizes must match before memcmp, which reads width * height * 3 bytes from both images,
    // one byte each for red, green and blue.
    ASSERT_EQ(ticked.GetSize(), whole.GetSize());
    EXPECT_EQ(memcmp(ticked.GetData(), whole.GetData(),
                     static_cast<size_t>(whole.GetWidth()) * whole.GetHeight() * 3),
              0);
    EXPECT_TRUE(flow.markerShown);
}

TEST_F(LiveWindow, FlowDisplayFollowsTheFlowUnit) {
    struct Case {
        // The expected texts are 1234 L/min in each unit: 1234 / 60 = 20.57 L/s, 1234 * 0.06 =
        // 74.04 m³/h and 1234 / 3.785 = 326.0 GPM.
        uint8_t code;
        const char* flow;
    } cases[] = {{1, "1234"}, {2, "20.57"}, {4, "74.04"}, {8, "326.0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flow);
        vlog::Reset();
        logger().SetLiveSource([](uint64_t, uint32_t) { return vlog::Sample{1234, 600}; });
        vlog::Header h = vlog::DefaultHeader();
        h.flowUnitMarker = 5;
        h.flowUnitCode = c.code;
        logger().SetHeader(h);
        // Recordings of earlier rounds stay in the workspace, but each start puts its own in
        // front, so index 0 is this round's. The Stop at the end of the loop lets the next round
        // start from an idle window.
        Start();
        Tick(2000);
        EXPECT_EQ(Inside(frame).m_flowDisplay->GetValue(), c.flow);
        EXPECT_EQ(Inside(frame).m_flowDisplay->GetValue(),
                  FormatFlowReading(frame->Session().Recordings()[0].flow.back(), TheSettings().Units().flow));
        // (600 - 102) / 4.09 PSI in bar
        EXPECT_EQ(Inside(frame).m_pressureDisplay->GetValue(), "8.4");
        Stop();
    }
}

TEST_F(LiveWindow, ClockHoursCountModuloADay) {
    Start();
    // A run that has lasted 25 hours: the next sample stands at 90001 s.
    frame->Session().Recordings()[0].sampleCount = 90000;
    Tick(1000);
    EXPECT_EQ(Inside(frame).m_clock->GetValue(), "01:00:01");
    EXPECT_FLOAT_EQ(Inside(frame).m_lastLiveTime, 90001.0f);
}

TEST_F(LiveWindow, AnEmptyBlockStillRefreshesAndMarksUnsaved) {
    Start();
    frame->Session().MarkSaved();
    Tick(0);
    EXPECT_EQ(frame->Session().Recordings()[0].GetSampleCount(), 0);
    EXPECT_FALSE(frame->Session().Saved());
    EXPECT_EQ(frame->Session().Selected(), 0);
}

TEST_F(LiveWindow, StopSwitchesLoggingOffAndKeepsTheLastBlock) {
    Start();
    Tick(3000);
    // Two samples become due without a tick, so it is left to Stop to fetch them: 3 from the tick
    // and 2 from the stop make 5. The log is cleared here so that the single status request
    // counted below belongs to the stop.
    vlog::AdvanceTime(2000);
    vlog::ClearLog();
    Stop();
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(log.errors.empty());
    EXPECT_FALSE(logger().LiveLogging());
    EXPECT_EQ(vlog::LogOf(vlog::kReqStatus).size(), 1u);
    EXPECT_EQ(logger().LiveDelivered(), 5u);
    EXPECT_EQ(frame->Session().Recordings()[0].GetSampleCount(), 5);
    EXPECT_EQ(frame->Session().Recordings()[0].flow, Expected(frame->Session().Recordings()[0], 5).flow);
}

// Unplugged for good: the run waits five seconds of ticks for the logger, then ends with what
// came; the logger, still logging, is switched off by the status poll once it is seen again.
TEST_F(LiveWindow, AnUnplugDuringTheRunIsWaitedForThenReportedAndStopped) {
    Start();
    Tick(2000);
    vlog::Device().Unplug();
    // These ticks take the outage to 5000 ms and the run still waits, without an error. The next
    // one, at 6000 ms, ends it.
    for (int i = 0; i < 5; ++i) {
        Tick(1000);
        EXPECT_TRUE(log.errors.empty());
        EXPECT_TRUE(Running());
        EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0),
                  "The logger is not answering: waiting for it to come back");
    }
    Tick(1000);
    // One error reports the lost connection, the other the request to switch logging off, which
    // could not reach the unplugged logger. That is why LiveLogging is still true below, until the
    // status poll finds the logger again.
    ASSERT_EQ(log.errors.size(), 2u);
    EXPECT_EQ(log.errors[0],
              "USB Connection Lost: STOP operation immediately and Restart Flowmeter AND software");
    EXPECT_EQ(log.errors[1],
              "Chyba USB: SetLogging selhalo: Vypnete prutokomer a restartujte software");
    EXPECT_TRUE(Idle());
    EXPECT_EQ(frame->Session().Recordings()[0].GetSampleCount(), 2); // what arrived is kept
    EXPECT_TRUE(logger().LiveLogging());

    StatusTick(); // still away: nothing to do
    EXPECT_TRUE(logger().LiveLogging());
    vlog::Device().Replug();
    StatusTick();
    EXPECT_FALSE(logger().LiveLogging());
    EXPECT_EQ(logger().LivePending(), 0u);
}

TEST_F(LiveWindow, ALoggerStillLoggingFromBeforeGivesARunOfItsOwnSamples) {
    {
        // Switches logging on through a connection of its own and drops that connection without
        // switching it off, as a program that was killed would. The scope ends it before the
        // window starts its run.
        ArdoUSB killed;
        ASSERT_TRUE(killed.SetLogging(true));
    }
    vlog::AdvanceTime(4000);
    Start();
    ASSERT_TRUE(Running());
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0),
              "The logger was still logging from before: its 4 earlier samples are not part of "
              "this run");
    for (int i = 0; i < 3; ++i)
        Tick(1000);
    Stop();
    ASSERT_EQ(frame->Session().Recordings()[0].GetSampleCount(), 3);
    // Expected counts from sample 0, so this also shows that the logger numbers the new run afresh
    // and that none of the four earlier samples leaked in.
    EXPECT_EQ(frame->Session().Recordings()[0].flow, Expected(frame->Session().Recordings()[0], 3).flow);
}

// A logger away for 50 ms that lost its power on the way: the run waits, switches it on again
// and keeps the two samples it never got as a gap in time; the status line and the stop say
// how many. With PULVANE_SCREENSHOT_DIR set the window is saved there as live-gap.png.
TEST_F(LiveWindow, ARunAfterADisconnectShowsItsGap) {
    frame->Move(0, 0);
    frame->SetSize(1000, 640);
    frame->Show();
    Start();
    for (int i = 0; i < 20; ++i)
        Tick(1000);
    // The first tick after this falls at 21 s and finds no logger; the one at 22 s finds it back
    // and switches logging on again. The next sample to arrive stands at 23 s.
    vlog::Device().VanishAt(1, 50, true);
    Tick(1000); // away
    EXPECT_TRUE(log.errors.empty());
    Tick(1000); // back with its logging off
    EXPECT_TRUE(logger().LiveLogging());
    const wxString lost = "2 samples of the live run never arrived from the logger: the recording "
                          "keeps their time as a gap";
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), lost);
    for (int i = 0; i < 20; ++i)
        Tick(1000);
    EXPECT_TRUE(log.errors.empty());
    const Storage& r = frame->Session().Recordings()[0];
    // 20 samples before the gap and 20 after it. Position and time part there: time[i] is i + 1
    // seconds up to index 19 and i + 3 from index 20 on.
    ASSERT_EQ(r.GetSampleCount(), 40);
    EXPECT_FLOAT_EQ(r.time[19], 20.0f);
    EXPECT_FLOAT_EQ(r.time[20], 23.0f); // 21 and 22 never arrived
    EXPECT_FLOAT_EQ(r.time[39], 42.0f);
    // Lets pending layout and paint events run, since the picture below is taken from the real
    // window and not from a separate paint call.
    for (int i = 0; i < 20; ++i)
        wxTheApp->ProcessIdle(), wxYield();

    CloseSplashScreens();
    GdkWindow* window = gtk_widget_get_window(frame->GetHandle());
    ASSERT_NE(window, nullptr);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                 gdk_window_get_height(window));
    ASSERT_NE(shot, nullptr);
    if (const char* dir = std::getenv("PULVANE_SCREENSHOT_DIR")) {
        const std::string path = std::string(dir) + "/live-gap.png";
        EXPECT_TRUE(gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr)) << path;
    }
    // gdk_pixbuf_get_from_window hands over a new reference, so the test has to release it whether
    // or not the picture was saved.
    g_object_unref(shot);

    Stop();
    EXPECT_TRUE(Idle());
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), lost);
}

TEST_F(LiveWindow, NoLoggerAtStartChangesNothing) {
    vlog::RemoveAllDevices();
    frame->Session().Recordings().push_back(Recording("Old"));
    Start();
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0], U8("Nebylo zjišteno žádné pripojení USB: Znovu vložte kabel USB"));
    EXPECT_TRUE(Idle());
    EXPECT_EQ(frame->Session().Recordings().size(), 1u);
}

TEST_F(LiveWindow, ARefusedLoggingStartReportsZeroAndMakesNoRecording) {
    // Makes the logger refuse the switch-on request. The message carries 0 and not the injected
    // -1, and the refusal comes before a recording is added, so the workspace stays empty.
    vlog::Device().FailNext(vlog::kReqLiveLogging, -1);
    Start();
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0],
              U8("USB komunikace se nezdarila: 0 SetLogging selhal: Restartujte vše"));
    EXPECT_TRUE(frame->Session().Recordings().empty());
    // The three parts are checked singly because neither Running nor Idle holds here: the buttons
    // stay as for a run while the timer is off. Stop is what brings the window back to idle, once
    // the fault is cleared.
    EXPECT_FALSE(Inside(frame).m_liveStartButton->IsEnabled());
    EXPECT_TRUE(Inside(frame).m_liveStopButton->IsEnabled());
    EXPECT_FALSE(Inside(frame).m_liveTimer.IsRunning());
    vlog::Device().ClearFaults();
    Stop();
    EXPECT_TRUE(Idle());
}

TEST_F(LiveWindow, DeletingTheLiveRecordingEndsTheRun) {
    frame->Session().Recordings().push_back(Recording("Old"));
    Start();
    Tick(2000);
    // The user deletes the live recording (row 0) during the run.
    Inside(frame).m_list->Select(0);
    Inside(frame).m_list->Focus(0);
    wxCommandEvent del(wxEVT_BUTTON, ID_DELETE_RECORDING);
    wxTEST_DIALOG(frame->OnDeleteRecording(del), wxExpectModal<wxMessageDialog>(wxID_YES));
    ASSERT_EQ(frame->Session().Recordings().size(), 1u);
    // The tick no longer finds a recording with the run's uid. It ends the run and switches the
    // logger off without an error, although "Old" now stands at index 0, where the live recording
    // was.
    Tick(2000);
    EXPECT_TRUE(log.errors.empty());
    EXPECT_TRUE(Idle());
    EXPECT_FALSE(logger().LiveLogging());
    EXPECT_EQ(frame->Session().Recordings()[0].GetTitle(), "Old");
    EXPECT_EQ(frame->Session().Recordings()[0].GetSampleCount(), 1); // nothing appended to it
}

TEST_F(LiveWindow, AReplacedWorkspaceEndsTheRunAndAMovedRecordingIsStillFound) {
    Start();
    Tick(2000);
    // Something puts a recording in front: the tick still appends to the run's own one.
    frame->Session().Recordings().insert(frame->Session().Recordings().begin(), Recording("Front"));
    Tick(1000);
    // The run is followed by uid, not by index: its recording has moved to 1 and holds 2 + 1
    // samples, and the selection goes with it.
    EXPECT_EQ(frame->Session().Recordings()[1].GetSampleCount(), 3);
    EXPECT_EQ(frame->Session().Recordings()[0].GetSampleCount(), 1);
    EXPECT_EQ(frame->Session().Selected(), 1);
    EXPECT_TRUE(Running());

    // An open or a download replaces the Workspace.
    Workspace opened;
    opened.push_back(Recording("Opened"));
    frame->Session().Recordings() = std::move(opened);
    frame->RefreshRecordingList();
    Tick(1000);
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(log.errors.empty());
    EXPECT_EQ(frame->Session().Recordings()[0].GetSampleCount(), 1);
}

TEST_F(LiveWindow, CommandsThatWouldChangeTheRunAreRefusedWhileItIsOn) {
    frame->Session().Recordings().push_back(Recording("Old"));
    Start();
    Tick(2000);
    ASSERT_TRUE(Running());
    struct Case {
        const char* what;
        void (MainFrame::*handler)(wxCommandEvent&);
        int id;
    } cases[] = {
        {"open", &MainFrame::OnOpenWorkspace, ID_OPEN_BUTTON},
        {"download", &MainFrame::OnDownload, ID_DOWNLOAD},
        {"erase", &MainFrame::OnEraseMemory, ID_ERASE_MEMORY},
        {"device settings", &MainFrame::OnDeviceSettings, ID_DEVICE_SETTINGS},
    };
    // The handlers are called directly, so each has to refuse by itself. The log is cleared per
    // command to show that the refusal comes before any request is sent.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vlog::ClearLog();
        wxString told, title;
        wxCommandEvent e(wxEVT_BUTTON, c.id);
        wxTEST_DIALOG((frame->*c.handler)(e), ExpectModalDo<wxMessageDialog>([&](auto* d) {
                          told = d->GetMessage();
                          title = d->GetCaption();
                          return static_cast<int>(wxID_OK);
                      }));
        EXPECT_EQ(told, U8("Probíhá živé nahrávání. Nejprve ho zastavte."));
        EXPECT_EQ(title, "Live recording");
        EXPECT_TRUE(vlog::Log().empty()) << "nothing is sent to the logger";
        EXPECT_TRUE(Running());
        ASSERT_EQ(frame->Session().Recordings().size(), 2u);
        EXPECT_EQ(frame->Session().Recordings()[0].GetUid(), Inside(frame).m_liveRecordingUid);
        EXPECT_EQ(frame->Session().Recordings()[1].GetTitle(), "Old");
    }
    EXPECT_TRUE(log.errors.empty());
    Tick(1000);
    EXPECT_EQ(frame->Session().Recordings()[0].GetSampleCount(), 3) << "the run went on undisturbed";

    // Once stopped, the commands run again: erase asks its own question.
    Stop();
    wxCommandEvent erase(wxEVT_BUTTON, ID_ERASE_MEMORY);
    // Answering Cancel proves that the command gets as far as its own question again, without
    // erasing anything.
    wxTEST_DIALOG(frame->OnEraseMemory(erase),
                  wxExpectModal<wxMessageDialog>(wxID_CANCEL).Describe("erase question"));
}

TEST_F(LiveWindow, ReadoutsShowTheRunAlsoWithAMeasurementToolAndNotAfterwardsForAnother) {
    logger().SetLiveSource([](uint64_t, uint32_t) { return vlog::Sample{1234, 600}; });
    frame->Session().Recordings().push_back(Recording("Old"));
    frame->SetSize(wxSize(1200, 760));
    frame->Show();
    for (int i = 0; i < 5; ++i)
        wxYield();
    wxCommandEvent measure(wxEVT_BUTTON, ID_MEASURE_FLOW);
    frame->OnMeasureFlow(measure);
    Start();
    EXPECT_EQ(Inside(frame).m_flowDisplay->GetValue(), "0.0") << "a new run starts from zero";
    Tick(3000);
    const wxString flow = Inside(frame).m_flowDisplay->GetValue();
    const wxString pressure = Inside(frame).m_pressureDisplay->GetValue();
    EXPECT_EQ(flow, "1234");
    EXPECT_EQ(pressure, "8.4");
    EXPECT_EQ(Inside(frame).m_clock->GetValue(), "00:00:03");

    // A click on the graph with the flow tool: the curve reports its sample while it paints.
    auto clickAndPaint = [&](int x) {
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.m_x = x;
        down.m_y = 100;
        down.m_leftDown = true;
        Inside(frame).m_plot->OnMouseLeftDown(down);
        const wxSize size = Inside(frame).m_plot->GetClientSize();
        wxBitmap bitmap(size.x, size.y, 24);
        wxMemoryDC dc(bitmap);
        Inside(frame).m_plot->PaintOn(dc);
    };
    clickAndPaint(5);
    EXPECT_FALSE(frame->Session().Recordings()[0].flowMeasurement.empty()) << "the measurement is kept";
    EXPECT_EQ(Inside(frame).m_flowDisplay->GetValue(), flow);
    EXPECT_EQ(Inside(frame).m_pressureDisplay->GetValue(), pressure);
    EXPECT_EQ(Inside(frame).m_clock->GetValue(), "00:00:03");

    // The user shows the other recording during the run: the read-outs stay with the run.
    Inside(frame).m_list->Select(1);
    EXPECT_EQ(frame->Session().Selected(), 1);
    EXPECT_EQ(Inside(frame).m_flowDisplay->GetValue(), flow);
    // Takes the selection off row 1, so that the Select(1) after the stop changes the row's state
    // again. The tick below brings the selection back to the run at index 0.
    Inside(frame).m_list->Select(1, false);

    // After the stop the run's values stay while it is shown ...
    Tick(1000);
    frame->OnMeasureFlow(measure); // tool off
    Stop();
    EXPECT_EQ(frame->Session().Selected(), 0);
    EXPECT_EQ(Inside(frame).m_flowDisplay->GetValue(), flow);
    EXPECT_EQ(Inside(frame).m_clock->GetValue(), "00:00:04");
    // ... and go when another recording is shown.
    Inside(frame).m_list->Select(1);
    EXPECT_EQ(frame->Session().Selected(), 1);
    EXPECT_EQ(Inside(frame).m_flowDisplay->GetValue(), "0.0");
    EXPECT_EQ(Inside(frame).m_pressureDisplay->GetValue(), "0.0");
    EXPECT_EQ(Inside(frame).m_clock->GetValue(), kwxLCDClock::FormatSeconds(0));
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(LiveWindow, StatusPollShowsGaugesColoursAndRemainingTime) {
    // The gauge shows three times the battery reading, such as 3 * 117 = 351. 117 and 116 lie on
    // either side of the step from green to orange. The red row comes last because the unplugged
    // check at the end expects that colour to remain.
    struct Case {
        uint16_t battery;
        int value;
        wxColour bar;
    } cases[] = {{117, 351, wxColour(0, 255, 0)},
                 {116, 348, wxColour(240, 160, 0)},
                 {58, 174, wxColour(255, 0, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.battery);
        logger().SetBattery(c.battery);
        StatusTick();
        EXPECT_EQ(Inside(frame).m_batteryGauge->GetValue(), c.value);
        EXPECT_EQ(Inside(frame).m_batteryGauge->GetForegroundColour(), c.bar);
        EXPECT_EQ(Inside(frame).m_batteryGauge->GetBackgroundColour(), wxColour(236, 233, 216));
    }
    // An empty logger at one sample a second.
    EXPECT_EQ(Inside(frame).m_memoryGauge->GetValue(), 0);
    EXPECT_EQ(Inside(frame).m_deviceStatus->GetLabel(), U8("Recording time left: 12 hours 8 minutes"));

    // 30000 bytes free: 101062 sample bytes and one table entry.
    vlog::ImageBuilder image;
    image.AddIncidentBytes({2024, 1, 1, 0, 0, 0}, std::vector<uint8_t>(101062, 0));
    ASSERT_TRUE(logger().SetMemory(image.Build()));
    ASSERT_EQ(logger().FreeMemory(), 30000u);
    StatusTick();
    // This fits three bytes for each one-second sample: 30000 / 3 = 10000 s, which is 2 hours 46
    // minutes and 40 seconds, and the seconds are dropped.
    EXPECT_EQ(Inside(frame).m_deviceStatus->GetLabel(), U8("Recording time left: 2 hours 46 minutes"));
    EXPECT_EQ(Inside(frame).m_memoryGauge->GetValue(), 539);

    // The logger goes away: the status line says so, empty gauges, colours as they were.
    vlog::Device().Unplug();
    StatusTick();
    EXPECT_EQ(Inside(frame).m_deviceStatus->GetLabel(), "No logger connected");
    EXPECT_EQ(Inside(frame).m_memoryGauge->GetValue(), 0);
    EXPECT_EQ(Inside(frame).m_batteryGauge->GetValue(), 0);
    EXPECT_EQ(Inside(frame).m_batteryGauge->GetForegroundColour(), wxColour(255, 0, 0));
    EXPECT_TRUE(log.errors.empty());
}
