// The span tool: cursors placed by clicks and dragged, the box of figures between them, the
// status-bar figures of the visible part, removing the span; and the recordings list's peak
// flow and pressure range columns.
#include "analysis/RecordingSummary.h"
#include "ui/FrameAccess.h"
#include "analysis/RecordingSummaryText.h"
#include "app/CommandIds.h"
#include "graph/SpanLayers.h"
#include "i18n/Language.h"
#include "output/MyPrintout.h"
#include "ui/ModalExpect.h"
#include "ui/graph_fixture.h"
#include "app/TitledLog.h"

#include <gtk/gtk.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/testing.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace graphtest;

namespace {

// CountColour accepts a difference below 8 per channel, so greys from 185 to 199 count as the
// box's fill.
const wxColour kBoxGrey(192, 192, 192); // wxLIGHT_GREY_BRUSH

// Drives the span tool with real mouse events sent through the canvas's handler chain, where the
// base class calls the plot's own mouse methods directly. Most tests open a window with one
// recording in a fixed view, turn the tool on, click at times in seconds, and then read the tool's
// cursors, its box lines and the status bar.
class Span : public GraphWindow {
protected:
    void OpenWithRecording() {
        Open();
        // Samples at 1 … 8 s.
        shown = Add(MakeRecording("Pamet 1", {10, 20, 30, 40, 50, 40, 30, 20},
                                  {5.0f, 4.5f, 4.0f, 3.5f, 3.0f, 3.5f, 4.0f, 4.5f}));
        Paint();
        frame->ShowRecording(shown);
        // 1 s is 50 px, 4.5 s in the middle of the canvas.
        Plot().SetScaleX(50);
        // With this view, WindowX turns a time into a pixel as (t - 4.5) * 50 from the canvas
        // middle: 2 s lies 125 px left of it, 7 s 125 px right. The pixel distances in the tests
        // below rest on these two values.
        Plot().SetCenterX(4.5);
        Paint();
    }
    void Toggle() { Command(&MainFrame::OnSpanTool, ID_SPAN_TOOL); }
    // Looked up through the current frame on each call, so a test that closes its window and opens
    // another gets the new window's tool.
    SpanTool& Tool() { return Inside(frame).m_span; }
    int MiddleY() { return Plot().GetScreenHeight() / 2; }

    // The mouse as the canvas gets it: through its event handlers, the tool's first.
    void Send(wxEventType type, int x, int y, bool leftDown) {
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = y;
        event.m_leftDown = leftDown;
        event.SetEventObject(&Plot());
        // GetEventHandler gives the handler pushed last onto the window, which then passes on what
        // it does not consume. Calling the plot's mouse methods directly would bypass the handlers
        // pushed on top of it.
        Plot().GetEventHandler()->ProcessEvent(event);
    }
    void Press(int x, int y) {
        Send(wxEVT_LEFT_DOWN, x, y, true);
        Paint();
    }
    void Release(int x, int y) {
        Send(wxEVT_LEFT_UP, x, y, false);
        Paint();
    }
    void Click(int x, int y) {
        Press(x, y);
        Release(x, y);
    }
    // Each step is interpolated from the start point, multiplying before dividing, so rounding
    // does not add up and the last step lands exactly on (x1, y1). From 7 s to 5.2 s is 90 px to
    // the left, hence ten moves of 9 px. steps must be above zero.
    void Drag(int x0, int y0, int x1, int y1, int steps = 10) {
        Press(x0, y0);
        for (int i = 1; i <= steps; ++i) {
            Send(wxEVT_MOTION, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, true);
            Paint();
        }
        Release(x1, y1);
    }
    // Takes a time, not a pixel, and hides the base class's ClickAt(x, y) within this fixture. The
    // pixel comes from the view of the moment, so the scale and centre must be set before the
    // call.
    void ClickAt(double t) { Click(WindowX(t), MiddleY()); }

    // The lines as UTF-8, to compare with the literals that contain Δ. The tests index them in the
    // order time, sample count, flow, volume, pressure, pressure drop.
    std::vector<std::string> Box() {
        std::vector<std::string> lines;
        for (const wxString& line : Tool().BoxLines())
            lines.push_back(line.utf8_string());
        return lines;
    }
    wxString Status() { return frame->GetStatusBar()->GetStatusText(0); }
    bool MenuChecked() { return frame->GetMenuBar()->FindItem(ID_SPAN_TOOL)->IsChecked(); }
    // The plot reports its area relative to the canvas centre. Adding half the canvas size gives
    // window coordinates, which the mouse events and the painted image use.
    wxRect PlotArea() {
        const wxRect a = Plot().GetPlotArea();
        return wxRect(a.x + Plot().GetScreenWidth() / 2, a.y + Plot().GetScreenHeight() / 2,
                      a.width, a.height);
    }

    // Index of the recording on screen, as returned by Add; it is also that recording's row in the
    // list.
    int shown = 0;
};

// Samples 2 … 7 s: flows 20 30 40 50 40 30, pressures 4.5 4 3.5 3 3.5 4.
const std::vector<std::string> kSpan2To7 = {
    "Δt: 0:00:05",
    "Vzorky: 6",
    "Prutok min / prum / max: 20 / 35 / 50 l/min",
    "Objem: 3.17 Litry",
    "Tlak min / prum / max: 3.00 / 3.75 / 4.50 PSI",
    "Pokles tlaku: 1.50 PSI",
};

// At 50 px a second the clicks miss the samples by 5 to 22 px, and each cursor must take the
// nearest one: 2.2 goes to 2, 6.6 to 7, 7.45 to 7. A keeps the first click and B the second, even
// when B is the earlier time.
TEST_F(Span, TwoClicksSetTheCursorsSnappedToSamplesInEitherOrder) {
    const struct {
        double first, second; // clicked times
        double a, b;          // the samples the cursors take
    } cases[] = {
        {2.2, 6.6, 2, 7},
        {6.6, 2.2, 7, 2}, // reversed: B before A, the same span
        {1.9, 7.45, 2, 7},
    };
    for (const auto& c : cases) {
        OpenWithRecording();
        Toggle();
        EXPECT_TRUE(Tool().IsOn());
        EXPECT_TRUE(LooksPressed(Inside(frame).m_spanButton));
        EXPECT_TRUE(MenuChecked());
        ClickAt(c.first);
        EXPECT_EQ(Tool().CursorA(), c.a) << c.first;
        // One cursor makes no span yet, so B stays empty and the box has no lines.
        EXPECT_FALSE(Tool().CursorB());
        EXPECT_TRUE(Tool().BoxLines().empty());
        ClickAt(c.second);
        EXPECT_EQ(Tool().CursorA(), c.a) << c.first;
        EXPECT_EQ(Tool().CursorB(), c.b) << c.second;
        // The volume is the difference of the accumulated volumes at the two ends: 220/60 - 30/60
        // = 3.17. The flow of the first sample is therefore not part of it, while the mean flow
        // counts all six samples: 210 / 6 = 35.
        EXPECT_EQ(Box(), kSpan2To7) << c.first << " " << c.second;
        EXPECT_TRUE(Tool().Box()->shown);
        // A third click beside the cursors changes nothing.
        ClickAt(4.5);
        // 4.5 s is the canvas middle, 125 px from the cursors at 2 s and 7 s, so this press is on
        // neither of them.
        EXPECT_EQ(Tool().CursorB(), c.b);
        TearDown();
        // The test framework calls TearDown once more after the body. The window is already
        // destroyed by then, and the null pointer makes that second call skip it.
        frame = nullptr;
    }
}

TEST_F(Span, DraggingACursorChangesTheFiguresAndDraggingTheBoxMovesNoCursor) {
    OpenWithRecording();
    Toggle();
    ClickAt(2);
    ClickAt(7);
    // The drop point 5.2 s snaps to the sample at 5 s. The 30 px of vertical movement must have no
    // effect on the cursor.
    Drag(WindowX(7), MiddleY(), WindowX(5.2), MiddleY() + 30);
    EXPECT_EQ(Tool().CursorA(), 2.0);
    EXPECT_EQ(Tool().CursorB(), 5.0);
    EXPECT_EQ(Box()[0], "Δt: 0:00:03");
    EXPECT_EQ(Box()[1], "Vzorky: 4");
    // This line reads the same as for 2 to 7 s because both means are 35: here 140 / 4, before 210
    // / 6. The time and the sample count above are what show the change.
    EXPECT_EQ(Box()[2], "Prutok min / prum / max: 20 / 35 / 50 l/min");

    // A cursor dragged past the other one: the span is the same, only reversed.
    Drag(WindowX(2), MiddleY(), WindowX(7), MiddleY());
    // A now stands at 7 s and B at 5 s, which leaves the samples 5, 6 and 7: three of them over
    // two seconds.
    EXPECT_EQ(Tool().CursorA(), 7.0);
    EXPECT_EQ(Box()[1], "Vzorky: 3");
    EXPECT_EQ(Box()[0], "Δt: 0:00:02");

    const mpSpanBox& box = *Tool().Box();
    // A copy, since box refers to the live layer and its position changes with the drag.
    const wxPoint before = box.GetPosition();
    // The box position is relative to the canvas centre, so half the canvas size is added for
    // window coordinates. Half the box size puts the press in the middle of the box.
    const wxPoint grip =
        before + box.GetSize() / 2 + wxPoint(Plot().GetScreenWidth() / 2, MiddleY());
    Drag(grip.x, grip.y, grip.x - 120, grip.y + 15, 12);
    EXPECT_EQ(box.GetPosition(), before + wxPoint(-120, 15));
    EXPECT_EQ(Tool().CursorA(), 7.0);
    EXPECT_EQ(Tool().CursorB(), 5.0);
}

// With B at 4 s there is room to the right, and the box starts 8 px beyond the cursor. With B at 8
// s, 175 px right of the middle, the box has to move back and ends up starting left of the cursor.
TEST_F(Span, TheBoxOpensBesideTheLaterCursorWholeInsideThePlot) {
    const struct {
        double b;
        bool besideB; // else pulled in from the right edge
    } cases[] = {{4, true}, {8, false}};
    for (const auto& c : cases) {
        OpenWithRecording();
        Toggle();
        ClickAt(2);
        ClickAt(c.b);
        const mpSpanBox& box = *Tool().Box();
        const wxRect drawn(box.GetPosition() + wxPoint(Plot().GetScreenWidth() / 2, MiddleY()),
                           box.GetSize());
        EXPECT_TRUE(PlotArea().Contains(drawn)) << c.b << ": " << drawn.x << " " << drawn.width;
        if (c.besideB)
            EXPECT_EQ(drawn.x, WindowX(c.b) + 8);
        else
            EXPECT_LT(drawn.x, WindowX(c.b));
        TearDown();
        frame = nullptr;
    }
}

TEST_F(Span, EscTheButtonOrAMeasurementToolRemoveTheSpan) {
    // The lambdas capture the fixture, not the window, so each one acts on the window opened for
    // its own case.
    const struct {
        const char* how;
        std::function<void()> remove;
    } cases[] = {
        {"Esc",
         [this] {
             wxKeyEvent esc(wxEVT_CHAR_HOOK);
             esc.m_keyCode = WXK_ESCAPE;
             frame->GetEventHandler()->ProcessEvent(esc);
         }},
        {"button", [this] { Toggle(); }},
        {"menu",
         [this] {
             // Sent as an event, not as a direct call to the handler, so the binding of the
             // command id is tested too. The measurement tool case does the same.
             wxCommandEvent menu(wxEVT_MENU, ID_SPAN_TOOL);
             frame->GetEventHandler()->ProcessEvent(menu);
         }},
        {"measurement tool",
         [this] {
             wxCommandEvent press(wxEVT_BUTTON, ID_MEASURE_FLOW);
             frame->GetEventHandler()->ProcessEvent(press);
             EXPECT_TRUE(Inside(frame).m_graph.State().measureFlow);
         }},
    };
    for (const auto& c : cases) {
        OpenWithRecording();
        // Taken before the tool is turned on, because the tool replaces this text with the figures
        // of the visible part.
        const wxString welcome = Status();
        Toggle();
        ClickAt(2);
        ClickAt(7);
        ASSERT_TRUE(Tool().Box()->shown) << c.how;
        c.remove();
        const wxImage image = Paint();
        EXPECT_FALSE(Tool().IsOn()) << c.how;
        EXPECT_FALSE(Tool().CursorA() || Tool().CursorB()) << c.how;
        EXPECT_FALSE(Tool().Box()->shown) << c.how;
        if (!Inside(frame).m_graph.State().measureFlow) { // else its legend opens
            EXPECT_EQ(CountColour(image, kBoxGrey, PlotArea()), 0) << c.how;
        }
        EXPECT_FALSE(LooksPressed(Inside(frame).m_spanButton)) << c.how;
        EXPECT_FALSE(MenuChecked()) << c.how;
        // The span's figures leave the status line; a measurement tool's click may put its
        // read-outs there instead.
        EXPECT_TRUE(Status() == welcome || Status().StartsWith("Read-outs")) << c.how;
        // Off, a click sets no cursor.
        ClickAt(3);
        EXPECT_FALSE(Tool().CursorA()) << c.how;
        TearDown();
        frame = nullptr;
    }
}

// The opposite direction of the measurement tool case above: whichever tool is turned on last
// switches the other off. Both the graph's state and the canvas's own cursor flag must be cleared.
TEST_F(Span, TurningTheToolOnSwitchesAMeasurementToolOff) {
    OpenWithRecording();
    Command(&MainFrame::OnMeasurePressure, ID_MEASURE_PRESSURE);
    Toggle();
    EXPECT_FALSE(Inside(frame).m_graph.State().measurePressure);
    EXPECT_FALSE(Plot().GetCursorSecondary());
    EXPECT_TRUE(Tool().IsOn());
}

TEST_F(Span, WithoutASpanTheStatusBarShowsTheFiguresOfTheVisiblePart) {
    OpenWithRecording();
    const wxString welcome = Status();
    Toggle();
    // All eight samples are in view at this scale. The volume runs from the first sample to the
    // last, (240 - 10) / 60 = 3.83, the mean flow is 240 / 8 = 30 and the mean pressure 32 / 8 =
    // 4.00.
    const struct {
        int clicks;
        const char* expected; // nullptr: the status text from before
    } cases[] = {
        {0, "Δt: 0:00:07  Vzorky: 8  Prutok min / prum / max: 10 / 30 / 50 l/min  "
            "Objem: 3.83 Litry  Tlak min / prum / max: 3.00 / 4.00 / 5.00 PSI  "
            "Pokles tlaku: 2.00 PSI"},
        {1, "Δt: 0:00:07  Vzorky: 8  Prutok min / prum / max: 10 / 30 / 50 l/min  "
            "Objem: 3.83 Litry  Tlak min / prum / max: 3.00 / 4.00 / 5.00 PSI  "
            "Pokles tlaku: 2.00 PSI"},
        {2, nullptr},
    };
    // Kept outside the loop so that clicks add up: each case makes only the clicks still missing,
    // the first at 2 s and the second at 7 s.
    int clicked = 0;
    for (const auto& c : cases) {
        for (; clicked < c.clicks; ++clicked)
            ClickAt(clicked == 0 ? 2 : 7);
        Paint();
        EXPECT_EQ(Status().utf8_string(), c.expected ? c.expected : welcome.utf8_string())
            << c.clicks;
    }

    // Zoomed in, the figures cover the visible samples only: 3 … 6 s.
    Toggle();
    // Off and on again drops both cursors, so the status line goes back to the visible part.
    Toggle();
    Paint();
    // The plot area is measured from the canvas centre, so its left edge is negative; negated, it
    // is the distance in pixels from the centre to that edge.
    const double left = -Plot().GetPlotArea().GetLeft();
    // Puts the left edge 1.4 s before the centre, at 3.1 s. The expected figures still begin with
    // the sample at 3 s, just outside that edge.
    Plot().SetScaleX(left / 1.4);
    Plot().SetCenterX(4.5);
    Paint();
    EXPECT_TRUE(Status().StartsWith(U8("Δt: 0:00:03  Vzorky: 4  "))) << Status();
}

TEST_F(Span, CursorsAndBoxArePartOfTheCapturedPictureAndStayInsideThePlot) {
    OpenWithRecording();
    Toggle();
    ClickAt(2);
    ClickAt(7);
    const wxImage picture = Plot().CaptureImage().ConvertToImage();
    const wxColour cursor(40, 40, 40);
    const wxRect area = PlotArea();
    // A strip three pixels wide allows for a line one pixel to either side of the computed x. The
    // threshold is a lower bound, not the exact length of the line.
    for (double t : {2.0, 7.0})
        EXPECT_GT(CountColour(picture, cursor, wxRect(WindowX(t) - 1, area.y, 3, area.height)),
                  area.height / 4)
            << t;
    EXPECT_GT(CountColour(picture, kBoxGrey, area), 1000);

    // The box dragged over the left axis, cursor A scrolled out of the view to the left: left
    // of the plot area the picture is the one without the span.
    const mpSpanBox& box = *Tool().Box();
    const wxPoint grip =
        box.GetPosition() + wxPoint(5, 5) + wxPoint(Plot().GetScreenWidth() / 2, MiddleY());
    // If the box followed freely, its left side would end 60 px left of the plot area.
    Drag(grip.x, grip.y, area.x - 60 + 5, grip.y, 200); // steps the box can follow
    // Moves cursor A to 7.5 * 50 = 375 px left of the middle; the check on WindowX(2) below
    // confirms that this is outside the plot area.
    Plot().SetCenterX(9.5);
    const wxImage with = Paint();
    // Boxes are kept inside the plot area, off the axis.
    EXPECT_GE(box.GetPosition().x + Plot().GetScreenWidth() / 2, area.x);
    EXPECT_LT(WindowX(2), area.x);
    EXPECT_GT(CountColour(with, kBoxGrey, area), 1000);
    // The two layers are hidden instead of turning the tool off, so the view stays as it was and
    // the second picture lacks just the cursors and the box.
    Tool().Cursors()->visible = false;
    Tool().Box()->visible = false;
    const wxImage without = Paint();
    const wxRect left(0, 0, area.x, with.GetHeight());
    // GetSubImage copies the strip into an image of its own with three bytes per pixel and no row
    // padding, so the two strips can be compared as plain memory.
    EXPECT_TRUE(std::memcmp(with.GetSubImage(left).GetData(), without.GetSubImage(left).GetData(),
                            static_cast<size_t>(left.width) * left.height * 3) == 0);
}

TEST_F(Span, ThePrintedPageHasTheCursorsAndTheBox) {
    OpenWithRecording();
    Toggle();
    ClickAt(2);
    ClickAt(7);
    // A page of the canvas's own size at the screen's resolution: the canvas lands 1:1.
    const int w = Plot().GetScreenWidth(), h = Plot().GetScreenHeight();
    wxBitmap page(w, h + 100, 24);
    wxMemoryDC dc(page);
    // A new bitmap has undefined contents; without clearing it, leftover pixels could be counted
    // as box or cursor colours.
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    MyPrintout printout("Vytisknout", &Plot(), MakePrintSetup().pageSetup);
    printout.SetDC(&dc);
    // Equal screen and printer resolutions, together with a page as wide as the canvas, keep the
    // print at the canvas's own scale. The pixel counts below depend on that.
    printout.SetPPIScreen(96, 96);
    printout.SetPPIPrinter(96, 96);
    printout.SetPageSizePixels(w, h + 100);
    ASSERT_TRUE(printout.OnPrintPage(1));
    // The bitmap has to be released from the DC before it is read.
    dc.SelectObject(wxNullBitmap);
    const wxImage printed = page.ConvertToImage();
    EXPECT_GT(CountColour(printed, kBoxGrey), 1000);
    EXPECT_GT(CountColour(printed, wxColour(40, 40, 40)), PlotArea().height / 2);
}

TEST_F(Span, ShowingAnotherRecordingDropsTheCursors) {
    OpenWithRecording();
    // This recording ends at 3 s, so a cursor kept at 7 s would point at a sample it does not
    // have. Add only lists the recording; the cursors are set while the first one is still shown.
    const int other = Add(MakeRecording("Pamet 2", {5, 6, 7}, {1, 1, 1}));
    Toggle();
    ClickAt(2);
    ClickAt(7);
    frame->ShowRecording(other);
    Paint();
    EXPECT_TRUE(Tool().IsOn());
    EXPECT_FALSE(Tool().CursorA() || Tool().CursorB());
    EXPECT_FALSE(Tool().Box()->shown);
}

// ---- recordings list ----

TEST_F(Span, ListShowsPeakFlowAndPressureRange) {
    Open();
    // The peak is rounded to whole litres, 1450.4 to 1450 and 0.4 to 0, while pressures keep two
    // decimals. A recording without samples gets empty cells, which sets it apart from one that
    // measured zero.
    const struct {
        std::vector<float> flows, pressures;
        const char* peak;
        const char* pressure;
    } rows[] = {
        {{10, 1450.4f, 30}, {3.4f, 5.62f, 4}, "1450 l/min", "3.40–5.62 PSI"},
        {{0.4f}, {0}, "0 l/min", "0.00–0.00 PSI"},
        {{}, {}, "", ""}, // no samples
    };
    for (const auto& r : rows) {
        // Add refreshes the list and returns the new recording's index, which serves as its row.
        // Nothing has to be shown or painted for the columns to fill.
        const long row = Add(MakeRecording("Pamet", r.flows, r.pressures));
        EXPECT_EQ(Inside(frame).m_list->GetItemText(row, 5), U8(r.peak)) << row;
        EXPECT_EQ(Inside(frame).m_list->GetItemText(row, 6), U8(r.pressure)) << row;
    }
}

// The Czech window writes decimal commas in the span box, the status line's figures and the
// list's columns; its error boxes are titled like its other windows.
TEST_F(Span, CzechWindowWritesDecimalCommas) {
    // Created before the window, so that the window is built with the language already set.
    CzechWindow czech;
    OpenWithRecording();
    Toggle();
    Paint(); // no cursor yet: the status line shows the visible part's figures
    EXPECT_NE(Status().Find("Objem: 3,83"), wxNOT_FOUND) << Status();
    ClickAt(2.2);
    ClickAt(6.6);
    const std::vector<std::string> box = Box();
    // An assertion that ends the test, because the lines are indexed below.
    ASSERT_EQ(box.size(), 6u);
    EXPECT_NE(box[3].find("3,17"), std::string::npos) << box[3];
    EXPECT_NE(box[4].find("3,00 / 3,75 / 4,50"), std::string::npos) << box[4];
    EXPECT_NE(box[5].find("1,50"), std::string::npos) << box[5];
    for (const std::string& line : box)
        EXPECT_EQ(line.find('.'), std::string::npos) << line;
    EXPECT_EQ(Inside(frame).m_list->GetItemText(shown, 4).Find('.'), wxNOT_FOUND);
    EXPECT_NE(Inside(frame).m_list->GetItemText(shown, 6).Find(U8("3,00–5,00")), wxNOT_FOUND)
        << Inside(frame).m_list->GetItemText(shown, 6);
    EXPECT_EQ(TitledLogGui::TitleFor(wxICON_ERROR), "Chyba");
    EXPECT_EQ(TitledLogGui::TitleFor(wxICON_WARNING), U8("Upozornění"));
}

// The columns give the recording's measured figures: the filter smooths only its curves.
TEST_F(Span, ListColumnsKeepTheMeasuredFiguresUnderTheFilterAndFollowADeletion) {
    Open();
    // A single spike of 100 among tens, which smoothing must pull down. That separates the curve's
    // peak from the measured one.
    Add(MakeRecording("Pamet 1", {10, 10, 100, 10, 10}, {2, 2, 2, 2, 2}));
    Add(MakeRecording("Pamet 2", {5, 5}, {7, 8}));
    Inside(frame).m_list->Select(0);
    Inside(frame).m_list->Focus(0);
    EXPECT_EQ(Inside(frame).m_list->GetItemText(0, 5), "100 l/min");
    Command(&MainFrame::OnFilter, ID_FILTER); // the curve's peak goes down, the sample's not
    ASSERT_TRUE(Inside(frame).m_filterOn);
    EXPECT_LT(*std::max_element(Inside(frame).m_graph.FlowCurve()->GetYs().begin(),
                                Inside(frame).m_graph.FlowCurve()->GetYs().end()),
              100.0f);
    EXPECT_EQ(Inside(frame).m_list->GetItemText(0, 5), "100 l/min");
    // The same command switches the filter off again.
    Command(&MainFrame::OnFilter, ID_FILTER);
    EXPECT_EQ(Inside(frame).m_list->GetItemText(0, 5), "100 l/min");

    long style = 0;
    // The hook answers the modal dialog in place of a user, so the call returns without waiting.
    // The lambda notes the dialog's style on the way and replies Yes.
    wxTEST_DIALOG(Command(&MainFrame::OnDeleteRecording, ID_DELETE_RECORDING),
                  ExpectModalDo<wxMessageDialog>([&style](wxMessageDialog* d) {
                      style = d->GetMessageDialogStyle();
                      return wxID_YES;
                  }));
    EXPECT_TRUE(style & wxNO_DEFAULT); // Enter keeps the recording
    // With one row left, row 0 must now hold the figures of the second recording.
    ASSERT_EQ(Inside(frame).m_list->GetItemCount(), 1);
    EXPECT_EQ(Inside(frame).m_list->GetItemText(0, 5), "5 l/min");
    EXPECT_EQ(Inside(frame).m_list->GetItemText(0, 6), U8("7.00–8.00 PSI"));
}

// ---- picture ----

// The main window with a span over the full-flow plateau of a downloaded hydrant test. With
// PULVANE_SCREENSHOT_DIR set the picture is saved there as span-statistics.png.
TEST_F(Span, MainWindowShowsASpanWithItsBox) {
    Open();
    frame->Move(0, 0);
    for (Storage& s : ScenarioRecordings())
        Add(std::move(s));
    // Taken after the last Add: appending to the recordings can move them in memory and would
    // leave an earlier reference dangling.
    Storage& test = frame->Session().Recordings()[0];
    for (int i = 0; i < 20; ++i) {
        wxYield();
        wxTheApp->ProcessIdle();
    }
    Paint();
    Inside(frame).m_list->Select(0);
    Inside(frame).m_list->Focus(0);
    ASSERT_EQ(frame->Session().Selected(), 0);
    Command(&MainFrame::OnGraphMode, ID_SHOW_PRESSURE);
    Paint();
    const float peak = *std::max_element(test.flow.begin(), test.flow.end());
    // First and last sample above 80 % of the peak bound the plateau. With a positive peak the
    // search always succeeds, since the peak itself is above the limit.
    const size_t open =
        std::find_if(test.flow.begin(), test.flow.end(), [&](float f) { return f > 0.8f * peak; }) -
        test.flow.begin();
    size_t close = test.flow.size() - 1;
    while (close > open && test.flow[close] <= 0.8f * peak)
        --close;
    // More than ten samples apart, so that a tenth of the distance is at least one whole sample in
    // the integer division below.
    ASSERT_GT(close, open + 10);
    Toggle();
    // Each cursor is set a tenth of the way in from its end, away from the rise and the fall: for
    // a plateau from index 100 to 300 that is 120 and 280.
    ClickAt(test.time[open + (close - open) / 10]);
    ClickAt(test.time[close - (close - open) / 10]);
    ASSERT_TRUE(Tool().Box()->shown);
    EXPECT_EQ(Tool().BoxLines().size(), 6u);
    Plot().Refresh();
    for (int i = 0; i < 20; ++i) {
        wxYield();
        wxTheApp->ProcessIdle();
    }

    CloseSplashScreens();
    GdkWindow* window = gtk_widget_get_window(frame->GetHandle());
    ASSERT_NE(window, nullptr);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                 gdk_window_get_height(window));
    ASSERT_NE(shot, nullptr);
    if (const char* dir = std::getenv("PULVANE_SCREENSHOT_DIR")) {
        const std::string path = std::string(dir) + "/span-statistics.png";
        EXPECT_TRUE(gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr)) << path;
    }
    // The pixbuf grabbed from the window belongs to the caller and has to be released here.
    g_object_unref(shot);
}

} // namespace
