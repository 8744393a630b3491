// The measurement tools: switching them, the sample a click picks, the read-outs and what the
// recording keeps.
#include "app/CommandIds.h"
#include "ui/FrameAccess.h"
#include "lcd/LCDDisplay.h"
#include "plot/PlotEvents.h"
#include "ui/graph_fixture.h"

#include <cstdlib>
#include <wx/statusbr.h>

using namespace graphtest;

namespace {

class Measuring : public GraphWindow {
protected:
    // flowUnit is the settings file's flow unit line.
    void OpenWith(const char* flowUnit = "0") {
        Open({"1", "98", "0", "0", flowUnit, "0", "0"});
        // Samples at 1, 2, 3 and 4 s, made while the setting named this flow unit.
        shown = Add(MakeRecording("Pamet 1", {10, 20, 30, 25}, {2.0f, 2.5f, 3.25f, 2.75f}));
        other = Add(MakeRecording("Pamet 2", {12.6f, 12.6f}, {1.0f, 1.0f}));
        frame->Session().Recordings()[shown].flowUnit = frame->Session().Recordings()[other].flowUnit =
            std::atoi(flowUnit);
        Paint();
        frame->ShowRecording(shown);
        Paint();
    }
    // A view where abscissa 2.5 is at the centre and one second is 10 px.
    void FixView() {
        Plot().SetScaleX(10);
        Plot().SetCenterX(2.5);
        Paint();
    }
    wxString FlowShown() { return Inside(frame).m_flowDisplay->GetValue(); }
    wxString PressureShown() { return Inside(frame).m_pressureDisplay->GetValue(); }
    wxString ClockShown() { return Inside(frame).m_clock->GetValue(); }
    const Storage& Shown() { return frame->Session().Recordings()[shown]; }
    int MiddleY() { return Plot().GetScreenHeight() / 2; }

    int shown = 0, other = 0;
};

TEST_F(Measuring, AtMostOneToolIsOn) {
    OpenWith();
    Command(&MainFrame::OnMeasureFlow, ID_MEASURE_FLOW);
    EXPECT_TRUE(Inside(frame).m_graph.State().measureFlow);
    EXPECT_TRUE(Plot().GetCursorPrimary());
    EXPECT_TRUE(LooksPressed(Inside(frame).m_measureFlowButton));

    Command(&MainFrame::OnMeasurePressure, ID_MEASURE_PRESSURE);
    EXPECT_TRUE(Inside(frame).m_graph.State().measurePressure);
    EXPECT_TRUE(Plot().GetCursorSecondary());
    EXPECT_TRUE(LooksPressed(Inside(frame).m_measurePressureButton));
    EXPECT_FALSE(Inside(frame).m_graph.State().measureFlow);
    EXPECT_FALSE(Plot().GetCursorPrimary());
    EXPECT_FALSE(LooksPressed(Inside(frame).m_measureFlowButton));

    Command(&MainFrame::OnMeasureFlow, ID_MEASURE_FLOW);
    EXPECT_TRUE(Inside(frame).m_graph.State().measureFlow);
    EXPECT_FALSE(Inside(frame).m_graph.State().measurePressure);
    EXPECT_FALSE(Plot().GetCursorSecondary());

    Command(&MainFrame::OnMeasureFlow, ID_MEASURE_FLOW);
    EXPECT_FALSE(Inside(frame).m_graph.State().measureFlow || Inside(frame).m_graph.State().measurePressure);
    EXPECT_FALSE(Plot().GetCursorPrimary() || Plot().GetCursorSecondary());
    EXPECT_FALSE(LooksPressed(Inside(frame).m_measureFlowButton));
    // The graph mode is kept throughout.
    EXPECT_EQ(Layers().size(), 6u);
}

TEST_F(Measuring, AClickPicksTheSampleNearestInTime) {
    OpenWith();
    Command(&MainFrame::OnMeasureFlow, ID_MEASURE_FLOW);
    FixView();
    struct Case {
        int x; // window x
        const char* flow;
        long seconds;
    } cases[] = {
        {Plot().GetScreenWidth() / 2, "20", 2}, // 2.5 s: halfway, the earlier sample wins
        {5, "10", 1},                           // left of the first sample
        {Plot().GetScreenWidth() - 5, "25", 4}, // right of the last
        {WindowX(2.9), "30", 3},
    };
    for (const Case& c : cases) {
        ClickAt(c.x, MiddleY());
        EXPECT_EQ(FlowShown(), c.flow) << c.x;
        EXPECT_EQ(ClockShown(), kwxLCDClock::FormatSeconds(c.seconds)) << c.x;
        EXPECT_EQ(Shown().flowMeasurement, c.flow) << c.x;
    }
    // The marker sits at the pointer's x and the sample's height; the legend lists it.
    EXPECT_TRUE(Inside(frame).m_graph.FlowCurve()->markerShown);
    EXPECT_DOUBLE_EQ(Inside(frame).m_graph.FlowCurve()->markerY, 30);
    EXPECT_FLOAT_EQ(static_cast<float>(Inside(frame).m_graph.FlowCurve()->markerZ), Shown().volume[2]);
    EXPECT_GT(Inside(frame).m_graph.Legend()->GetSize().y, 20);

    // Dragging moves the cursor along the curve.
    DragTo(5, MiddleY());
    EXPECT_EQ(FlowShown(), "10");
    EXPECT_EQ(frame->Session().Recordings()[other].flowMeasurement, "");
}

TEST_F(Measuring, FlowReadOutFollowsTheFlowUnit) {
    struct Case {
        const char* unit;
        const char* text;
    } cases[] = {{"0", "13"}, {"1", "12.60"}, {"2", "12.60"}, {"3", "12.6"}};
    for (const Case& c : cases) {
        OpenWith(c.unit);
        frame->ShowRecording(other); // flow 12.6
        Command(&MainFrame::OnMeasureFlow, ID_MEASURE_FLOW);
        ClickAt(Plot().GetScreenWidth() / 2, MiddleY());
        EXPECT_EQ(FlowShown(), c.text) << c.unit;
        EXPECT_EQ(frame->Session().Recordings()[other].flowMeasurement, c.text) << c.unit;
        TearDown();
        frame = nullptr;
    }
}

TEST_F(Measuring, VolumeGraphShowsTheVolumeButKeepsNothing) {
    OpenWith("1");
    Command(&MainFrame::OnGraphMode, ID_SHOW_VOLUME);
    Command(&MainFrame::OnMeasureFlow, ID_MEASURE_FLOW);
    FixView();
    ClickAt(5, MiddleY());
    EXPECT_EQ(FlowShown(), wxString::Format("%.2f", Shown().volume[0]));
    EXPECT_EQ(ClockShown(), kwxLCDClock::FormatSeconds(1));
    EXPECT_TRUE(Shown().flowMeasurement.empty());
    EXPECT_TRUE(Inside(frame).m_graph.VolumeCurve()->markerShown);
}

TEST_F(Measuring, PressureAloneIsMeasuredByTheFlowTool) {
    OpenWith();
    Command(&MainFrame::OnGraphMode, ID_SHOW_FLOW);         // flow off
    Command(&MainFrame::OnGraphMode, ID_SHOW_PRESSURE); // pressure alone
    FixView();
    // The pressure tool has nothing to act on here.
    Command(&MainFrame::OnMeasurePressure, ID_MEASURE_PRESSURE);
    ClickAt(WindowX(3), MiddleY());
    EXPECT_EQ(PressureShown(), "0.0");
    EXPECT_TRUE(Shown().pressureMeasurement.empty());

    Command(&MainFrame::OnMeasureFlow, ID_MEASURE_FLOW);
    FixView();
    ClickAt(WindowX(3), MiddleY());
    EXPECT_EQ(PressureShown(), "3.25");
    EXPECT_EQ(Shown().pressureMeasurement, "3.25");
    EXPECT_EQ(ClockShown(), kwxLCDClock::FormatSeconds(3));
    EXPECT_EQ(FlowShown(), "30"); // the flow of the same instant
    EXPECT_TRUE(Shown().flowMeasurement.empty());
    EXPECT_TRUE(Inside(frame).m_graph.PressureCurve()->markerShown);
    EXPECT_EQ(Inside(frame).m_graph.PressureCurve()->markerZ, -1); // one legend line only
}

TEST_F(Measuring, PressureToolReadsTheRightHandCurve) {
    OpenWith();
    Command(&MainFrame::OnGraphMode, ID_SHOW_PRESSURE); // flow with pressure
    Command(&MainFrame::OnMeasurePressure, ID_MEASURE_PRESSURE);
    FixView();
    ClickAt(WindowX(4), MiddleY());
    EXPECT_EQ(PressureShown(), "2.75");
    EXPECT_EQ(Shown().pressureMeasurement, "2.75");
    // Flow and clock of the same instant: one sample, not a mix of two.
    EXPECT_EQ(FlowShown(), "25");
    EXPECT_EQ(ClockShown(), kwxLCDClock::FormatSeconds(4));
    EXPECT_TRUE(Shown().flowMeasurement.empty());
    EXPECT_TRUE(Inside(frame).m_graph.PressureCurveRight()->markerShown);
    EXPECT_DOUBLE_EQ(Inside(frame).m_graph.PressureCurveRight()->markerY, 2.75);
    EXPECT_FALSE(Inside(frame).m_graph.FlowCurve()->markerShown);
}

TEST_F(Measuring, TheReadOutBoxNamesItsTimeAndGoesWithTheTool) {
    OpenWith();
    Command(&MainFrame::OnMeasureFlow, ID_MEASURE_FLOW);
    FixView();
    ClickAt(WindowX(3), MiddleY());
    const wxSize legend = Inside(frame).m_graph.Legend()->GetSize();
    ASSERT_GT(legend.y, 20);
    EXPECT_DOUBLE_EQ(Inside(frame).m_graph.FlowCurve()->markerX, 3);
    // Its first line names the sample's time: one line more than the flow and the volume.
    wxMemoryDC measure;
    measure.SetFont(Inside(frame).m_graph.Legend()->font);
    const int lineHeight = measure.GetTextExtent("Time 00:03").y;
    EXPECT_GE(legend.y, 3 * lineHeight);

    Command(&MainFrame::OnMeasureFlow, ID_MEASURE_FLOW); // tool off
    Paint();
    EXPECT_FALSE(Inside(frame).m_graph.FlowCurve()->markerShown);
    EXPECT_EQ(Inside(frame).m_graph.Legend()->GetSize().y, 10); // nothing listed
}

TEST_F(Measuring, NothingIsShownOrStoredWithoutAShownRecording) {
    OpenWith();
    frame->Session().Select(-1);
    for (int curve : {1, 2}) {
        mpMeasurementEvent event(3.0, 12.6,
                                 curve == 1 ? mpMeasurementEvent::Axis::Primary
                                            : mpMeasurementEvent::Axis::Secondary);
        frame->OnMeasurement(event);
    }
    EXPECT_EQ(FlowShown(), "0.0");
    EXPECT_EQ(PressureShown(), "0.0");
    for (const Storage& s : frame->Session().Recordings()) {
        EXPECT_TRUE(s.flowMeasurement.empty());
        EXPECT_TRUE(s.pressureMeasurement.empty());
    }
}

// The read-outs belong to one instant of one recording: the status line names both, and
// another recording shown clears them rather than pass them off as its own.
TEST_F(Measuring, ReadOutsSayWhichRecordingAndInstantAndGoWithIt) {
    OpenWith();
    Command(&MainFrame::OnGraphMode, ID_SHOW_PRESSURE);
    Command(&MainFrame::OnMeasureFlow, ID_MEASURE_FLOW);
    FixView();
    ClickAt(WindowX(3), MiddleY());
    EXPECT_EQ(FlowShown(), "30");
    EXPECT_EQ(PressureShown(), "3.25");
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Read-outs: Pamet 1 at 00:00:03");
    frame->ShowRecording(other);
    EXPECT_EQ(FlowShown(), "0.0");
    EXPECT_EQ(PressureShown(), "0.0");
    EXPECT_EQ(ClockShown(), kwxLCDClock::FormatSeconds(0));
}

TEST_F(Measuring, AClickOnAnEmptyGraphSendsNothing) {
    Open();
    Paint();
    Command(&MainFrame::OnMeasureFlow, ID_MEASURE_FLOW);
    ClickAt(Plot().GetScreenWidth() / 2, Plot().GetScreenHeight() / 2);
    EXPECT_EQ(FlowShown(), "0.0");
    EXPECT_FALSE(Inside(frame).m_graph.FlowCurve()->markerShown);
}

} // namespace
