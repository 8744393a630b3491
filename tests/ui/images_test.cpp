// The program's pictures: every one loads from its PNG at the size the windows expect, and
// the button pictures leave room for the labels drawn over them.
#include "app/Images.h"
#include "graph/GraphModes.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// Flattens two sources of button pictures, the table here and the graph modes, into one list of
// named render functions, so that the same checks run over both. The first three tests walk that
// list, asking for a picture per state and converting it to a wxImage, where the helpers compare
// bytes, count colours or test single pixels. The last test calls the functions for the other
// kinds of picture directly. The tests share no changing state, so their order does not matter.
const struct {
    Art art;
    int w, h;
    bool labelled; // an owner-drawn button draws its label over the picture's bottom
} kButtons[] = {
    {Art::Open, 55, 60, true},
    {Art::Save, 55, 60, true},
    {Art::Print, 55, 60, true},
    {Art::Capture, 55, 60, true},
    {Art::Logo, 98, 60, true},
    {Art::ZoomIn, 70, 50, true},
    {Art::ZoomOut, 70, 50, true},
    {Art::MeasureFlow, 70, 50, true},
    {Art::MeasurePressure, 70, 50, true},
    {Art::Span, 70, 50, true},
    {Art::Grid, 70, 50, true},
    {Art::Samples, 70, 50, true},
    {Art::Filter, 70, 50, true},
    {Art::FilterOn, 70, 50, true},
    {Art::LiveStart, 50, 50, false},
    {Art::LiveStop, 50, 50, false},
    {Art::DeviceSettings, 70, 50, false},
    {Art::Erase, 50, 50, false},
    {Art::Download, 50, 50, false},
};

// Every button picture: the program's own and the graph modes' (55 x 60, labelled).
struct Picture {
    std::string name;
    // Hides which ButtonImage overload draws the picture, the one taking an Art or the one taking
    // a graph mode's picture.
    std::function<wxBitmap(ArtState)> image;
    int w, h;
    bool labelled;
};
std::vector<Picture> AllButtons() {
    std::vector<Picture> all;
    for (const auto& b : kButtons)
        all.push_back({"art " + std::to_string(static_cast<int>(b.art)),
                       [art = b.art](ArtState s) { return ButtonImage(art, s); }, b.w, b.h,
                       b.labelled});
    // The lambdas capture by value, so a stored function does not refer back to the loop variable.
    for (const GraphModeEntry& mode : GraphModes())
        all.push_back({mode.label, [xpm = mode.picture](ArtState s) { return ButtonImage(xpm, s); },
                       55, 60, true});
    return all;
}

// Pixels as a string, to tell pictures apart.
std::string Pixels(const wxBitmap& bmp) {
    const wxImage img = bmp.ConvertToImage();
    // The explicit length matters: a black pixel is three zero bytes, which would end a C string.
    // Only RGB is copied, 55 x 60 x 3 = 9900 bytes for the smallest labelled button, so pictures
    // differing only in mask or alpha compare equal.
    return std::string(reinterpret_cast<const char*>(img.GetData()),
                       static_cast<size_t>(img.GetWidth()) * img.GetHeight() * 3);
}

int ColourCount(const wxImage& img) {
    std::set<unsigned long> colours;
    const unsigned char* p = img.GetData();
    for (int i = 0; i < img.GetWidth() * img.GetHeight(); ++i, p += 3)
        colours.insert((p[0] << 16) | (p[1] << 8) | p[2]);
    return static_cast<int>(colours.size());
}

bool Transparent(const wxImage& img, int x, int y) {
    // Without a mask only alpha 0 is transparent, so a faint pixel of alpha 1 counts as drawn.
    // GetAlpha needs alpha data, hence the HasAlpha test before it; with neither, the pixel is
    // opaque.
    return img.HasMask() ? img.IsTransparent(x, y) : img.HasAlpha() && img.GetAlpha(x, y) == 0;
}

TEST(Images, ButtonPicturesHaveTheirSizesInEveryState) {
    for (const Picture& b : AllButtons()) {
        for (ArtState s : {ArtState::Normal, ArtState::Raised, ArtState::Pressed}) {
            const wxBitmap bmp = b.image(s);
            // ASSERT leaves the test here, so no size is asked of a bitmap that failed to load.
            ASSERT_TRUE(bmp.IsOk()) << b.name;
            EXPECT_EQ(bmp.GetWidth(), b.w) << b.name;
            EXPECT_EQ(bmp.GetHeight(), b.h) << b.name;
        }
    }
}

TEST(Images, EverySubjectHasItsOwnPictureAndThreeDistinctStates) {
    std::set<std::string> seen;
    for (const Picture& b : AllButtons()) {
        const std::string normal = Pixels(b.image(ArtState::Normal));
        // Only the normal looks are compared across subjects; the other two are compared within
        // their own subject.
        EXPECT_TRUE(seen.insert(normal).second)
            << "same picture twice: " << b.name;
        const std::string raised = Pixels(b.image(ArtState::Raised));
        const std::string pressed = Pixels(b.image(ArtState::Pressed));
        EXPECT_NE(normal, raised) << b.name;
        EXPECT_NE(normal, pressed) << b.name;
        EXPECT_NE(raised, pressed) << b.name;
        // A real drawing, not a plain tile.
        EXPECT_GT(ColourCount(b.image(ArtState::Normal).ConvertToImage()), 12)
            << b.name;
    }
}

TEST(Images, FlatPicturesSitOnThePanelAndLeaveRoomForTheLabel) {
    for (const Picture& b : AllButtons()) {
        const wxImage img = b.image(ArtState::Normal).ConvertToImage();
        EXPECT_TRUE(Transparent(img, 0, 0)) << b.name;
        if (!b.labelled)
            continue;
        // The label (8 pt, about 13 pixels) rests on the bottom edge.
        int drawn = 0;
        // Fourteen rows leave one to spare over the label: rows 46 to 59 of a picture 60 high, 36
        // to 49 of one 50 high.
        for (int y = b.h - 14; y < b.h; ++y)
            for (int x = 0; x < b.w; ++x)
                drawn += !Transparent(img, x, y);
        EXPECT_EQ(drawn, 0) << b.name;
    }
    // The raised and pressed looks are opaque: their face and frame are the button's look.
    const wxImage pressed = ButtonImage(Art::Open, ArtState::Pressed).ConvertToImage();
    EXPECT_FALSE(Transparent(pressed, 0, 30));
    const wxImage raised = ButtonImage(Art::Open, ArtState::Raised).ConvertToImage();
    // Row 57 lies in the label strip that the flat picture leaves empty, so the face is compared
    // there and not the drawing.
    EXPECT_GT(raised.GetRed(27, 57), pressed.GetRed(27, 57)); // pressed face is darker
}

TEST(Images, MenuTipStatusSplashAndIconPictures) {
    for (Art a : {Art::Open, Art::Save, Art::Print}) {
        const wxBitmap m = MenuImage(a);
        ASSERT_TRUE(m.IsOk());
        EXPECT_EQ(m.GetSize(), wxSize(16, 15));
    }
    // An Art without a menu picture gives an invalid bitmap.
    EXPECT_FALSE(MenuImage(Art::Grid).IsOk());

    const int tipSizes[] = {70, 70, 70, 70, 50, 70, 50};
    for (int i = 0; i < 7; ++i) {
        const wxBitmap tip = TipImage(i);
        ASSERT_TRUE(tip.IsOk()) << i;
        EXPECT_EQ(tip.GetSize(), wxSize(tipSizes[i], tipSizes[i])) << i;
        // The tips dialog draws its picture without a mask.
        EXPECT_FALSE(tip.GetMask()) << i;
        EXPECT_FALSE(tip.ConvertToImage().HasAlpha()) << i;
    }
    // Valid tips are 0 to 6; these are the nearest indexes outside.
    EXPECT_FALSE(TipImage(-1).IsOk());
    EXPECT_FALSE(TipImage(7).IsOk());

    std::set<std::string> statuses;
    for (DeviceStatusArt s :
         {DeviceStatusArt::Connected, DeviceStatusArt::NotConnected, DeviceStatusArt::Success}) {
        const wxBitmap bmp = DeviceStatusImage(s);
        ASSERT_TRUE(bmp.IsOk());
        EXPECT_EQ(bmp.GetSize(), wxSize(280, 70));
        statuses.insert(Pixels(bmp));
    }
    // Identical pictures would collapse in the set and leave fewer than three.
    EXPECT_EQ(statuses.size(), 3u);

    const wxBitmap splash = SplashImage();
    ASSERT_TRUE(splash.IsOk());
    EXPECT_EQ(splash.GetSize(), wxSize(640, 540));

    for (int size : {32, 48}) {
        const wxIcon icon = AppIcon(size);
        ASSERT_TRUE(icon.IsOk());
        EXPECT_EQ(icon.GetWidth(), size);
        EXPECT_EQ(icon.GetHeight(), size);
    }
    const wxIconBundle icons = AppIcons();
    EXPECT_EQ(icons.GetIconCount(), 2u);
    // Without FALLBACK_NONE the bundle could answer with an icon of another size and hide a
    // missing 48 x 48 one.
    EXPECT_TRUE(icons.GetIcon(wxSize(48, 48), wxIconBundle::FALLBACK_NONE).IsOk());
}

} // namespace
