// The seven-segment read-outs: clock texts, what the segments show, layout at the main window's
// sizes.
#include "lcd/LCDDisplay.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <algorithm>
#include <climits>

namespace {

// Fixture that gives each test a fresh frame as parent for its displays. The displays are locals
// of the test body, so they are gone, and off the frame's child list, before TearDown destroys the
// frame. Paint and the two Lit helpers judge a display by its pixels, drawn into a bitmap and not
// on the screen.
class LcdTest : public ::testing::Test {
protected:
    void SetUp() override { frame = new wxFrame(nullptr, wxID_ANY, "lcd"); }
    void TearDown() override { frame->Destroy(); }

    // Paints the display as it would appear at the given size.
    static wxImage Paint(const kwxLCDDisplay& display, const wxSize& size) {
        wxBitmap bmp(size.x, size.y, 24);
        {
            // The inner scope ends the memory DC, which lets go of the bitmap, before the bitmap
            // is converted to an image.
            wxMemoryDC dc(bmp);
            display.Render(dc, size);
        }
        return bmp.ConvertToImage();
    }
    static bool Lit(const wxImage& img, int x, int y) {
        // Lit segments are bright green; unlit ones and the face are dark.
        return img.GetGreen(x, y) > 180;
    }
    // Counts the lit pixels in a rectangle, clipped to the image because reading a pixel outside
    // it is not allowed. GetBottom and GetRight are inclusive, hence the + 1: y = -2 with height 5
    // has bottom 2 and scans rows 0 to 2.
    static int LitIn(const wxImage& img, const wxRect& r) {
        int n = 0;
        for (int y = std::max(0, r.y); y < std::min(img.GetHeight(), r.GetBottom() + 1); ++y)
            for (int x = std::max(0, r.x); x < std::min(img.GetWidth(), r.GetRight() + 1); ++x)
                n += Lit(img, x, y);
        return n;
    }

    wxFrame* frame = nullptr;
};

TEST(LcdClockText, FormatsSecondsAsHoursMinutesSecondsModuloADay) {
    // Negative times wrap up into the day before: -86401 leaves a remainder of -1, which becomes
    // 86399. The two LONG rows hold for a 64-bit long.
    const struct {
        long seconds;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},
        {59, "00:00:59"},
        {60, "00:01:00"},
        {3600, "01:00:00"},
        {86399, "23:59:59"},
        {86400 + 5, "00:00:05"},
        {3 * 86400 + 3661, "01:01:01"},
        {-1, "23:59:59"},
        {-86400, "00:00:00"},
        {-86401, "23:59:59"},
        {LONG_MIN, "08:29:52"},
        {LONG_MAX, "15:30:07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kwxLCDClock::FormatSeconds(c.seconds), c.text) << c.seconds;
}

TEST_F(LcdTest, ValueTextRoundTripsAndClockShowsItsText) {
    kwxLCDDisplay display(frame, wxDefaultPosition, wxSize(100, 40));
    display.SetNumberDigits(6);
    // "12.60" must keep its trailing zero and "" must stay empty, so the value is compared as text
    // and not as a number.
    for (const char* text : {"0.0", "13", "12.60", "2.5", "-4.25", ""}) {
        display.SetValue(text);
        EXPECT_EQ(display.GetValue(), text);
    }
    kwxLCDClock clock(frame, wxDefaultPosition, wxSize(150, 40));
    // The time has six digits and its colons take no slot, so seven slots leave one blank in
    // front.
    clock.SetNumberDigits(7);
    clock.SetSeconds(86399);
    EXPECT_EQ(clock.GetValue(), "23:59:59");
    clock.SetSeconds(0);
    EXPECT_EQ(clock.GetValue(), "00:00:00");
}

TEST_F(LcdTest, SegmentsLightByCharacter) {
    // Top bar (segment a) and middle bar (segment g) of the rightmost digit.
    const struct {
        const char* text;
        bool top, middle;
    } cases[] = {
        {"8", true, true},  {"1", false, false}, {"0", true, false},  {"7", true, false},
        {"-", false, true}, {"X", false, false}, {" ", false, false}, {"E", true, true},
    };
    const wxSize size(100, 40);
    kwxLCDDisplay display(frame, wxDefaultPosition, size);
    display.SetNumberDigits(6);
    for (const auto& c : cases) {
        display.SetValue(c.text);
        const wxImage img = Paint(display, size);
        // Slots count from 0 at the left, so 5 is the last of six.
        const wxRect r = display.DigitRect(5, size);
        // Only the middle 40 percent of the width is searched, so the vertical bars at the sides
        // cannot count as the top bar.
        const wxRect top(r.x + r.width * 3 / 10, r.y, r.width * 4 / 10 + 1, r.height / 8 + 1);
        // The band starts at 7/16 of the height to lie around the centre: a digit 32 high gives
        // rows 14 to 18.
        const wxRect mid(r.x + r.width * 3 / 10, r.y + r.height * 7 / 16, r.width * 4 / 10 + 1,
                         r.height / 8 + 1);
        EXPECT_EQ(LitIn(img, top) > 0, c.top) << c.text;
        EXPECT_EQ(LitIn(img, mid) > 0, c.middle) << c.text;
        EXPECT_EQ(Lit(img, r.x + r.width / 2, r.y + r.height / 2), c.middle) << c.text;
        // Unlit segments stay faintly visible on the dark face.
        if (!c.middle) {
            const wxColour unlit = kwxLCDDisplay::UnlitColour();
            EXPECT_EQ(img.GetGreen(r.x + r.width / 2, r.y + r.height / 2), unlit.Green()) << c.text;
        }
    }
}

TEST_F(LcdTest, TextIsRightAlignedWithDecimalPoint) {
    const wxSize size(100, 40);
    kwxLCDDisplay display(frame, wxDefaultPosition, size);
    display.SetNumberDigits(6);

    display.SetValue("13");
    wxImage img = Paint(display, size);
    // Two characters fill the last two of six slots, 4 and 5; the others must show nothing lit.
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(LitIn(img, display.DigitRect(slot, size)) > 0, slot >= 4) << slot;

    // "12.60": the point after the 2 (slot 3) is lit, the one after the 6 is not.
    display.SetValue("12.60");
    img = Paint(display, size);
    // The lower part of the gap between a slot and the next, leaving out the gap's edges where
    // digit segments might reach. A gap of 8 gives a strip 4 wide, starting 2 after the digit's
    // right edge. The slot must have a right neighbour.
    auto pointArea = [&](int slot) {
        const wxRect d = display.DigitRect(slot, size), next = display.DigitRect(slot + 1, size);
        const int gap = next.x - d.GetRight();
        return wxRect(d.GetRight() + gap / 4, d.GetBottom() - d.height / 8, gap / 2, d.height / 8);
    };
    EXPECT_GT(LitIn(img, pointArea(3)), 0);
    EXPECT_EQ(LitIn(img, pointArea(4)), 0);
    EXPECT_EQ(LitIn(img, pointArea(2)), 0);
    // The point takes no slot of its own: 1, 2, 6 and 0 stand in slots 2 to 5, so slot 1 stays
    // blank.
    EXPECT_EQ(LitIn(img, display.DigitRect(1, size)), 0);
}

TEST_F(LcdTest, TextLongerThanTheDigitsKeepsAllItsDigits) {
    const wxSize size(100, 40);
    kwxLCDDisplay display(frame, wxDefaultPosition, size);
    display.SetNumberDigits(3);
    display.SetValue("12345");
    // The slot count grows past the three digits asked for, so no character is cut off.
    EXPECT_EQ(display.SlotCount(), 5);
    const wxImage img = Paint(display, size);
    for (int slot = 0; slot < 5; ++slot) {
        const wxRect r = display.DigitRect(slot, size);
        EXPECT_GE(r.x, 0);
        EXPECT_LE(r.GetRight(), size.x);
        EXPECT_GT(LitIn(img, r), 0) << slot;
    }
}

TEST_F(LcdTest, MainWindowSizesFitAndStayReadable) {
    const struct {
        wxSize size;
        int digits;
        const char* text;
        bool clock;
    } cases[] = {
        {wxSize(150, 40), 7, "23:59:59", true},
        {wxSize(100, 40), 6, "12.60", false},
        {wxSize(60, 35), 6, "2.5", false},
    };
    for (const auto& c : cases) {
        kwxLCDDisplay display(frame, wxDefaultPosition, c.size);
        display.SetNumberDigits(c.digits);
        display.SetValue(c.text);
        const wxRect first = display.DigitRect(0, c.size);
        const wxRect last = display.DigitRect(c.digits - 1, c.size);
        EXPECT_GE(first.x, 1) << c.text;
        // GetRight is the last column inside the digit, so this leaves at least two free columns
        // at the right edge.
        EXPECT_LE(last.GetRight() + 3, c.size.x) << c.text;
        EXPECT_GE(first.GetTop(), 1) << c.text;
        EXPECT_LE(first.GetBottom(), c.size.y - 2) << c.text;
        EXPECT_GE(first.height, 15) << c.text;
        EXPECT_GE(first.width, 6) << c.text;
        if (c.clock) {
            // The colon between hours and minutes: slot 0 is blank, 1-2 the hours.
            const wxImage img = Paint(display, c.size);
            // The strip searched below lies strictly between these two digit cells, so a lit pixel
            // there belongs to the colon.
            const wxRect h = display.DigitRect(2, c.size), m = display.DigitRect(3, c.size);
            EXPECT_GT(LitIn(img, wxRect(h.GetRight() + 1, h.y, m.x - h.GetRight() - 1, h.height)),
                      0);
        }
    }
}

} // namespace
