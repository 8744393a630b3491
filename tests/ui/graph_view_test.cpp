// The graph view: which layers each graph mode puts on the canvas, how a recording is shown,
// and the grid, sample-point, zoom, absolute-time and note-position commands.
#include "app/CommandIds.h"
#include "ui/FrameAccess.h"
#include "ui/graph_fixture.h"

#include "app/ArdoButton.h"
#include "graph/GraphModes.h"
#include "i18n/Translate.h"

#include <wx/menu.h>
#include <wx/menuitem.h>

using namespace graphtest;

namespace {

// The mode table is all a mode needs: each row has its button in the row and its item in the
// "Graf" menu, both reach the handler and choose the mode, and every button and item shows the
// state afterwards.
TEST_F(GraphWindow, EveryGraphModeHasAButtonAndAMenuItemThatChooseIt) {
    Open();
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_TRUE(bar);
    const std::vector<GraphModeEntry>& modes = GraphModes();
    // The size check comes first because showsState pairs button i with row i; with fewer buttons
    // than rows it would index past the end.
    ASSERT_EQ(Inside(frame).m_modeButtons.size(), modes.size());
    // Checks the whole table against the state as it is at the time of the call, not just the mode
    // last pressed. A press that turns one mode on and another off must therefore leave both
    // buttons and both items right. It dereferences FindItem without a check, so it may only be
    // called after the loop below has asserted that each mode's item exists.
    auto showsState = [&](const char* how) {
        const GraphState& state = Inside(frame).m_graph.State();
        for (size_t i = 0; i < modes.size(); ++i) {
            EXPECT_EQ(LooksPressed(Inside(frame).m_modeButtons[i]), modes[i].shown(state))
                << how << ": " << modes[i].label;
            EXPECT_EQ(bar->FindItem(modes[i].id)->IsChecked(), modes[i].shown(state))
                << how << ": " << modes[i].label;
        }
    };
    for (const GraphModeEntry& mode : modes) {
        SCOPED_TRACE(mode.label);
        // The lookup goes by command id under the frame, and the cast gives null when no window
        // has that id or it is of another type. The later comparison with ModeButton shows that
        // both ways of finding a button lead to the same one.
        auto* button = dynamic_cast<wxArdoButton*>(wxWindow::FindWindowById(mode.id, frame));
        ASSERT_TRUE(button);
        EXPECT_EQ(button, Inside(frame).ModeButton(*frame, mode.id));
        EXPECT_EQ(button->GetButtonLabel(), _(mode.label));
        EXPECT_EQ(button->GetToolTipText(), _(mode.help));
        wxMenuItem* item = bar->FindItem(mode.id);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->GetItemLabelText(), _(mode.label));
        EXPECT_EQ(item->GetHelp(), _(mode.help));
        EXPECT_TRUE(item->IsCheckable());
    }
    // Through the window's own event routing: a toggling mode that was on goes off at the
    // first press and comes back at the second.
    for (wxEventType type : {wxEVT_BUTTON, wxEVT_MENU}) {
        const char* how = type == wxEVT_BUTTON ? "button" : "menu";
        for (const GraphModeEntry& mode : modes) {
            // The first press is unconditional, the second happens only if the mode is not shown
            // after the first. Flow, which is on at the start, goes off and then on again; a mode
            // that is off comes on at the first press and gets no second one. Two presses are the
            // limit, so a mode that cannot be turned on fails the check below instead of looping
            // for ever.
            for (int press = 0; press < 2 && (press == 0 || !mode.shown(Inside(frame).m_graph.State()));
                 ++press) {
                // Button and menu events differ only in their type; both carry the mode's id and
                // enter at the frame. This exercises the binding of events to the handler, which
                // Command in the other tests is handed directly.
                wxCommandEvent event(type, mode.id);
                event.SetEventObject(frame);
                frame->ProcessWindowEvent(event);
            }
            EXPECT_TRUE(mode.shown(Inside(frame).m_graph.State())) << how << ": " << mode.label;
            // Runs after each mode, so a button or item left stale by one press is reported with
            // the mode that caused it.
            showsState(how);
        }
    }
}

TEST_F(GraphWindow, StartsWithTheEmptyFlowGraph) {
    Open();
    EXPECT_TRUE(Inside(frame).m_graph.Mode().ShowsFlow());
    EXPECT_FALSE(Inside(frame).m_graph.Mode().ShowsVolume() || Inside(frame).m_graph.Mode().ShowsPressure() ||
                 Inside(frame).m_graph.State().grid || Inside(frame).m_graph.State().samples ||
                 Inside(frame).m_graph.State().measureFlow || Inside(frame).m_graph.State().measurePressure);
    // The vectors are compared pointer by pointer and in order, so a layer that is missing, added
    // twice or out of place fails. The target line is among the layers although there is no target
    // flow yet.
    const std::vector<mpLayer*> expected = {Inside(frame).m_graph.TimeAxis(),  Inside(frame).m_graph.FlowAxis(),
                                            Inside(frame).m_graph.FlowCurve(), Inside(frame).m_graph.TargetLine(),
                                            Inside(frame).m_graph.Legend(),    Inside(frame).m_graph.TextBox()};
    EXPECT_EQ(Layers(), expected);
    EXPECT_TRUE(LooksPressed(Inside(frame).m_flowButton));
    EXPECT_FALSE(LooksPressed(Inside(frame).m_volumeButton));
    EXPECT_FALSE(LooksPressed(Inside(frame).m_pressureButton));
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->yName, "Prutok");
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->zName, U8("Množství"));
    EXPECT_TRUE(Inside(frame).m_graph.TargetLine()->continuous);
    EXPECT_TRUE(Inside(frame).m_graph.TargetLine()->referenceLine);
    EXPECT_TRUE(Inside(frame).m_graph.FlowAxis()->topNote.empty());
    EXPECT_EQ(Inside(frame).m_graph.TimeAxis()->name, U8("Cas (h:m:s)"));
    EXPECT_EQ(Inside(frame).m_graph.PointWidth(), 6);
    EXPECT_EQ(Inside(frame).m_graph.LineWidth(), 2);

    // Pens and fonts as created.
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->pen.GetColour(), *wxBLUE);
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->pen.GetWidth(), 2);
    EXPECT_EQ(Inside(frame).m_graph.PressureCurveRight()->pen.GetColour(), *wxRED);
    EXPECT_EQ(Inside(frame).m_graph.TargetLine()->pen.GetStyle(), wxPENSTYLE_LONG_DASH);
    EXPECT_EQ(Inside(frame).m_graph.TargetLine()->pen.GetWidth(), 3);
    EXPECT_EQ(Inside(frame).m_graph.FlowAxis()->font.GetPointSize(), 9);
    EXPECT_EQ(Inside(frame).m_graph.FlowAxis()->font.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(Inside(frame).m_graph.Legend()->font.GetPointSize(), 12);

    // Nothing but the flow legend sample is drawn in blue: the curve has no points.
    const wxImage image = Paint();
    const int w = image.GetWidth(), h = image.GetHeight();
    // The patch is 22 by 5 pixels, 110 in all, and more than 10 of them must be blue. The second
    // rectangle starts at (100, 60) and runs to the lower right corner, which keeps the legend
    // sample out of the count that has to be zero.
    EXPECT_GT(CountColour(image, *wxBLUE, wxRect(54, 20, 22, 5)), 10);
    EXPECT_EQ(CountColour(image, *wxBLUE, wxRect(100, 60, w - 100, h - 60)), 0);
}

TEST_F(GraphWindow, EachGraphModePutsItsLayersOnTheCanvas) {
    Open();
    MainFrame* f = frame;
    // Takes the frame from whatever mode it is in to the wanted one, so the calls below build on
    // each other and their order matters. Flow and volume replace each other, so asking for both
    // at once would fail the assertions at the end.
    auto show = [&](bool flow, bool volume, bool pressure) {
        // From the start-up state (flow on) through the commands only.
        if (Inside(f).m_graph.Mode().ShowsPressure() != pressure)
            Command(&MainFrame::OnGraphMode, ID_SHOW_PRESSURE);
        // Volume is pressed only when it is missing, and the press also takes flow off the canvas.
        if (volume && !Inside(f).m_graph.Mode().ShowsVolume())
            Command(&MainFrame::OnGraphMode, ID_SHOW_VOLUME);
        if (flow && !Inside(f).m_graph.Mode().ShowsFlow())
            Command(&MainFrame::OnGraphMode, ID_SHOW_FLOW);
        // Only the flow button can clear the time graph, as the volume button does not switch
        // volume off. From volume this takes two presses, one to replace volume by flow and one to
        // switch flow off; from flow the second press alone is enough.
        if (!flow && !volume &&
            (Inside(f).m_graph.Mode().ShowsFlow() || Inside(f).m_graph.Mode().ShowsVolume())) {
            if (!Inside(f).m_graph.Mode().ShowsFlow())
                Command(&MainFrame::OnGraphMode, ID_SHOW_FLOW);
            Command(&MainFrame::OnGraphMode, ID_SHOW_FLOW);
        }
        // An ASSERT in a lambda leaves only the lambda. If a mode is not reached, the test goes on
        // with the layer checks after the call, and their failures then follow from this one.
        ASSERT_EQ(Inside(f).m_graph.Mode().ShowsFlow(), flow);
        ASSERT_EQ(Inside(f).m_graph.Mode().ShowsVolume(), volume);
        ASSERT_EQ(Inside(f).m_graph.Mode().ShowsPressure(), pressure);
    };

    // Flow is on already, so this is a single press of the pressure button. The pressure axis and
    // curve come in after the target line and before the legend.
    show(true, false, true);
    EXPECT_EQ(Layers(), (std::vector<mpLayer*>{Inside(f).m_graph.TimeAxis(), Inside(f).m_graph.FlowAxis(),
                                               Inside(f).m_graph.FlowCurve(), Inside(f).m_graph.TargetLine(),
                                               Inside(f).m_graph.PressureAxisRight(),
                                               Inside(f).m_graph.PressureCurveRight(), Inside(f).m_graph.Legend(),
                                               Inside(f).m_graph.TextBox()}));
    // With pressure on the right, the time axis and the left axis both have to leave room for the
    // second axis. The flag must go back to false when pressure leaves, which is checked further
    // down.
    EXPECT_TRUE(Inside(f).m_graph.TimeAxis()->reserveRight);
    EXPECT_TRUE(Inside(f).m_graph.FlowAxis()->reserveRight);
    EXPECT_EQ(Inside(f).m_graph.PressureCurveRight()->yName, "Tlak");
    EXPECT_TRUE(LooksPressed(Inside(f).m_pressureButton));
    EXPECT_TRUE(Plot().HasSecondaryCurve());

    // Pressure is as wanted, so only volume is pressed. The target line leaves the canvas together
    // with the flow axis and curve.
    show(false, true, true);
    EXPECT_EQ(Layers(),
              (std::vector<mpLayer*>{Inside(f).m_graph.TimeAxis(), Inside(f).m_graph.VolumeAxis(),
                                     Inside(f).m_graph.VolumeCurve(), Inside(f).m_graph.PressureAxisRight(),
                                     Inside(f).m_graph.PressureCurveRight(), Inside(f).m_graph.Legend(),
                                     Inside(f).m_graph.TextBox()}));
    EXPECT_TRUE(Inside(f).m_graph.VolumeAxis()->reserveRight);
    // Volume and flow swap roles here: the volume curve has volume as its y and flow as the
    // associated z, the reverse of the flow curve.
    EXPECT_EQ(Inside(f).m_graph.VolumeCurve()->yName, U8("Množství"));
    EXPECT_EQ(Inside(f).m_graph.VolumeCurve()->zName, "Prutok");
    EXPECT_TRUE(LooksPressed(Inside(f).m_volumeButton));
    EXPECT_FALSE(LooksPressed(Inside(f).m_flowButton));
    // The measuring button's text follows the graph shown; it changes back when flow returns
    // below.
    EXPECT_EQ(Inside(f).m_measureFlowButton->GetButtonLabel(), U8("Zmerit objemu"));

    // The volume button does not switch the volume graph off.
    Command(&MainFrame::OnGraphMode, ID_SHOW_VOLUME);
    EXPECT_TRUE(Inside(f).m_graph.Mode().ShowsVolume());

    // Only pressure changes in this step, so the room reserved on the right must be given back
    // while the volume layers stay.
    show(false, true, false);
    EXPECT_EQ(Layers(), (std::vector<mpLayer*>{Inside(f).m_graph.TimeAxis(), Inside(f).m_graph.VolumeAxis(),
                                               Inside(f).m_graph.VolumeCurve(), Inside(f).m_graph.Legend(),
                                               Inside(f).m_graph.TextBox()}));
    EXPECT_FALSE(Inside(f).m_graph.TimeAxis()->reserveRight);
    EXPECT_FALSE(Inside(f).m_graph.VolumeAxis()->reserveRight);

    // One press of flow replaces volume, and the label and both buttons must follow.
    show(true, false, false);
    EXPECT_EQ(Inside(f).m_measureFlowButton->GetButtonLabel(), U8("Merení prutoku"));
    EXPECT_TRUE(LooksPressed(Inside(f).m_flowButton));
    EXPECT_FALSE(LooksPressed(Inside(f).m_volumeButton));

    // Pressure as its own graph, against the left axis.
    show(false, false, true);
    // These are other objects than PressureAxisRight and PressureCurveRight. As the comparison is
    // by pointer, the right-hand pair left on the canvas would fail here. On the way, show first
    // turns pressure on beside flow and then turns flow off, so the pressure layers have to change
    // from one pair to the other.
    EXPECT_EQ(Layers(), (std::vector<mpLayer*>{Inside(f).m_graph.TimeAxis(), Inside(f).m_graph.PressureAxis(),
                                               Inside(f).m_graph.PressureCurve(), Inside(f).m_graph.Legend(),
                                               Inside(f).m_graph.TextBox()}));
    EXPECT_FALSE(Inside(f).m_graph.TimeAxis()->reserveRight);
    EXPECT_EQ(Inside(f).m_graph.PressureAxis()->legendWord, "Tlak");
    EXPECT_EQ(Inside(f).m_graph.PressureCurve()->yName, "Tlak");
    EXPECT_FALSE(LooksPressed(Inside(f).m_flowButton));

    // No time graph at all.
    show(false, false, false);
    // Pressure was the last graph left and one press took it away. The time axis, legend and text
    // box must go too.
    EXPECT_TRUE(Layers().empty());
}

TEST_F(GraphWindow, ADownloadedRecordingIsShownWithItsSerialAndUnits) {
    Open();
    for (Storage& s : ScenarioRecordings())
        Add(std::move(s));
    ASSERT_EQ(frame->Session().Recordings().size(), 3u);
    // Painted before the recording is shown, so that the canvas has its size when the view is
    // fitted to the data.
    Paint();
    // With pressure beside flow, both the primary and the secondary axis have a curve whose bounds
    // can be checked below.
    Command(&MainFrame::OnGraphMode, ID_SHOW_PRESSURE);
    frame->ShowRecording(0);
    // This refers to the recording kept by the session, so it is taken after the last Add.
    const Storage& s = frame->Session().Recordings()[0];
    EXPECT_EQ(s.GetSerial(), 2317);
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->name, s.GetTitle() + " " + s.GetStartText());
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->footnote, "Pulvane Serial No. 2317");
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->PointCount(), static_cast<size_t>(s.GetSampleCount()));
    EXPECT_EQ(Inside(frame).m_graph.PressureCurveRight()->GetYs(), s.pressure);
    EXPECT_EQ(Inside(frame).m_graph.PressureAxisRight()->name, "Tlak (Bar)");
    EXPECT_EQ(Inside(frame).m_graph.FlowAxis()->name, "Prutok (litr/min)");
    EXPECT_EQ(Plot().GetTimeBase(), s.start);
    // Flow fills the primary axis, pressure the secondary one.
    EXPECT_DOUBLE_EQ(Plot().GetBoundsMaxY(), Inside(frame).m_graph.FlowCurve()->MaxY());
    EXPECT_DOUBLE_EQ(Plot().GetBoundsMaxY2(), Inside(frame).m_graph.PressureCurveRight()->MaxY());
    const wxImage image = Paint();
    EXPECT_GT(CountColour(image, *wxBLUE), 300);
    EXPECT_GT(CountColour(image, *wxRED), 300);
}

// Two recordings with one sample per second from 1 s on. The first has a note, a text box and a
// serial number; the second has none of these, so that showing it after the first reveals anything
// left over. Neither has a target flow until a test sets one.
class ShownRecording : public GraphWindow {
protected:
    void SetUp() override {
        Open();
        Storage first = MakeRecording("Pamet 1", {10, 20, 30, 25}, {2.0f, 2.5f, 3.0f, 2.8f},
                                      "03/05/2018 14:05:00");
        first.note = "Hydrant 7";
        first.textBox = "Ulice\nDruhy radek";
        // The position is an offset in pixels from the middle of the canvas, not from its corner,
        // which is why it can be negative. On a canvas 800 by 600 pixels, (-100, 40) is the window
        // point (300, 340).
        first.textBoxX = -100;
        first.textBoxY = 40;
        first.SetSerial(1234);
        first.pressureUnit = 98;
        // The recording called second is added ahead of the first, so the names do not give the
        // order in the session. Tests must use the indexes that Add returned.
        second = Add(MakeRecording("Pamet 2", {5, 6}, {1.0f, 1.5f}));
        // The first recording is moved into the session, so every field has to be set before this
        // line.
        firstIndex = Add(std::move(first));
        Paint(); // the canvas knows its size, as it does once the window has been shown
    }
    int second = 0, firstIndex = 0;
};

TEST_F(ShownRecording, CurvesCarryTheRecordingsSamplesAndTexts) {
    frame->ShowRecording(firstIndex);
    const Storage& s = frame->Session().Recordings()[firstIndex];
    // Showing a recording also selects it in the session.
    EXPECT_EQ(frame->Session().Selected(), firstIndex);

    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->GetXs(), s.time);
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->GetYs(), s.flow);
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->GetZs(), s.volume);
    // The canvas is in flow mode, yet the volume curve and both pressure curves are filled as
    // well. A later change of mode then finds its curve ready without the recording being shown
    // again.
    EXPECT_EQ(Inside(frame).m_graph.VolumeCurve()->GetYs(), s.volume);
    EXPECT_EQ(Inside(frame).m_graph.VolumeCurve()->GetZs(), s.flow);
    EXPECT_EQ(Inside(frame).m_graph.PressureCurve()->GetYs(), s.pressure);
    EXPECT_EQ(Inside(frame).m_graph.PressureCurveRight()->GetXs(), s.time);
    EXPECT_EQ(Inside(frame).m_graph.PressureCurveRight()->GetYs(), s.pressure);
    // Associated values: volume for flow, flow for volume, none for pressure.
    double x = 0, y = 0, z = 0;
    // Point 2 is the third sample, with flow 30 and the volume reached by then. Asked for the same
    // point, the flow curve gives that volume as z and the volume curve gives the 30.
    ASSERT_TRUE(Inside(frame).m_graph.FlowCurve()->PointAt(2, x, y, z));
    EXPECT_FLOAT_EQ(static_cast<float>(z), s.volume[2]);
    ASSERT_TRUE(Inside(frame).m_graph.VolumeCurve()->PointAt(2, x, y, z));
    EXPECT_FLOAT_EQ(static_cast<float>(z), 30.0f);
    ASSERT_TRUE(Inside(frame).m_graph.PressureCurveRight()->PointAt(2, x, y, z));
    // Here -1 stands for no associated value.
    EXPECT_EQ(z, -1);

    // The casts give the braced list a single element type, which the loop needs in order to
    // deduce it.
    for (mpLayer* curve : {static_cast<mpLayer*>(Inside(frame).m_graph.FlowCurve()),
                           static_cast<mpLayer*>(Inside(frame).m_graph.VolumeCurve()),
                           static_cast<mpLayer*>(Inside(frame).m_graph.PressureCurve()),
                           static_cast<mpLayer*>(Inside(frame).m_graph.PressureCurveRight())}) {
        EXPECT_EQ(curve->name, "Pamet 1 03/05/2018 14:05:00");
        EXPECT_EQ(curve->subtitle, "Hydrant 7");
        EXPECT_EQ(curve->footnote, "Pulvane Serial No. 1234");
    }
    // Samples lost from a live run leave a jump in time: a jump wider than one and a half
    // sample intervals (1 s here) is not bridged by a line.
    for (mpFXY* curve : {static_cast<mpFXY*>(Inside(frame).m_graph.FlowCurve()),
                         static_cast<mpFXY*>(Inside(frame).m_graph.VolumeCurve()),
                         static_cast<mpFXY*>(Inside(frame).m_graph.PressureCurve()),
                         static_cast<mpFXY*>(Inside(frame).m_graph.PressureCurveRight())})
        EXPECT_DOUBLE_EQ(curve->gapStep, 1.5);
    EXPECT_EQ(Inside(frame).m_graph.TextBox()->text, "Ulice\nDruhy radek");
    EXPECT_EQ(Inside(frame).m_graph.TextBox()->GetPosition(), wxPoint(-100, 40));

    // The time axis counts from the recording's start, in the mode the settings ask for.
    EXPECT_EQ(Plot().GetTimeBase(), wxDateTime(3, wxDateTime::May, 2018, 14, 5, 0));
    EXPECT_FALSE(Plot().GetAbsoluteTime());
    EXPECT_EQ(Plot().GetBottomMargin(), 35);
    // The setting alone does not touch the canvas; the recording is shown again to apply it. The
    // bottom margin then grows from 35 to 45 pixels.
    TheSettings().absoluteTime = true;
    frame->ShowRecording(firstIndex);
    EXPECT_TRUE(Plot().GetAbsoluteTime());
    EXPECT_EQ(Plot().GetBottomMargin(), 45);

    // The view is fitted to the data.
    EXPECT_DOUBLE_EQ(Plot().GetBoundsMinX(), 0.5);
    EXPECT_DOUBLE_EQ(Plot().GetBoundsMaxX(), 4.5);
    EXPECT_DOUBLE_EQ(Plot().GetCenterX(), 2.5);

    // The flow curve is drawn in blue across the canvas.
    const wxImage image = Paint();
    // The rectangle leaves out 100 pixels at each side and 60 above and below, so that the blue
    // legend sample cannot stand in for the curve.
    EXPECT_GT(CountColour(image, *wxBLUE,
                          wxRect(100, 60, image.GetWidth() - 200, image.GetHeight() - 120)),
              100);
}

TEST_F(ShownRecording, TargetLineOnlyWithATargetFlowAndInsideTheView) {
    // The target is set before the recording is shown, as the line is built from the recording at
    // that moment. At 50 it lies far above both flows, so a view fitted to the samples alone would
    // miss it.
    frame->Session().Recordings()[second].SetTargetFlow(50); // flows 5 and 6
    frame->ShowRecording(second);
    EXPECT_TRUE(Inside(frame).m_graph.TargetLine()->visible);
    EXPECT_FALSE(Inside(frame).m_graph.TargetLine()->hideLegendSample);
    EXPECT_EQ(Inside(frame).m_graph.FlowAxis()->topNote, U8("Cílová Prutok"));
    // The line has three points for the two samples: both sample times, then the last time once
    // more, all at the height of the target.
    EXPECT_EQ(Inside(frame).m_graph.TargetLine()->GetXs(), (std::vector<float>{1, 2, 2}));
    EXPECT_EQ(Inside(frame).m_graph.TargetLine()->GetYs(), (std::vector<float>{50, 50, 50}));
    EXPECT_TRUE(Inside(frame).m_graph.TargetLine()->name.empty());
    // The view reaches up to the line: the top of the plotting area is above 50.
    const double top =
        Plot().GetCenterY() +
        (Plot().GetClientSize().y / 2.0 - Plot().GetBottomMargin()) / Plot().GetScaleY();
    EXPECT_GE(top, 50.0);
    // Stretching the view up to the target must not cut off the samples: the lower bound stays
    // below the smallest flow, which is 5.
    EXPECT_LE(Plot().GetBoundsMinY(), 4.5);
    // And the dashed green line is drawn.
    const wxImage image = Paint();
    EXPECT_GT(CountColour(image, *wxGREEN,
                          wxRect(60, 40, image.GetWidth() - 120, image.GetHeight() - 80)),
              50);

    frame->ShowRecording(firstIndex);
    // Without a target the line is hidden by its flags, and the legend sample and the axis note
    // have to go with it. The green count covers the whole picture, legend included.
    EXPECT_FALSE(Inside(frame).m_graph.TargetLine()->visible);
    EXPECT_TRUE(Inside(frame).m_graph.TargetLine()->hideLegendSample);
    EXPECT_TRUE(Inside(frame).m_graph.FlowAxis()->topNote.empty());
    EXPECT_EQ(CountColour(Paint(), *wxGREEN), 0);
}

TEST_F(ShownRecording, SerialFootnoteIsClearedByARecordingWithoutSerial) {
    // The recording with a serial number is shown first, so that there is a footnote to clear. All
    // four curves are checked afterwards, whether or not they are on the canvas.
    frame->ShowRecording(firstIndex);
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->footnote, "Pulvane Serial No. 1234");
    frame->ShowRecording(second);
    for (mpLayer* curve : {static_cast<mpLayer*>(Inside(frame).m_graph.FlowCurve()),
                           static_cast<mpLayer*>(Inside(frame).m_graph.VolumeCurve()),
                           static_cast<mpLayer*>(Inside(frame).m_graph.PressureCurve()),
                           static_cast<mpLayer*>(Inside(frame).m_graph.PressureCurveRight())})
        EXPECT_TRUE(curve->footnote.empty());
    EXPECT_TRUE(Inside(frame).m_graph.FlowCurve()->subtitle.empty());
}

TEST_F(ShownRecording, MarkersStayWithTheirRecording) {
    frame->ShowRecording(firstIndex);
    // The markers are set directly on the layers, with no mouse click, so that only the effect of
    // ShowRecording is tested.
    Inside(frame).m_graph.FlowCurve()->markerShown = true;
    Inside(frame).m_graph.PressureCurveRight()->markerShown = true;
    // Shown again (a live tick, an edit): the markers stay.
    frame->ShowRecording(firstIndex);
    EXPECT_TRUE(Inside(frame).m_graph.FlowCurve()->markerShown);
    EXPECT_TRUE(Inside(frame).m_graph.PressureCurveRight()->markerShown);
    // Another recording: gone.
    frame->ShowRecording(second);
    EXPECT_FALSE(Inside(frame).m_graph.FlowCurve()->markerShown);
    EXPECT_FALSE(Inside(frame).m_graph.PressureCurveRight()->markerShown);
    EXPECT_EQ(Inside(frame).m_graph.MarkedRecording(), second);

    // Another recording at the same index (a workspace opened, a download, a live run
    // started): gone too.
    Inside(frame).m_graph.FlowCurve()->markerShown = true;
    // The index is unchanged, so comparing indexes would take this for the recording shown before
    // and keep its marker. Something in the recording itself has to tell the two apart.
    frame->Session().Recordings()[second] = MakeRecording("Pamet 9", {7, 8, 9}, {1, 1, 1});
    frame->ShowRecording(second);
    EXPECT_FALSE(Inside(frame).m_graph.FlowCurve()->markerShown);
    // A copy is the same recording (an edit stores the recording back).
    Inside(frame).m_graph.FlowCurve()->markerShown = true;
    // Whatever identifies a recording has to survive copying and assignment. Otherwise each edit
    // that stores the recording back would drop the markers.
    const Storage copy = frame->Session().Recordings()[second];
    frame->Session().Recordings()[second] = copy;
    frame->ShowRecording(second);
    EXPECT_TRUE(Inside(frame).m_graph.FlowCurve()->markerShown);
}

TEST_F(ShownRecording, IndexOutsideTheWorkspaceChangesNothing) {
    frame->ShowRecording(second);
    // Held as a copy, so that it still has the old samples if a call below replaces the curve's
    // data.
    const std::vector<float> ys = Inside(frame).m_graph.FlowCurve()->GetYs();
    // The fixture has two recordings, at 0 and 1, so 2 is the first index past the end. Both the
    // selection and the curve must stay as they were; changing one without the other would leave
    // them out of step.
    for (int index : {-1, -5, 2, 99}) {
        frame->ShowRecording(index);
        EXPECT_EQ(frame->Session().Selected(), second) << index;
        EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->GetYs(), ys) << index;
    }
}

TEST_F(ShownRecording, AnEmptyRecordingGivesTheDefaultRangeEvenWithATarget) {
    Storage empty("05/06/2024 10:00:00", 1000, 1, false, 0, 3);
    // There is a target but no sample, hence no time at which a target line could start or end.
    empty.SetTargetFlow(50);
    const int index = Add(std::move(empty));
    frame->ShowRecording(index);
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->PointCount(), 0u);
    // With no points the curve reports -1 to 1, which leaves the view a range of 2 to scale by
    // instead of none.
    EXPECT_DOUBLE_EQ(Inside(frame).m_graph.FlowCurve()->MaxY(), 1);
    EXPECT_DOUBLE_EQ(Inside(frame).m_graph.FlowCurve()->MinY(), -1);
    Paint(); // draws without points
}

TEST_F(ShownRecording, GridAndSamplePointsSwitchTheAxesAndPens) {
    frame->ShowRecording(firstIndex);
    // With pressure on the right as well, the grid can be checked on both sides, and the canvas
    // has the eight layers counted below.
    Command(&MainFrame::OnGraphMode, ID_SHOW_PRESSURE);
    Command(&MainFrame::OnGrid, ID_GRID);
    EXPECT_TRUE(Inside(frame).m_graph.State().grid);
    EXPECT_TRUE(LooksPressed(Inside(frame).m_gridButton));
    // The volume and left pressure axes are not on the canvas in this mode but are switched too,
    // so the grid carries over when the mode changes. The right pressure axis is the exception and
    // keeps its ticks.
    for (mpScaleY* axis :
         {Inside(frame).m_graph.FlowAxis(), Inside(frame).m_graph.VolumeAxis(), Inside(frame).m_graph.PressureAxis()})
        EXPECT_FALSE(axis->ticks);
    EXPECT_FALSE(Inside(frame).m_graph.TimeAxis()->ticks);
    EXPECT_TRUE(Inside(frame).m_graph.PressureAxisRight()->ticks);
    Paint();
    Command(&MainFrame::OnGrid, ID_GRID);
    EXPECT_TRUE(Inside(frame).m_graph.FlowAxis()->ticks);
    EXPECT_TRUE(Inside(frame).m_graph.TimeAxis()->ticks);
    EXPECT_FALSE(LooksPressed(Inside(frame).m_gridButton));

    // A pen unlike the default one shows what the command replaces. The width goes from 5 to the
    // point width 6 and later to the line width 2, not back to 5, while the colour is kept
    // throughout.
    Inside(frame).m_graph.FlowCurve()->pen = wxPen(wxColour(10, 120, 30), 5);
    Command(&MainFrame::OnSamples, ID_SAMPLES);
    EXPECT_TRUE(LooksPressed(Inside(frame).m_samplesButton));
    for (mpLayer* curve : {static_cast<mpLayer*>(Inside(frame).m_graph.FlowCurve()),
                           static_cast<mpLayer*>(Inside(frame).m_graph.VolumeCurve()),
                           static_cast<mpLayer*>(Inside(frame).m_graph.PressureCurve()),
                           static_cast<mpLayer*>(Inside(frame).m_graph.PressureCurveRight())}) {
        EXPECT_EQ(curve->pen.GetWidth(), 6);
        EXPECT_FALSE(curve->continuous);
    }
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->pen.GetColour(), wxColour(10, 120, 30));
    // The canvas keeps its layers in the same mode.
    EXPECT_EQ(Layers().size(), 8u);
    Paint();
    Command(&MainFrame::OnSamples, ID_SAMPLES);
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->pen.GetWidth(), 2);
    EXPECT_TRUE(Inside(frame).m_graph.FlowCurve()->continuous);
    EXPECT_TRUE(Inside(frame).m_graph.TargetLine()->continuous);
    EXPECT_FALSE(LooksPressed(Inside(frame).m_samplesButton));
}

TEST_F(ShownRecording, ZoomButtonsScaleAboutTheCentre) {
    frame->ShowRecording(firstIndex);
    const double sx = Plot().GetScaleX(), sy = Plot().GetScaleY(), cx = Plot().GetCenterX();
    Command(&MainFrame::OnZoomIn, ID_ZOOM_IN);
    // One step multiplies both scales by 1.1.
    EXPECT_DOUBLE_EQ(Plot().GetScaleX(), sx * 1.1);
    EXPECT_DOUBLE_EQ(Plot().GetScaleY(), sy * 1.1);
    Command(&MainFrame::OnZoomOut, ID_ZOOM_OUT);
    // Multiplying by 1.1 and undoing it may round in the last digit, so this is compared with a
    // tolerance. The centre takes no part in the scaling and has to match.
    EXPECT_NEAR(Plot().GetScaleX(), sx, 1e-9);
    EXPECT_DOUBLE_EQ(Plot().GetCenterX(), cx);
}

TEST_F(ShownRecording, AbsoluteTimeCommandFlipsTheSettingItemAndCanvas) {
    frame->ShowRecording(firstIndex);
    ASSERT_NE(Inside(frame).m_absoluteTimeItem, nullptr);
    Command(&MainFrame::OnAbsoluteTime, ID_ABSOLUTE_TIME);
    EXPECT_TRUE(TheSettings().absoluteTime);
    EXPECT_TRUE(Inside(frame).m_absoluteTimeItem->IsChecked());
    EXPECT_TRUE(Plot().GetAbsoluteTime());
    EXPECT_EQ(Plot().GetBottomMargin(), 45);
    // Zooming first makes the fit visible. Had the view stayed fitted, its scale would be the same
    // whether or not the command fits it again; now a fit has to bring the scale down by the
    // factor 1.1.
    Plot().ZoomIn();
    const double zoomed = Plot().GetScaleX();
    Command(&MainFrame::OnAbsoluteTime, ID_ABSOLUTE_TIME);
    EXPECT_FALSE(TheSettings().absoluteTime);
    EXPECT_FALSE(Inside(frame).m_absoluteTimeItem->IsChecked());
    EXPECT_FALSE(Plot().GetAbsoluteTime());
    EXPECT_EQ(Plot().GetBottomMargin(), 35);
    // And the view is fitted again.
    EXPECT_NEAR(Plot().GetScaleX() * 1.1, zoomed, 1e-9);
}

TEST_F(ShownRecording, DraggedNotePositionIsKeptInTheShownRecording) {
    // The row is chosen through the list, as a user would do it, and the session's selection has
    // to follow before the drag begins.
    Inside(frame).m_list->Select(firstIndex);
    Inside(frame).m_list->Focus(firstIndex);
    ASSERT_EQ(frame->Session().Selected(), firstIndex);
    // The recordings added by the fixture are put behind the saved mark, so that any change to
    // Saved below comes from the drag.
    frame->Session().MarkSaved();
    Paint();
    const wxPoint start = Inside(frame).m_graph.TextBox()->GetPosition();
    const wxSize box = Inside(frame).m_graph.TextBox()->GetSize();
    // The grip is taken 8 pixels above the lower edge of the box, so the box needs enough height
    // for that point to lie inside it.
    ASSERT_GT(box.y, 30);
    // Press inside the box (window coordinates) and drag it 30 px right and 20 px up.
    const int w = Plot().GetScreenWidth(), h = Plot().GetScreenHeight();
    // Half the canvas size turns the offset from the middle into window coordinates. With a canvas
    // of 800 by 600, a start of (-100, 40) and a box 40 high, the grip is (310, 372).
    const wxPoint grip(start.x + w / 2 + 10, start.y + h / 2 + box.y - 8);
    ClickAt(grip.x, grip.y);
    DragTo(grip.x + 30, grip.y - 20);
    EXPECT_EQ(Inside(frame).m_graph.TextBox()->GetPosition(), start + wxPoint(30, -20));
    const Storage& s = frame->Session().Recordings()[firstIndex];
    EXPECT_EQ(s.textBoxX, start.x + 30);
    EXPECT_EQ(s.textBoxY, start.y - 20);
    // While the button is down, the recording already has the new position but the session still
    // counts as saved. A drag thus makes one edit at its end and not one for each movement.
    EXPECT_TRUE(frame->Session().Saved());

    // The same recording shown again keeps the new place.
    frame->ShowRecording(firstIndex);
    EXPECT_EQ(Inside(frame).m_graph.TextBox()->GetPosition(), start + wxPoint(30, -20));

    // Letting go makes the move an edit, which Undo takes back to where the drag began.
    wxMouseEvent up(wxEVT_LEFT_UP);
    // The handler is called directly with an event that carries no position, so the move must be
    // stored from what the drag has already done.
    Plot().OnMouseLeftUp(up);
    EXPECT_FALSE(frame->Session().Saved());
    EXPECT_EQ(s.textBoxX, start.x + 30);
    wxCommandEvent undo(wxEVT_MENU, ID_UNDO);
    frame->ProcessWindowEvent(undo);
    // The reference leads to the recording in the session, so it shows the value that Undo has put
    // back.
    EXPECT_EQ(s.textBoxX, start.x);
    EXPECT_EQ(s.textBoxY, start.y);
    EXPECT_EQ(Inside(frame).m_graph.TextBox()->GetPosition(), start);
    // Undo returns to the very state that was marked as saved, so nothing is left to save.
    EXPECT_TRUE(frame->Session().Saved());
    // A click on the box that moves nothing is no edit.
    ClickAt(grip.x, grip.y);
    Plot().OnMouseLeftUp(up);
    EXPECT_TRUE(frame->Session().Saved());
    // The earlier move has been undone, so an edit found here could only come from this click.
    EXPECT_FALSE(frame->Session().Edits().CanUndo());
}

TEST_F(ShownRecording, NotePositionIsNotWrittenIntoAnotherRecording) {
    // A live run redraws its recording while the user has another row focused.
    Inside(frame).m_list->Select(second);
    Inside(frame).m_list->Focus(second);
    // These values differ from the first recording's -100 and 40, so a position written into the
    // wrong recording would show.
    frame->Session().Recordings()[second].textBoxX = 7;
    frame->Session().Recordings()[second].textBoxY = 8;
    // From here on the shown recording and the focused row differ, and painting must not take the
    // one for the other.
    frame->ShowRecording(firstIndex);
    Paint();
    EXPECT_EQ(frame->Session().Recordings()[second].textBoxX, 7);
    EXPECT_EQ(frame->Session().Recordings()[second].textBoxY, 8);
    // Nothing focused: nothing stored, nothing breaks.
    Inside(frame).m_list->DeleteAllItems();
    Paint();
    EXPECT_EQ(frame->Session().Recordings()[second].textBoxX, 7);
}

} // namespace
