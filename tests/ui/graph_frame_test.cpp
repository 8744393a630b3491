// The graph stays in its frame: zoomed curves, markers and the target line are clipped to the
// axes, a dragged box moves no measurement marker, and the measurement box opens whole. With
// PULVANE_SCREENSHOT_DIR set, the zoomed graph is saved there as graph-zoomed-clipped.png.
#include "app/CommandIds.h"
#include "ui/FrameAccess.h"
#include "ui/graph_fixture.h"
#include "ui/plot_support.h"

#include <cstdlib>
#include <string>

using namespace graphtest;

namespace {

class GraphFrame : public GraphWindow {
protected:
    // A minute of a hydrant-like test with a target flow above most of it.
    void OpenWithTest() {
        Open();
        std::vector<float> flows, pressures;
        for (int i = 0; i < 60; ++i) {
            flows.push_back(i < 10 ? 10.0f * i : i < 50 ? 100.0f + (i % 5) : 20.0f);
            pressures.push_back(i < 10 ? 4.0f - 0.2f * i : i < 50 ? 2.0f : 3.5f);
        }
        Storage s = MakeRecording("Pamet 1", flows, pressures);
        s.SetTargetFlow(90);
        shown = Add(std::move(s));
        Paint();
        frame->ShowRecording(shown);
        Paint();
    }
    // The plot frame in window coordinates, and everything outside it.
    wxRect Frame() {
        wxRect area = Plot().GetPlotArea();
        area.Offset(Plot().GetScreenWidth() / 2, Plot().GetScreenHeight() / 2);
        return area;
    }
    // Pixels of a colour outside the frame, not counting the legend samples beside the
    // legend words at the top left.
    int OutsideFrame(const wxImage& image, const wxColour& colour) {
        const wxRect samples(53, 0, 25, 40);
        return CountColour(image, colour) - CountColour(image, colour, Frame()) -
               CountColour(image, colour, samples) +
               CountColour(image, colour, samples.Intersect(Frame()));
    }

    int shown = 0;
};

TEST_F(GraphFrame, ZoomedCurvesAndTargetLineStayInsideTheAxes) {
    OpenWithTest();
    const struct {
        const char* what;
        std::vector<int> buttons;
    } modes[] = {
        {"flow with pressure", {ID_SHOW_PRESSURE}},
        {"volume", {ID_SHOW_PRESSURE, ID_SHOW_VOLUME}},
        {"pressure alone", {ID_SHOW_VOLUME, ID_SHOW_FLOW, ID_SHOW_PRESSURE}},
    };
    for (const auto& mode : modes) {
        for (int id : mode.buttons)
            Command(&MainFrame::OnGraphMode, id);
        frame->ShowRecording(shown);
        const wxImage fitted = Paint();
        // Fitted, everything was inside already.
        EXPECT_EQ(OutsideFrame(fitted, *wxBLUE), 0) << mode.what;
        EXPECT_EQ(OutsideFrame(fitted, *wxRED), 0) << mode.what;
        for (int i = 0; i < 25; ++i)
            Plot().ZoomIn();
        Plot().SetCenterY(Plot().GetCenterY() - 30 / Plot().GetScaleY());
        const wxImage zoomed = Paint();
        EXPECT_GT(CountColour(zoomed, *wxBLUE) + CountColour(zoomed, *wxRED), 300) << mode.what;
        EXPECT_EQ(OutsideFrame(zoomed, *wxBLUE), 0) << mode.what;
        EXPECT_EQ(OutsideFrame(zoomed, *wxRED), 0) << mode.what;
        EXPECT_EQ(OutsideFrame(zoomed, *wxGREEN), 0) << mode.what;
        // The left axis line and the time axis line are not covered.
        const wxRect f = Frame();
        EXPECT_EQ(CountColour(zoomed, *wxBLUE, wxRect(f.x - 1, f.y, 1, f.height)), 0);
        EXPECT_EQ(CountColour(zoomed, *wxRED, wxRect(f.x - 1, f.y, 1, f.height)), 0);
    }
}

TEST_F(GraphFrame, MarkerOutsideTheFrameIsNotDrawnOverTheAxis) {
    OpenWithTest();
    mpFXYVector& flow = *Inside(frame).m_graph.FlowCurve();
    flow.markerShown = true;
    const wxRect area = Plot().GetPlotArea();
    flow.markerPx = area.x - 1; // on the left axis line
    flow.markerPy = 0;
    const wxImage image = Paint();
    const wxRect f = Frame();
    EXPECT_EQ(CountColour(image, *wxBLUE, wxRect(f.x - 8, f.height / 2 - 8 + f.y, 8, 16)), 0);
    EXPECT_GT(CountColour(image, *wxBLUE, wxRect(f.x, Plot().GetScreenHeight() / 2 - 6, 6, 12)), 0);
}

TEST_F(GraphFrame, DraggingTheMeasurementBoxMovesNoMarker) {
    OpenWithTest();
    Command(&MainFrame::OnMeasureFlow, ID_MEASURE_FLOW);
    ClickAt(WindowX(30), Plot().GetScreenHeight() / 2);
    const mpFXYVector& flow = *Inside(frame).m_graph.FlowCurve();
    ASSERT_TRUE(flow.markerShown);
    const int markerPx = flow.markerPx;
    const double markerY = flow.markerY;
    const wxString shownFlow = frame->Session().Recordings()[shown].flowMeasurement;

    // Press on the legend and drag it left in steps, the tool still on.
    const wxPoint centre(Plot().GetScreenWidth() / 2, Plot().GetScreenHeight() / 2);
    const wxPoint before = Inside(frame).m_graph.Legend()->GetPosition();
    const wxPoint grip = before + centre + wxPoint(6, 6);
    ClickAt(grip.x, grip.y);
    for (int i = 1; i <= 60; ++i)
        DragTo(grip.x - 5 * i, grip.y + i / 2);
    EXPECT_EQ(Inside(frame).m_graph.Legend()->GetPosition(), before + wxPoint(-300, 30));
    EXPECT_EQ(flow.markerPx, markerPx);
    EXPECT_EQ(flow.markerY, markerY);
    EXPECT_EQ(frame->Session().Recordings()[shown].flowMeasurement, shownFlow);

    // A press beside the box measures again.
    ClickAt(WindowX(5), Plot().GetScreenHeight() / 2);
    EXPECT_NE(flow.markerPx, markerPx);
}

} // namespace

// ---- the measurement box on a bare canvas ----

namespace {

class LegendOpening : public PlotFixture {
protected:
    void SetUp() override {
        PlotFixture::SetUp();
        curve.SetPoints(Range(10, 1), Range(10, 10), Range(10, 100), 0);
        curve.yName = "Prutok";
        curve.yUnit = " L/min";
        curve.zName = "Objem";
        curve.zUnit = " L";
        canvas->AppendLayer(&curve);
        canvas->AppendLayer(&legend);
        canvas->FitToData();
        Paint(400, 300);
    }
    void Mark() {
        curve.markerShown = true;
        curve.markerY = 12.6;
        curve.markerZ = 250;
    }

    mpFXYVector curve;
    mpInfoLegend legend{wxRect(150, 20, 40, 40), *wxTRANSPARENT_BRUSH};
};

TEST_F(LegendOpening, OpensWholeAtTheRightEdgeAndThenStaysWhereItIsPut) {
    Paint(400, 300);
    EXPECT_FALSE(legend.shown);
    Mark();
    const wxImage opened = Paint(400, 300);
    ASSERT_TRUE(legend.shown);
    EXPECT_GT(legend.GetSize().x, 60);
    EXPECT_EQ(legend.GetPosition().x + legend.GetSize().x, 200); // flush with the right edge
    EXPECT_EQ(legend.GetPosition().y, 20);
    const wxRect box(legend.GetPosition() + wxPoint(200, 150), legend.GetSize());
    EXPECT_GT(InkInRect(opened, wxRect(box.GetRight() - 1, box.y, 1, box.height)), box.height / 2);

    // Dragged partly past the edge by the user, it is kept inside the plot area.
    legend.rect.x = 150;
    legend.UpdateReference();
    Paint(400, 300);
    EXPECT_LE(legend.GetPosition().x + legend.GetSize().x, canvas->GetPlotArea().GetRight() + 1);
    // Closed and opened again, it comes back in.
    curve.markerShown = false;
    Paint(400, 300);
    EXPECT_FALSE(legend.shown);
    Mark();
    Paint(400, 300);
    EXPECT_EQ(legend.GetPosition().x + legend.GetSize().x, 200);
}

TEST_F(LegendOpening, ALegendThatFitsOpensWhereItIs) {
    legend.rect.x = -140;
    legend.UpdateReference();
    Mark();
    Paint(400, 300);
    EXPECT_EQ(legend.GetPosition(), wxPoint(-140, 20));
}

} // namespace

// ---- the picture ----

namespace {

TEST_F(GraphFrame, ZoomedGraphPicture) {
    OpenWithTest();
    Command(&MainFrame::OnGraphMode, ID_SHOW_PRESSURE);
    frame->ShowRecording(shown);
    for (int i = 0; i < 8; ++i)
        Plot().ZoomIn();
    Plot().SetCenterX(Plot().GetCenterX() - 12);
    Plot().SetCenterY(Plot().GetCenterY() + 25);
    const wxImage image = Paint();
    EXPECT_EQ(OutsideFrame(image, *wxBLUE), 0);
    EXPECT_EQ(OutsideFrame(image, *wxRED), 0);
    EXPECT_EQ(OutsideFrame(image, *wxGREEN), 0);
    if (const char* dir = std::getenv("PULVANE_SCREENSHOT_DIR")) {
        const std::string path = std::string(dir) + "/graph-zoomed-clipped.png";
        EXPECT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
    }
}

} // namespace
