// The axes: where their lines, ticks, grid lines and labels go, and the time labels.
#include "plot/mpTicks.h"
#include "ui/plot_support.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

namespace {
// Canvas 400 x 300: the origin is at (200, 150).
const int W = 400, H = 300;

class AxisTest : public PlotFixture {
protected:
    void SetUp() override {
        PlotFixture::SetUp();
        canvas->SetScaleX(1);
        canvas->SetScaleY(1);
        canvas->SetScaleY2(1);
        canvas->SetCenterX(0);
        canvas->SetCenterY(0);
        canvas->SetCenterY2(0);
        canvas->SetTimeBase(wxDateTime(3, wxDateTime::May, 2018, 14, 5, 0));
        canvas->SetBottomMargin(45);
    }
    // Row of the time axis line in the bitmap.
    int AxisRow() const { return H / 2 + H / 2 - canvas->GetBottomMargin(); }
};

// Columns that hold ink in rows [top, bottom), grouped into runs separated by more than
// `joinGap` empty columns; returns (first, last) column of each run.
std::vector<std::pair<int, int>> InkRuns(const wxImage& image, int top, int bottom, int left,
                                         int right, int joinGap, bool vertical = false) {
    std::vector<std::pair<int, int>> runs;
    for (int a = left; a < right; ++a) {
        bool ink = false;
        for (int b = top; b < bottom && !ink; ++b)
            ink = vertical ? Ink(image, b, a) : Ink(image, a, b);
        if (!ink)
            continue;
        if (!runs.empty() && a - runs.back().second <= joinGap + 1)
            runs.back().second = a;
        else
            runs.push_back({a, a});
    }
    return runs;
}

// Sets TZ for one test and puts it back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        hadOld = old != nullptr;
        if (old)
            previous = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (hadOld)
            setenv("TZ", previous.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool hadOld = false;
    std::string previous;
};
} // namespace

TEST(TickSpacing, IsTheLargestPowerOfFiveAtMost128Pixels) {
    const struct {
        double scale;
        double step;
        int exponent;
    } cases[] = {
        {1, 125, 3},    {0.01, 3125, 5}, {128, 1, 0},  {127, 1, 0},
        {129, 0.2, -1}, {26, 1, 0},      {25.6, 5, 1}, {1e-6, 48828125, 11},
    };
    for (const auto& c : cases) {
        const mpTickSpacing s = mpComputeTickSpacing(c.scale);
        ASSERT_TRUE(s.valid) << c.scale;
        EXPECT_NEAR(s.step, c.step, c.step * 1e-6) << c.scale;
        EXPECT_EQ(s.exponent, c.exponent) << c.scale;
        EXPECT_LE(s.step * c.scale, 128 * (1 + 1e-6));
        EXPECT_GT(s.step * c.scale, 128 / 5.0 * (1 - 1e-6));
    }
    for (double bad : {0.0, -2.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(mpComputeTickSpacing(bad).valid) << bad;
}

TEST(TimeLabels, ElapsedIgnoresTheTimeZoneWrapsAfterADayAndCountsBackBeforeTheStart) {
    ScopedTimeZone zone("Asia/Kolkata");
    const struct {
        double seconds;
        const char* label;
    } cases[] = {{59, "00:59"},      {3600, "01:00:00"},    {-10, "-00:00:10"},  {0, "00:00"},
                 {59.9, "00:59"},    {86400 + 61, "01:01"}, {7322, "02:02:02"},  {-0.5, "00:00"},
                 {-75, "-00:01:15"}, {-75.9, "-00:01:15"},  {-3661, "-01:01:01"}};
    for (const auto& c : cases)
        EXPECT_EQ(mpElapsedTimeLabel(c.seconds), c.label) << c.seconds;
}

TEST(TimeLabels, AbsoluteAddsTheSecondsToTheStartInLocalTime) {
    ScopedTimeZone zone("Europe/Prague");
    const wxDateTime start(3, wxDateTime::May, 2018, 14, 5, 0);
    EXPECT_EQ(mpClockTimeLabel(start, 120), "14:07:00");
    EXPECT_EQ(mpDateLabel(start, 120), "03\\05\\18");
    EXPECT_EQ(mpClockTimeLabel(start, 36000), "00:05:00");
    EXPECT_EQ(mpDateLabel(start, 36000), "04\\05\\18");
    EXPECT_EQ(mpClockTimeLabel(wxDateTime(), 120), "");
}

TEST_F(AxisTest, LinesSitAtTheirPlacesWithAndWithoutASecondaryCurve) {
    mpScaleX time("Cas", 2, true, false);
    mpScaleY primary("Prutok", 2, true, false);
    mpScaleYArdo secondary("Tlak", 5, true);
    mpFXYVectorArdo secondaryCurve; // no points: only its legend sample
    for (bool withSecondary : {false, true}) {
        SCOPED_TRACE(withSecondary);
        for (int key = 0; key < 9; ++key)
            canvas->RemoveLayer(key);
        canvas->AppendLayer(&time);
        if (withSecondary)
            canvas->AppendLayer(&secondaryCurve);
        wxImage image = Paint(W, H);
        const int row = AxisRow();
        EXPECT_EQ(row, 255);
        EXPECT_TRUE(Ink(image, 52, row));
        EXPECT_TRUE(Ink(image, 300, row));
        EXPECT_FALSE(Ink(image, 46, row));
        EXPECT_FALSE(Ink(image, 100, row - 3));
        // The line reaches the right edge, or stops where the right-hand axis stands.
        EXPECT_EQ(Ink(image, 370, row), !withSecondary);
        EXPECT_TRUE(Ink(image, 348, row));

        canvas->AppendLayer(&primary);
        canvas->AppendLayer(&secondary);
        image = Paint(W, H);
        for (int y : {5, 100, 250}) {
            EXPECT_TRUE(Ink(image, 50, y)) << y;  // primary at 50 - w/2
            EXPECT_TRUE(Ink(image, 350, y)) << y; // secondary at w/2 - 50
        }
        EXPECT_FALSE(Ink(image, 50, 275)); // stops bottomMargin above the bottom
        EXPECT_FALSE(Ink(image, 350, 275));
    }
}

TEST_F(AxisTest, TicksFollowTheSpacingAndStayOutOfTheReservedRightStrip) {
    mpScaleX time("Cas", 0, true, false);
    canvas->AppendLayer(&time);
    const int row = AxisRow();
    // The step is e^(d * 1.609437912), a hair below the power of 5, and pixel positions are
    // truncated: a tick can land one pixel nearer to the centre.
    auto tickAt = [&](const wxImage& image, int x) {
        for (int dx = -1; dx <= 1; ++dx)
            if (Ink(image, x + dx, row + 2) && Ink(image, x + dx, row + 3))
                return true;
        return false;
    };
    // Scale 1: a step of 125, ticks at -125, 0 and 125.
    wxImage image = Paint(W, H);
    for (int x : {75, 200, 325})
        EXPECT_TRUE(tickAt(image, x)) << x;
    for (int x : {137, 262})
        EXPECT_FALSE(tickAt(image, x)) << x;

    // Scale 40: a step of 1 (40 px); centre 0.25 puts a tick at 10 px right of the origin.
    canvas->SetScaleX(40);
    canvas->SetCenterX(-0.25);
    image = Paint(W, H);
    for (int x : {210, 250, 290, 330, 370})
        EXPECT_TRUE(tickAt(image, x)) << x;
    EXPECT_FALSE(tickAt(image, 230));

    // A tick 25 px from the right edge: kept without reserveRight, dropped with it.
    canvas->SetScaleX(1);
    canvas->SetCenterX(75);
    image = Paint(W, H);
    EXPECT_TRUE(tickAt(image, 375));
    EXPECT_TRUE(tickAt(image, 250));
    time.reserveRight = true;
    image = Paint(W, H);
    EXPECT_FALSE(tickAt(image, 375));
    EXPECT_TRUE(tickAt(image, 250));
    EXPECT_EQ(InkInRect(image, wxRect(W - 50, row + 1, 50, H - row - 1)), 0);

    // Ticks never enter the 50 px left of the vertical axis.
    canvas->SetCenterX(-75);
    image = Paint(W, H);
    EXPECT_FALSE(tickAt(image, 25));
    EXPECT_TRUE(tickAt(image, 150));
}

TEST_F(AxisTest, CrowdedLabelsAreSkippedButTheirTicksDrawn) {
    mpScaleX time("Cas", 0, true, false);
    mpScaleY flow("Prutok", 0, true, false);
    flow.legendWord.clear();
    canvas->AppendLayer(&time);
    canvas->AppendLayer(&flow);
    // 26 px between ticks on both axes: narrower than a label.
    canvas->SetScaleX(26);
    canvas->SetScaleY(26);
    const wxImage image = Paint(W, H);
    const int row = AxisRow();

    // Horizontal: ticks at 200 + 26 k from 70 to 382.
    int ticks = 0;
    for (int x = 70; x < W; x += 26, ++ticks)
        EXPECT_TRUE(Ink(image, x, row + 3)) << x;
    const auto labels = InkRuns(image, row + 7, row + 20, 0, W, 4);
    ASSERT_GE(labels.size(), 2u);
    EXPECT_LT(labels.size(), static_cast<size_t>(ticks));
    EXPECT_LE(labels.front().first, 70); // the first label is always drawn
    for (size_t i = 1; i < labels.size(); ++i)
        EXPECT_GT(labels[i].first - labels[i - 1].second, 10) << i;

    // Vertical: ticks every 26 px between 30 - h/2 and h/2 - bottomMargin.
    int vticks = 0;
    for (int y = 150; y < 255; y += 26, ++vticks)
        EXPECT_TRUE(Ink(image, 47, y)) << y;
    for (int y = 150 - 26; y > 30; y -= 26, ++vticks)
        EXPECT_TRUE(Ink(image, 47, y)) << y;
    const auto vlabels = InkRuns(image, 0, 44, 30, 255, 3, true);
    ASSERT_GE(vlabels.size(), 2u);
    EXPECT_LT(vlabels.size(), static_cast<size_t>(vticks));
    for (size_t i = 1; i < vlabels.size(); ++i)
        EXPECT_GT(vlabels[i].first - vlabels[i - 1].first, 32) << i;
}

TEST_F(AxisTest, GridLinesAreDotted) {
    mpScaleX time("Cas", 0, false, false);
    mpScaleY flow("Prutok", 0, false, true);
    flow.legendWord.clear();
    canvas->AppendLayer(&time);
    canvas->AppendLayer(&flow);
    const wxImage image = Paint(W, H);

    // Vertical grid line of the tick at 0: column 200 from 30 px below the top to the axis.
    int ink = 0, blank = 0;
    for (int y = 40; y < 240; ++y)
        (Ink(image, 200, y) ? ink : blank)++;
    EXPECT_GT(ink, 30);
    EXPECT_GT(blank, 30);
    // The label mark under it is solid again.
    for (int y = AxisRow() + 1; y <= AxisRow() + 4; ++y)
        EXPECT_TRUE(Ink(image, 200, y)) << y;

    // Horizontal grid line of the value 0 (row 150), stopping 50 px before the right edge.
    ink = blank = 0;
    for (int x = 60; x < 340; ++x)
        (Ink(image, x, 150) ? ink : blank)++;
    EXPECT_GT(ink, 40);
    EXPECT_GT(blank, 40);
    EXPECT_EQ(InkInRect(image, wxRect(352, 148, 48, 5)), 0);
}

TEST_F(AxisTest, TimeAxisWritesTheDateUnderLabelsOnlyInAbsoluteMode) {
    mpScaleX time("Cas", 0, true, false);
    canvas->AppendLayer(&time);
    const wxRect dateBand(180, AxisRow() + 19, 40, 10);

    canvas->SetAbsoluteTime(false);
    EXPECT_EQ(InkInRect(Paint(W, H), dateBand), 0);
    canvas->SetAbsoluteTime(true);
    EXPECT_GT(InkInRect(Paint(W, H), dateBand), 0);

    // Without a start time the axis falls back to elapsed time and a 35 px margin.
    canvas->SetTimeBase(wxDateTime());
    const wxImage image = Paint(W, H);
    EXPECT_EQ(canvas->GetBottomMargin(), 35);
    EXPECT_EQ(InkInRect(image, wxRect(180, 265 + 19, 40, 10)), 0);
}

TEST_F(AxisTest, VerticalAxisShowsItsLegendWords) {
    mpScaleY flow("Prutok (l/min)", 2, true, false);
    EXPECT_EQ(flow.legendWord, "Prutok");
    flow.topNote = wxString::FromUTF8("Cílová Prutok");
    canvas->AppendLayer(&flow);
    wxImage image = Paint(W, H);
    EXPECT_GT(InkInRect(image, wxRect(80, 0, 60, 16)), 0);  // top note at 10 - h/2
    EXPECT_GT(InkInRect(image, wxRect(80, 16, 60, 12)), 0); // legend word at 22 - h/2
    flow.topNote.clear();
    image = Paint(W, H);
    EXPECT_EQ(InkInRect(image, wxRect(80, 0, 60, 10)), 0);
}
