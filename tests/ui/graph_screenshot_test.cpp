// The whole main window with a downloaded hydrant test on screen (the virtual logger's default
// scenario): flow with pressure on the right-hand axis, the target line, measurement markers
// and their legend. With PULVANE_SCREENSHOT_DIR set the picture is saved there as
// graph-main-window.png.
#include "app/CommandIds.h"
#include "ui/FrameAccess.h"
#include "lcd/LCDDisplay.h"
#include "ui/graph_fixture.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>

using namespace graphtest;

namespace {

void Settle() {
    for (int i = 0; i < 20; ++i) {
        wxYield();
        wxTheApp->ProcessIdle();
    }
}

TEST_F(GraphWindow, MainWindowShowsAHydrantTest) {
    Open({"1", "98", "0", "0", "0", "0", "1"}); // absolute time on
    frame->Move(0, 0);
    for (Storage& s : ScenarioRecordings())
        Add(std::move(s));
    ASSERT_EQ(frame->Session().Recordings().size(), 3u);
    Storage& test = frame->Session().Recordings()[0];
    test.note = U8("Hydrant H-17, Nádražní");
    test.textBox = U8("Zkouška hydrantu\nDN 80, 2 výtoky");
    test.textBoxX = -125;
    test.textBoxY = 50;
    test.SetTargetFlow(1100);
    // The valve open: from the first to the last sample above 80 % of the largest flow.
    const float peak = *std::max_element(test.flow.begin(), test.flow.end());
    const size_t open =
        std::find_if(test.flow.begin(), test.flow.end(), [&](float f) { return f > 0.8f * peak; }) -
        test.flow.begin();
    size_t close = test.flow.size() - 1;
    while (close > open && test.flow[close] <= 0.8f * peak)
        --close;
    ASSERT_GT(close, open + 10);
    const size_t early = open + (close - open) / 4, late = open + (close - open) * 3 / 4;

    Settle();
    Paint();
    Inside(frame).m_list->Select(0);
    Inside(frame).m_list->Focus(0);
    ASSERT_EQ(frame->Session().Selected(), 0);
    Command(&MainFrame::OnGraphMode, ID_SHOW_PRESSURE);
    Paint();

    // A pressure reading early in the flowing phase, then a flow reading late in it.
    Command(&MainFrame::OnMeasurePressure, ID_MEASURE_PRESSURE);
    ClickAt(WindowX(test.time[early]), Plot().GetScreenHeight() / 2);
    Command(&MainFrame::OnMeasureFlow, ID_MEASURE_FLOW);
    ClickAt(WindowX(test.time[late]), Plot().GetScreenHeight() / 2);
    EXPECT_EQ(Inside(frame).m_flowDisplay->GetValue(), wxString::Format("%.0f", test.flow[late]));
    // The read-outs show one instant: the flow reading's, pressure included.
    EXPECT_EQ(Inside(frame).m_pressureDisplay->GetValue(), wxString::Format("%.2f", test.pressure[late]));
    EXPECT_EQ(test.flowMeasurement, Inside(frame).m_flowDisplay->GetValue());
    EXPECT_EQ(test.pressureMeasurement, Inside(frame).m_pressureDisplay->GetValue());
    EXPECT_TRUE(Inside(frame).m_graph.PressureCurveRight()->markerShown);
    EXPECT_TRUE(Inside(frame).m_graph.FlowCurve()->markerShown);
    // The legend opens at its usual place right of the centre; the user drags it, in small
    // steps as the mouse moves, into the free space under the full-flow plateau.
    const wxPoint centre(Plot().GetScreenWidth() / 2, Plot().GetScreenHeight() / 2);
    const wxPoint legendBefore = Inside(frame).m_graph.Legend()->GetPosition();
    const wxPoint grip = legendBefore + centre + wxPoint(40, 30);
    const wxPoint target = wxPoint(-165, -90) + centre + wxPoint(40, 30);
    // A press on the box drags it and leaves the cursor where it was.
    ClickAt(grip.x, grip.y);
    const int steps = 40;
    for (int i = 1; i <= steps; ++i)
        DragTo(grip.x + (target.x - grip.x) * i / steps, grip.y + (target.y - grip.y) * i / steps);
    // It follows the drag, but is kept inside the plot area and off the other boxes, so it
    // may stop short of the target.
    EXPECT_NE(Inside(frame).m_graph.Legend()->GetPosition(), legendBefore);
    EXPECT_TRUE(Inside(frame).m_graph.FlowCurve()->markerShown);
    // The cross-hair on the second step for the picture.
    ClickAt(WindowX(200), Plot().GetScreenHeight() / 2);
    Plot().Refresh();
    Settle();

    const wxImage canvas = Paint();
    EXPECT_GT(CountColour(canvas, *wxBLUE), 500);
    EXPECT_GT(CountColour(canvas, *wxRED), 500);
    EXPECT_GT(CountColour(canvas, *wxGREEN), 100);

    CloseSplashScreens();
    GdkWindow* window = gtk_widget_get_window(frame->GetHandle());
    ASSERT_NE(window, nullptr);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                 gdk_window_get_height(window));
    ASSERT_NE(shot, nullptr);
    EXPECT_GE(gdk_pixbuf_get_width(shot), 1000);
    if (const char* dir = std::getenv("PULVANE_SCREENSHOT_DIR")) {
        const std::string path = std::string(dir) + "/graph-main-window.png";
        EXPECT_TRUE(gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr)) << path;
    }
    g_object_unref(shot);
}

} // namespace
