// The plot canvas: layer table, bounds, fitting, zoom, mouse, menu, scrolling, buffer.
#include "ui/plot_support.h"

#include <wx/scrolwin.h>

namespace {
// A layer with a fixed data range and nothing to draw.
class RangeLayer : public mpLayer {
public:
    // The kind makes the canvas treat this layer as a curve. The tests below rely on that for the
    // order-dependent split between primary and secondary ranges. Minimum and maximum may be
    // equal, which stands for a range with no extent.
    RangeLayer(double x0, double x1, double y0, double y1) : x0(x0), x1(x1), y0(y0), y1(y1) {
        kind = mpKIND_CURVE;
    }
    bool HasBounds() const override { return true; }
    double MinX() const override { return x0; }
    double MaxX() const override { return x1; }
    double MinY() const override { return y0; }
    double MaxY() const override { return y1; }
    void Plot(wxDC&, mpWindow&) override {}
    double x0, x1, y0, y1;
};

// Scales are in pixels per data unit and centres are in data units. There is one horizontal pair
// because both vertical axes share it.
struct View {
    double scaleX, scaleY, scaleY2, centerX, centerY, centerY2;
};

// The values are matched to the fields of View by position, so the two orders must change
// together. The result is a copy, so it stays fixed while a test goes on to alter the canvas.
View ViewOf(const mpWindow& c) {
    return {c.GetScaleX(),  c.GetScaleY(),  c.GetScaleY2(),
            c.GetCenterX(), c.GetCenterY(), c.GetCenterY2()};
}
} // namespace

// Layers are appended by address and live on the test's stack, so the canvas must not delete them.
// A key stays with its layer until that layer is removed.
TEST_F(PlotFixture, LayerTableKeepsKeysAndRefusesNull) {
    mpScaleX axis;
    RangeLayer a(0, 1, 0, 1), b(0, 1, 0, 1), c(0, 1, 0, 1);
    mpFXYVectorArdo secondary;

    EXPECT_FALSE(canvas->AppendLayer(nullptr));
    EXPECT_EQ(canvas->LayerCount(), 0);

    ASSERT_TRUE(canvas->AppendLayer(&axis));
    ASSERT_TRUE(canvas->AppendLayer(&a));
    ASSERT_TRUE(canvas->AppendLayer(&b));
    EXPECT_EQ(canvas->LayerCount(), 3);
    EXPECT_EQ(canvas->LayerAt(0), &axis);
    EXPECT_EQ(canvas->LayerAt(2), &b);
    // Lookups just outside both ends of the used keys 0 to 2 give null.
    EXPECT_EQ(canvas->LayerAt(-1), nullptr);
    EXPECT_EQ(canvas->LayerAt(3), nullptr);
    EXPECT_FALSE(canvas->HasSecondaryCurve());

    canvas->RemoveLayer(7); // not there: nothing changes
    EXPECT_EQ(canvas->LayerCount(), 3);

    // Appending after a partial removal must not push a layer off the canvas.
    canvas->RemoveLayer(0);
    // Two layers remain here, but they hold keys 1 and 2. A key taken from the count would be 2
    // and collide with b, so the new layer has to get 3.
    ASSERT_TRUE(canvas->AppendLayer(&c));
    EXPECT_EQ(canvas->LayerCount(), 3);
    EXPECT_EQ(canvas->LayerAt(1), &a);
    EXPECT_EQ(canvas->LayerAt(2), &b);
    EXPECT_EQ(canvas->LayerAt(3), &c);

    ASSERT_TRUE(canvas->AppendLayer(&secondary));
    EXPECT_TRUE(canvas->HasSecondaryCurve());

    // Taking every layer off starts the keys again at 0.
    for (int key = 0; key < 9; ++key)
        canvas->RemoveLayer(key);
    // The keys in use were 1 to 4, so the loop also asked for absent ones (0 and 5 to 8), which
    // must do no harm.
    EXPECT_EQ(canvas->LayerCount(), 0);
    canvas->AppendLayer(&axis);
    EXPECT_EQ(canvas->LayerAt(0), &axis);
}

// Later curves are drawn against the secondary axis, so their values must not stretch the primary
// ranges.
TEST_F(PlotFixture, BoundsComeFromTheFirstCurveAndTheLastOfTheOthers) {
    mpScaleX axis;
    mpInfoLegend legend;
    RangeLayer first(0, 10, -1, 4), second(100, 200, 10, 20), third(-5, 5, 50, 60);

    EXPECT_FALSE(canvas->UpdateBounds()); // no layers with bounds
    canvas->AppendLayer(&axis);
    canvas->AppendLayer(&legend);
    EXPECT_FALSE(canvas->UpdateBounds());

    struct Case {
        RangeLayer* appended;
        double y2min, y2max;
    };
    // Layers pile up from case to case. With only the first curve the secondary range stays 0 to
    // 0; the second makes it 10 to 20, and the third replaces that with 50 to 60 instead of
    // merging to 10 to 60.
    const Case cases[] = {{&first, 0, 0}, {&second, 10, 20}, {&third, 50, 60}};
    for (const Case& c : cases) {
        canvas->AppendLayer(c.appended);
        ASSERT_TRUE(canvas->UpdateBounds());
        // Only the first curve sets the horizontal and the primary vertical range.
        EXPECT_EQ(canvas->GetBoundsMinX(), 0);
        EXPECT_EQ(canvas->GetBoundsMaxX(), 10);
        EXPECT_EQ(canvas->GetBoundsMinY(), -1);
        EXPECT_EQ(canvas->GetBoundsMaxY(), 4);
        EXPECT_EQ(canvas->GetBoundsMinY2(), c.y2min);
        EXPECT_EQ(canvas->GetBoundsMaxY2(), c.y2max);
    }
}

TEST_F(PlotFixture, FitLeavesMarginsAndFitsEachVerticalAxisToItsRange) {
    RangeLayer primary(0, 10, 0, 5), secondary(0, 10, 100, 300);
    canvas->AppendLayer(&primary);
    canvas->AppendLayer(&secondary);
    // With 45 px below as well as 45 px above, the vertical margins take 90 px, and the data's
    // middle falls in the window's middle.
    canvas->SetBottomMargin(45);
    canvas->FitToData();

    const wxSize client = canvas->GetClientSize();
    ASSERT_GT(client.x, 100);
    // The side margins take 50 px each. A client width of 600, for example, leaves 500 px for 10
    // units, a scale of 50.
    EXPECT_DOUBLE_EQ(canvas->GetScaleX(), (client.x - 100) / 10.0);
    EXPECT_DOUBLE_EQ(canvas->GetCenterX(), 5);
    EXPECT_DOUBLE_EQ(canvas->GetScaleY(), (client.y - 90) / 5.0);
    EXPECT_DOUBLE_EQ(canvas->GetCenterY(), 2.5);
    // The secondary range spans 300 - 100 = 200 units and is centred on 200. It gets the same
    // pixel height as the primary range, so only the divisor differs.
    EXPECT_DOUBLE_EQ(canvas->GetScaleY2(), (client.y - 90) / 200.0);
    EXPECT_DOUBLE_EQ(canvas->GetCenterY2(), 200);

    // The data's left edge lands 50 px from the window's left edge, its top 45 px down.
    const double left = (0 - canvas->GetCenterX()) * canvas->GetScaleX() + client.x / 2;
    const double top = (canvas->GetCenterY() - 5) * canvas->GetScaleY() + client.y / 2;
    // Half the client size is an integer division, so an odd size shifts the result by half a
    // pixel, which the tolerance allows for.
    EXPECT_NEAR(left, 50, 0.5);
    EXPECT_NEAR(top, 45, 0.5);
}

TEST_F(PlotFixture, FitKeepsScaleAndCentreWhereThereIsNothingToFit) {
    // Both ranges have zero extent, and dividing the window size by them would give no usable
    // scale.
    RangeLayer flat(3, 3, 7, 7);
    canvas->AppendLayer(&flat);
    const View before = ViewOf(*canvas);
    canvas->FitToData();
    const View after = ViewOf(*canvas);
    EXPECT_EQ(after.scaleX, before.scaleX);
    EXPECT_EQ(after.centerX, before.centerX);
    EXPECT_EQ(after.scaleY, before.scaleY);
    EXPECT_EQ(after.centerY, before.centerY);

    // A window narrower than the side margins would give a zero or negative scale.
    RangeLayer wide(0, 10, 0, 10);
    // The flat layer has to go first, because the first curve on the canvas decides the range to
    // fit.
    canvas->RemoveLayer(0);
    canvas->AppendLayer(&wide);
    canvas->SetSize(0, 0, 90, 300);
    ASSERT_LE(canvas->GetClientSize().x, 100);
    canvas->FitToData();
    // The flat fit left the scale alone, so the value saved at the start still applies. The two
    // directions are decided separately: 90 px is too narrow for the side margins, while the
    // height still yields a positive scale.
    EXPECT_EQ(canvas->GetScaleX(), before.scaleX);
    EXPECT_GT(canvas->GetScaleY(), 0);
}

TEST_F(PlotFixture, ZoomScalesAboutTheCentreAndLeavesTheSecondaryScale) {
    // A value set by hand shows that zooming neither multiplies the secondary scale nor resets it.
    canvas->SetScaleY2(3);
    const View v = ViewOf(*canvas);
    canvas->ZoomIn();
    EXPECT_DOUBLE_EQ(canvas->GetScaleX(), v.scaleX * 1.1);
    EXPECT_DOUBLE_EQ(canvas->GetScaleY(), v.scaleY * 1.1);
    EXPECT_EQ(canvas->GetScaleY2(), 3);
    EXPECT_EQ(canvas->GetCenterX(), v.centerX);
    EXPECT_EQ(canvas->GetCenterY(), v.centerY);
    canvas->ZoomOut();
    canvas->ZoomOut();
    // One step in and two steps out leave one net step out, so the starting scale is divided by
    // 1.1 once.
    EXPECT_DOUBLE_EQ(canvas->GetScaleX(), v.scaleX / 1.1);
    EXPECT_EQ(canvas->GetScaleY2(), 3);
}

// What separates a click from a drag is whether the pointer moved between press and release. Only
// the click may open the menu.
TEST_F(PlotFixture, RightClickOpensTheMenuAndRightDragPans) {
    canvas->SetScaleX(2);
    canvas->SetScaleY(4);
    canvas->SetScaleY2(8);
    canvas->SetCenterX(0);
    canvas->SetCenterY(0);
    canvas->SetCenterY2(0);

    wxMouseEvent down = Mouse(wxEVT_RIGHT_DOWN, 120, 80);
    canvas->OnMouseRightDown(down);
    wxMouseEvent up = Mouse(wxEVT_RIGHT_UP, 120, 80);
    canvas->OnMouseRightUp(up);
    EXPECT_EQ(canvas->menuOpened, 1);
    EXPECT_EQ(canvas->menuAt, wxPoint(120, 80));
    EXPECT_EQ(canvas->GetMenuPoint(), wxPoint(120, 80));

    // Drag right by 20 and up by 8 in two steps, then release: the data follow the pointer.
    canvas->OnMouseRightDown(down);
    for (wxPoint at : {wxPoint(130, 76), wxPoint(140, 72)}) {
        wxMouseEvent move = Mouse(wxEVT_MOTION, at.x, at.y);
        // The event is built by hand, so it has to say that the right button is held.
        move.m_rightDown = true;
        canvas->OnMouseMotion(move);
    }
    wxMouseEvent release = Mouse(wxEVT_RIGHT_UP, 140, 72);
    canvas->OnMouseRightUp(release);
    EXPECT_EQ(canvas->menuOpened, 1);
    // The centre moves against the pointer: 20 px right at 2 px per unit is 10 units, giving -10.
    // Upward, 8 px gives -2 on the primary axis and -1 on the secondary, because each divides by
    // its own scale. The total must be the same however many motion events the drag is split into.
    EXPECT_DOUBLE_EQ(canvas->GetCenterX(), -20 / 2.0);
    EXPECT_DOUBLE_EQ(canvas->GetCenterY(), -8 / 4.0);
    EXPECT_DOUBLE_EQ(canvas->GetCenterY2(), -8 / 8.0);
}

TEST_F(PlotFixture, ContextMenuHasItsFourCommands) {
    wxMenu& menu = canvas->GetContextMenu();
    // This stops the test before the loop looks up positions that might not exist, where the item
    // pointer would be null.
    ASSERT_EQ(menu.GetMenuItemCount(), 4u);
    const struct {
        int id;
        const char* label;
    } items[] = {{2003, "Stred"}, {2000, "Umístit"}, {2001, "Priblížit"}, {2002, "Oddálit"}};
    for (size_t i = 0; i < 4; ++i) {
        const wxMenuItem* item = menu.FindItemByPosition(i);
        EXPECT_EQ(item->GetId(), items[i].id);
        // The labels hold accented letters as UTF-8 bytes, so they are decoded explicitly instead
        // of through the current locale. GetItemLabelText leaves out mnemonics and accelerators.
        EXPECT_EQ(item->GetItemLabelText(), wxString::FromUTF8(items[i].label));
    }
}

TEST_F(PlotFixture, MenuZoomInCentresOnTheClickedPointZoomOutDoesNot) {
    canvas->SetScaleX(2);
    canvas->SetScaleY(4);
    canvas->SetCenterX(10);
    canvas->SetCenterY(20);
    const wxSize client = canvas->GetClientSize();
    // The point lies 40 px right of the window's middle and 20 px above it, which is 20 units
    // right and 5 units up at these scales.
    const wxPoint at(client.x / 2 + 40, client.y / 2 - 20);
    wxMouseEvent down = Mouse(wxEVT_RIGHT_DOWN, at.x, at.y);
    // The click stores the menu point that the commands sent below work from.
    canvas->OnMouseRightDown(down);
    wxMouseEvent up = Mouse(wxEVT_RIGHT_UP, at.x, at.y);
    canvas->OnMouseRightUp(up);

    auto command = [&](int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        canvas->GetEventHandler()->ProcessEvent(event);
    };
    command(mpID_ZOOM_IN);
    // The shift is computed with the scale before zooming: 40 / 2 = 20 units, where the new scale
    // of 2.2 would give about 18.2. The centre becomes (30, 25).
    EXPECT_DOUBLE_EQ(canvas->GetCenterX(), 10 + 40 / 2.0);
    EXPECT_DOUBLE_EQ(canvas->GetCenterY(), 20 + 20 / 4.0);
    EXPECT_DOUBLE_EQ(canvas->GetScaleX(), 2 * 1.1);
    EXPECT_DOUBLE_EQ(canvas->GetScaleY(), 4 * 1.1);

    command(mpID_ZOOM_OUT);
    EXPECT_DOUBLE_EQ(canvas->GetCenterX(), 30);
    EXPECT_DOUBLE_EQ(canvas->GetCenterY(), 25);
    EXPECT_DOUBLE_EQ(canvas->GetScaleX(), 2);

    command(mpID_CENTER);
    // The stored menu point is in pixels and has not changed, so centring again moves the view
    // another 20 units, to 50, without zooming.
    EXPECT_DOUBLE_EQ(canvas->GetCenterX(), 30 + 40 / 2.0);
    EXPECT_DOUBLE_EQ(canvas->GetScaleX(), 2);

    RangeLayer data(0, 10, 0, 10);
    canvas->AppendLayer(&data);
    command(mpID_FIT);
    EXPECT_DOUBLE_EQ(canvas->GetCenterX(), 5);
}

// Ctrl is considered before Shift, and Shift before the plain vertical pan.
TEST_F(PlotFixture, WheelZoomsWithCtrlPansSidewaysWithShiftAndVerticallyAlone) {
    canvas->SetScaleX(2);
    canvas->SetScaleY(4);
    canvas->SetScaleY2(8);
    canvas->SetCenterX(0);
    canvas->SetCenterY(0);
    canvas->SetCenterY2(5);
    auto wheel = [&](int rotation, bool ctrl, bool shift) {
        wxMouseEvent event = Mouse(wxEVT_MOUSEWHEEL, 100, 100);
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        event.SetControlDown(ctrl);
        event.SetShiftDown(shift);
        canvas->OnMouseWheel(event);
    };
    wheel(0, true, false); // no rotation with CTRL still zooms out
    EXPECT_DOUBLE_EQ(canvas->GetScaleX(), 2 / 1.1);
    // With both keys held only the zoom happens. It undoes the previous step, and the centre
    // staying at 0 shows that Shift did not pan as well.
    wheel(120, true, true);
    EXPECT_DOUBLE_EQ(canvas->GetScaleX(), 2);
    EXPECT_DOUBLE_EQ(canvas->GetCenterX(), 0);

    // The scales are set again so that the pans below start from exact values, without rounding
    // left over from the zooms.
    canvas->SetScaleX(2);
    canvas->SetScaleY(4);
    wheel(120, false, true);
    // The rotation is used as a pixel distance: 120 / 2 = 60 units sideways, and below 120 / 4 =
    // 30 units vertically.
    EXPECT_DOUBLE_EQ(canvas->GetCenterX(), -60);
    EXPECT_DOUBLE_EQ(canvas->GetCenterY(), 0);
    wheel(-120, false, false);
    EXPECT_DOUBLE_EQ(canvas->GetCenterY(), -30);
    EXPECT_DOUBLE_EQ(canvas->GetCenterX(), -60);
    // Unlike a right drag, panning with the wheel leaves the secondary centre where it was.
    EXPECT_EQ(canvas->GetCenterY2(), 5);
    EXPECT_EQ(canvas->GetScaleY2(), 8);
}

TEST_F(PlotFixture, ScrollbarMovesTheCentreToItsNewPosition) {
    RangeLayer data(0, 100, 0, 100);
    canvas->AppendLayer(&data);
    canvas->FitToData();
    for (int i = 0; i < 10; ++i)
        canvas->ZoomIn(); // the data now exceed the window: scrollbars
    int units = 0;
    canvas->GetVirtualSize(&units, nullptr);
    // The scroll range must have room for position 60, or the position would be cut short and the
    // checks below would fail for the wrong reason.
    ASSERT_GT(units, canvas->GetClientSize().x + 60);

    wxScrollWinEvent horizontal(wxEVT_SCROLLWIN_THUMBTRACK, 60, wxHORIZONTAL);
    horizontal.SetEventObject(canvas);
    canvas->GetEventHandler()->ProcessEvent(horizontal);
    int vx = 0, vy = 0;
    canvas->GetViewStart(&vx, &vy);
    EXPECT_EQ(vx, 60);
    const wxSize client = canvas->GetClientSize();
    // One scroll unit is one pixel, and position 0 is the data's left edge, here 0. The window's
    // middle is half a client width further on, and dividing by the scale turns that into data
    // units.
    EXPECT_DOUBLE_EQ(canvas->GetCenterX(), (60 + client.x / 2) / canvas->GetScaleX() + 0);

    wxScrollWinEvent vertical(wxEVT_SCROLLWIN_THUMBTRACK, 25, wxVERTICAL);
    vertical.SetEventObject(canvas);
    canvas->GetEventHandler()->ProcessEvent(vertical);
    // Scroll positions grow downwards while data values grow upwards, so the distance is
    // subtracted from the data's top, 100.
    EXPECT_DOUBLE_EQ(canvas->GetCenterY(), 100 - (25 + client.y / 2) / canvas->GetScaleY());
}

TEST_F(PlotFixture, EmptyCanvasPaintsPlainWhite) {
    const wxImage image = Paint(200, 120);
    EXPECT_EQ(InkInRect(image, wxRect(0, 0, 200, 120)), 0);
    EXPECT_EQ(image.GetRed(7, 9), 255);
    EXPECT_EQ(canvas->GetScreenWidth(), 200);
    EXPECT_EQ(canvas->GetScreenHeight(), 120);
}

TEST_F(PlotFixture, LeftDragMovesABoxOncePerStep) {
    mpInfoTextBox box(wxRect(200, 20, 40, 40), *wxTRANSPARENT_BRUSH);
    box.text = "Poznamka";
    canvas->AppendLayer(&box);
    Paint(400, 300);
    // Positions count from the middle of the canvas, so on 400 x 300 this is window point (150,
    // 100). It does not follow from the rectangle passed in.
    ASSERT_EQ(box.GetPosition(), wxPoint(-50, -50));

    // Adding half the canvas size turns the position into window coordinates, and 3 px more puts
    // the pointer inside the box, at (153, 103).
    const wxPoint grab = box.GetPosition() + wxPoint(200, 150) + wxPoint(3, 3);
    wxMouseEvent down = Mouse(wxEVT_LEFT_DOWN, grab.x, grab.y);
    canvas->OnMouseLeftDown(down);
    wxMouseEvent move = Mouse(wxEVT_MOTION, grab.x + 10, grab.y + 7);
    move.m_leftDown = true;
    canvas->OnMouseMotion(move);
    // The delta is the start minus the current point, so its sign is opposite to the movement.
    EXPECT_EQ(canvas->GetDragDelta(), wxPoint(-10, -7));

    Paint(400, 300);
    EXPECT_EQ(box.GetPosition(), wxPoint(-40, -43));
    // The paint applies the delta and clears it. If it stayed, each later repaint would move the
    // box by another (10, 7).
    EXPECT_EQ(canvas->GetDragDelta(), wxPoint(0, 0));
    // Repaints for other reasons leave it where it is.
    Paint(400, 300);
    canvas->ZoomIn();
    Paint(400, 300);
    EXPECT_EQ(box.GetPosition(), wxPoint(-40, -43));

    // A drag that starts outside the box does not move it.
    wxMouseEvent away = Mouse(wxEVT_LEFT_DOWN, 390, 290);
    canvas->OnMouseLeftDown(away);
    wxMouseEvent moveAway = Mouse(wxEVT_MOTION, 380, 280);
    moveAway.m_leftDown = true;
    canvas->OnMouseMotion(moveAway);
    Paint(400, 300);
    EXPECT_EQ(box.GetPosition(), wxPoint(-40, -43));
}

TEST_F(PlotFixture, ResizeKeepsBoxesInPlaceAndRecreatesTheBufferOnlyThen) {
    mpInfoTextBox box(wxRect(200, 20, 40, 40), *wxTRANSPARENT_BRUSH);
    box.text = "Poznamka";
    mpInfoLegend legend(wxRect(120, -90, 40, 40), *wxTRANSPARENT_BRUSH);
    canvas->AppendLayer(&box);
    canvas->AppendLayer(&legend);
    Paint(400, 300);
    // The count is taken after the first paint, so the checks do not depend on how many buffers
    // were made before it.
    const int created = canvas->GetBufferCreations();
    Paint(400, 300);
    EXPECT_EQ(canvas->GetBufferCreations(), created);

    Paint(800, 600);
    EXPECT_EQ(canvas->GetBufferCreations(), created + 1);
    // Doubling the canvas doubles positions counted from its middle, so the boxes keep their
    // relative place: -50 becomes -100, and the legend's (120, -90) becomes (240, -180).
    EXPECT_EQ(box.GetPosition(), wxPoint(-100, -100));
    EXPECT_EQ(legend.GetPosition(), wxPoint(240, -180));
    Paint(800, 600);
    EXPECT_EQ(canvas->GetBufferCreations(), created + 1);
    EXPECT_EQ(box.GetPosition(), wxPoint(-100, -100));

    // Integer arithmetic, truncated.
    Paint(333, 250);
    // The multiplication comes first: 333 * -100 / 800 is -41.6, cut to -41. Dividing 333 by 800
    // first would give 0 and drop the box in the middle.
    EXPECT_EQ(box.GetPosition(), wxPoint(333 * -100 / 800, 250 * -100 / 600));
}

TEST_F(PlotFixture, CaptureImageShowsWhatThePaintShows) {
    mpScaleX axis("Cas", 2, true, false);
    canvas->AppendLayer(&axis);
    const wxSize client = canvas->GetClientSize();
    // Painting at the client size makes the two images comparable pixel by pixel.
    const wxImage painted = Paint(client.x, client.y);
    const wxImage captured = canvas->CaptureImage().ConvertToImage();
    ASSERT_EQ(captured.GetSize(), client);
    EXPECT_EQ(DifferentPixels(painted, captured), 0);
    // Two blank images would also be equal, so this makes sure the axis was drawn at all.
    EXPECT_GT(InkInRect(captured, wxRect(0, 0, client.x, client.y)), 0);
}
