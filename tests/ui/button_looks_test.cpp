// The main window's picture buttons draw at start only the look they show; the hover, pressed
// and disabled looks are made when first needed, and then are on the screen as before.
#include "ui/FrameAccess.h"
#include "ui/graph_fixture.h"

#include "app/ArdoButton.h"
#include "app/Images.h"

#include <gtk/gtk.h>
#include <wx/uiaction.h>

#include <cstring>

using namespace graphtest;

namespace {

const unsigned char kRaisedFace[] = {246, 244, 236}, kPressedFace[] = {221, 216, 197};

// How many of the button's pixels on the screen have the colour: the faces of the raised and
// the pressed looks, which the resting look does not have.
int PixelsOnScreen(wxWindow* frame, wxWindow* button, const unsigned char* rgb) {
    GdkWindow* window = gtk_widget_get_window(frame->GetHandle());
    const wxRect r(frame->ScreenToClient(button->GetScreenPosition()), button->GetSize());
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, r.x, r.y, r.width, r.height);
    if (!shot)
        return -1;
    const int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    int count = 0;
    for (int y = 0; y < gdk_pixbuf_get_height(shot); ++y)
        for (int x = 0; x < gdk_pixbuf_get_width(shot); ++x)
            count += std::memcmp(pixels + y * stride + x * channels, rgb, 3) == 0;
    g_object_unref(shot);
    return count;
}

// Yields until the condition holds: a loaded machine can take a while to deliver the pointer.
template <typename Condition> bool Until(Condition condition) {
    for (int i = 0; i < 2000000 && !condition(); ++i)
        wxYield();
    return condition();
}

TEST_F(GraphWindow, HoverAndPressedLooksAreMadeWhenThePointerFirstComes) {
    Open();
    frame->Move(0, 0);
    wxArdoButton* zoom = Inside(frame).m_zoomInButton;
    wxUIActionSimulator sim;
    sim.MouseMove(Plot().GetScreenRect().GetBottomRight() - wxPoint(20, 20));
    for (int i = 0; i < 20; ++i)
        wxYield();
    // Before the pointer has been over any button, none has made those looks.
    for (wxArdoButton* button : {Inside(frame).m_openButton, zoom, Inside(frame).m_filterButton}) {
        EXPECT_TRUE(button->IsDeferred(wxArdoButton::Hover));
        EXPECT_TRUE(button->IsDeferred(wxArdoButton::Selected));
    }
    EXPECT_EQ(PixelsOnScreen(frame, zoom, kRaisedFace), 0);

    sim.MouseMove(zoom->GetScreenRect().GetPosition() + zoom->GetSize() / 2);
    ASSERT_TRUE(Until([&] { return !zoom->IsDeferred(wxArdoButton::Hover); }));
    EXPECT_FALSE(zoom->IsDeferred(wxArdoButton::Selected));
    EXPECT_TRUE(Inside(frame).m_zoomOutButton->IsDeferred(wxArdoButton::Hover));
    // The first hover already shows the raised look.
    EXPECT_TRUE(Until([&] { return PixelsOnScreen(frame, zoom, kRaisedFace) > 100; }));

    // The device row's picture buttons too.
    wxBitmapButton* download = Inside(frame).m_downloadButton;
    EXPECT_EQ(PixelsOnScreen(frame, download, kRaisedFace), 0);
    sim.MouseMove(download->GetScreenRect().GetPosition() + download->GetSize() / 2);
    EXPECT_TRUE(Until([&] { return PixelsOnScreen(frame, download, kRaisedFace) > 100; }));
    sim.MouseMove(zoom->GetScreenRect().GetPosition() + zoom->GetSize() / 2);
    ASSERT_TRUE(Until([&] { return PixelsOnScreen(frame, zoom, kRaisedFace) > 100; }));

    sim.MouseDown();
    EXPECT_TRUE(Until([&] { return PixelsOnScreen(frame, zoom, kPressedFace) > 100; }));
    sim.MouseUp();
    sim.MouseMove(Plot().GetScreenRect().GetBottomRight() - wxPoint(20, 20));
    EXPECT_TRUE(Until([&] { return PixelsOnScreen(frame, zoom, kRaisedFace) == 0; }));
}

// A look asked for is made then, and the same as made at once; the disabled look comes when
// the button is first disabled.
TEST_F(GraphWindow, DeferredLooksAreTheLooksOfTheirPictures) {
    Open();
    wxArdoButton* grid = Inside(frame).m_gridButton;
    ASSERT_TRUE(grid->IsDeferred(wxArdoButton::Disabled));
    auto* eager = new wxArdoButton(frame, wxID_ANY, ButtonImage(Art::Grid, ArtState::Normal),
                                   grid->GetButtonLabel(), wxDefaultPosition, grid->GetSize());
    eager->SetHoverImage(ButtonImage(Art::Grid, ArtState::Raised));
    eager->SetSelectedImage(ButtonImage(Art::Grid, ArtState::Pressed));
    eager->SetDisabledImage(ButtonImage(Art::Grid, ArtState::Pressed));
    auto same = [](const wxBitmap& a, const wxBitmap& b) {
        const wxImage x = a.ConvertToImage(), y = b.ConvertToImage();
        return x.IsOk() && x.GetSize() == y.GetSize() &&
               std::memcmp(x.GetData(), y.GetData(), size_t(x.GetWidth()) * x.GetHeight() * 3) == 0;
    };
    EXPECT_TRUE(
        same(grid->GetDrawnImage(wxArdoButton::Hover), eager->GetDrawnImage(wxArdoButton::Hover)));
    EXPECT_FALSE(grid->IsDeferred(wxArdoButton::Hover));
    EXPECT_TRUE(same(grid->GetBitmapCurrent(), eager->GetBitmapCurrent()));

    EXPECT_FALSE(grid->GetBitmapDisabled().IsOk());
    grid->Disable();
    EXPECT_FALSE(grid->IsDeferred(wxArdoButton::Disabled));
    EXPECT_TRUE(same(grid->GetBitmapDisabled(), eager->GetBitmapDisabled()));
    grid->Enable();
    eager->Destroy();
}

} // namespace
