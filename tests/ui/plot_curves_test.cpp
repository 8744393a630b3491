// Curves: point storage and bounds, the nearest sample, drawing long recordings, the
// measurement cursor.
#include "plot/PlotEvents.h"
#include "ui/plot_support.h"

#include <cmath>
#include <functional>
#include <random>

namespace {
// White canvas of w x h with the origin at the centre, as the canvas gives its layers.
wxImage Render(int w, int h, const std::function<void(wxDC&)>& draw) {
    wxBitmap bitmap(w, h, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetDeviceOrigin(w >> 1, h >> 1);
        draw(dc);
    }
    return bitmap.ConvertToImage();
}

std::vector<float> RandomWalk(int n, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> step(0, 1);
    std::vector<float> ys(n);
    float y = 0;
    for (int i = 0; i < n; ++i)
        ys[i] = y += step(random);
    return ys;
}

// The same points as a vector curve but without array access: the canvas must use the
// plain point-by-point interface for it (and a linear scan for the nearest sample).
class PlainCurve : public mpFXY {
public:
    PlainCurve(std::vector<float> xs, std::vector<float> ys)
        : xs(std::move(xs)), ys(std::move(ys)) {}
    void Rewind() override { next = 0; }
    bool NextPoint(double& x, double& y) override {
        if (next >= xs.size())
            return false;
        x = xs[next];
        y = ys[next++];
        return true;
    }
    bool PointAt(size_t i, double& x, double& y, double& z) const override {
        if (i >= xs.size())
            return false;
        x = xs[i];
        y = ys[i];
        z = -1;
        return true;
    }
    size_t PointCount() const override { return xs.size(); }
    std::vector<float> xs, ys;
    size_t next = 0;
};

// Sets a view that shows xs/ys with 50 px left and right and 30 px above and below.
void FitView(mpWindow& canvas, const std::vector<float>& xs, const std::vector<float>& ys, int w,
             int h) {
    const auto [xLow, xHigh] = std::minmax_element(xs.begin(), xs.end());
    const auto [yLow, yHigh] = std::minmax_element(ys.begin(), ys.end());
    canvas.SetScaleX((w - 100) / double(*xHigh - *xLow));
    canvas.SetCenterX((double(*xHigh) + *xLow) / 2);
    canvas.SetScaleY((h - 60) / double(*yHigh - *yLow));
    canvas.SetCenterY((double(*yHigh) + *yLow) / 2);
}

std::vector<wxPoint> Pixels(const mpWindow& c, const std::vector<float>& xs,
                            const std::vector<float>& ys) {
    std::vector<wxPoint> points(xs.size());
    for (size_t i = 0; i < xs.size(); ++i)
        points[i] = wxPoint(static_cast<int>((double(xs[i]) - c.GetCenterX()) * c.GetScaleX()),
                            static_cast<int>((c.GetCenterY() - double(ys[i])) * c.GetScaleY()));
    return points;
}
} // namespace

TEST(CurvePoints, BoundsWidenByHalfAndReachTheFloor) {
    mpFXYVector curve;
    EXPECT_TRUE(curve.HasBounds());
    EXPECT_EQ(curve.MinX(), -1);
    EXPECT_EQ(curve.MaxY(), 1);

    curve.SetPoints({0, 1, 2}, {3, 3, 3}, {7, 8, 9}, 10);
    EXPECT_EQ(curve.MinX(), -0.5);
    EXPECT_EQ(curve.MaxX(), 2.5);
    EXPECT_EQ(curve.MinY(), 2.5);
    EXPECT_EQ(curve.MaxY(), 10.5);

    curve.SetPointsXY({5, 6}, {-4, 20}, 0); // the data are above the floor; zs stay
    EXPECT_EQ(curve.MinY(), -4.5);
    EXPECT_EQ(curve.MaxY(), 20.5);
    double x, y, z;
    ASSERT_TRUE(curve.PointAt(1, x, y, z));
    EXPECT_EQ(z, 8);
    EXPECT_FALSE(curve.PointAt(2, x, y, z));

    curve.SetPointsXY({}, {}, 50); // no points: the default range, no floor
    EXPECT_EQ(curve.MinX(), -1);
    EXPECT_EQ(curve.MaxY(), 1);

    mpFXYVectorArdo pressure;
    pressure.SetPointsXY({0, 1}, {2, 4});
    EXPECT_EQ(pressure.MaxY(), 4.5);
    ASSERT_TRUE(pressure.PointAt(0, x, y, z));
    EXPECT_EQ(z, -1); // no associated values
    pressure.Rewind();
    ASSERT_TRUE(pressure.NextPoint(x, y));
    ASSERT_TRUE(pressure.NextPoint(x, y));
    EXPECT_EQ(y, 4);
    EXPECT_FALSE(pressure.NextPoint(x, y));

    // Vectors of different length are read only as far as both go.
    curve.SetPoints({0, 1, 2, 3}, {5, 6}, {}, 0);
    EXPECT_EQ(curve.PointCount(), 2u);
    EXPECT_EQ(curve.MaxX(), 1.5);
}

TEST(NearestSample, PicksTheNearestAndTheEarlierOnATie) {
    mpFXYVector curve;
    double x, y, z;
    EXPECT_FALSE(curve.NearestSample(3, x, y, z));

    curve.SetPoints({0, 1, 2, 2, 2, 4}, {10, 11, 12, 13, 14, 15}, {20, 21, 22, 23, 24, 25}, 0);
    const struct {
        double probe;
        double y;
    } cases[] = {
        {0.5, 10},  // halfway: the earlier one
        {-100, 10}, // left of the first
        {100, 15},  // right of the last
        {1.6, 12},  // equal abscissas: the first of them
        {3, 12},    // halfway between the 2s and the 4
        {3.01, 15}, {0.9, 11}, {2, 12},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(curve.NearestSample(c.probe, x, y, z)) << c.probe;
        EXPECT_EQ(y, c.y) << c.probe;
        EXPECT_EQ(z, c.y + 10) << c.probe;
    }
}

TEST(NearestSample, BinarySearchPicksWhatAScanPicks) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> gap(0, 3); // many equal abscissas
    std::vector<float> xs(2000);
    float x = -300;
    for (float& v : xs)
        v = x += gap(random) * 0.25f;
    const std::vector<float> ys = Range(2000);
    mpFXYVector fast;
    fast.SetPointsXY(xs, ys, 0);
    PlainCurve scan(xs, ys);

    std::uniform_real_distribution<double> probe(-400, 1000);
    std::vector<double> probes = {-1e30, 1e30, 1e17, -1e17, xs.front(), xs.back()};
    for (int i = 0; i < 3000; ++i)
        probes.push_back(probe(random));
    for (int i = 0; i < 500; ++i) // exactly halfway between neighbours
        probes.push_back((double(xs[i]) + xs[i + 1]) / 2);
    for (double p : probes) {
        double fx, fy, fz, sx, sy, sz;
        ASSERT_TRUE(fast.NearestSample(p, fx, fy, fz));
        ASSERT_TRUE(scan.NearestSample(p, sx, sy, sz));
        ASSERT_EQ(fy, sy) << p; // ys are the indices
    }
}

TEST_F(PlotFixture, CurveDrawsItsPointsAndLegendSample) {
    Paint(400, 300);
    canvas->SetScaleX(10);
    canvas->SetScaleY(10);
    canvas->SetCenterX(0);
    canvas->SetCenterY(0);
    mpFXYVector single;
    single.pen = wxPen(*wxBLUE, 2);
    single.continuous = true;
    single.SetPointsXY({2}, {3}, 0);
    const wxImage image = Render(400, 300, [&](wxDC& dc) { single.Plot(dc, *canvas); });
    EXPECT_TRUE(Ink(image, 220, 120)); // one point: a dot
    EXPECT_EQ(InkInRect(image, wxRect(100, 40, 100, 60)), 0);
    EXPECT_TRUE(Ink(image, 65, 22)); // legend sample at 22 - h/2

    const struct {
        bool reference, hideSample, secondary;
        int row; // -1: no sample
    } samples[] = {{false, true, false, 22},
                   {true, false, false, 10},
                   {true, true, false, -1},
                   {false, true, true, 35}};
    for (const auto& s : samples) {
        mpFXYVector primary;
        mpFXYVectorArdo secondary;
        primary.referenceLine = s.reference;
        primary.hideLegendSample = s.hideSample;
        primary.continuous = secondary.continuous = true;
        mpLayer& layer = s.secondary ? static_cast<mpLayer&>(secondary) : primary;
        const wxImage drawn = Render(400, 300, [&](wxDC& dc) { layer.Plot(dc, *canvas); });
        for (int row : {10, 22, 35})
            EXPECT_EQ(Ink(drawn, 65, row), row == s.row) << row;
        EXPECT_EQ(InkInRect(drawn, wxRect(80, 0, 320, 300)), 0); // nothing but the sample
    }

    // Not visible: nothing at all.
    single.visible = false;
    const wxImage hidden = Render(400, 300, [&](wxDC& dc) { single.Plot(dc, *canvas); });
    EXPECT_EQ(InkInRect(hidden, wxRect(0, 0, 400, 300)), 0);
}

// Titles belong to the graph's primary curve; a curve drawn over it on the secondary axis
// carries the same texts but must not write them a second time.
TEST_F(PlotFixture, OnlyAPrimaryCurveDrawsItsTitles) {
    for (mpYAxis axis : {mpYAxis::Primary, mpYAxis::Secondary}) {
        mpFXYVector curve(wxEmptyString, 1, axis); // title in the top left corner
        EXPECT_EQ(curve.kind, axis == mpYAxis::Primary ? mpKIND_CURVE : mpKIND_CURVE_SECONDARY);
        curve.name = "Pamet 1 05/06/2024 10:00:00";
        curve.subtitle = "Hydrant 7";
        curve.footnote = "Pulvane Serial No. 1234";
        const wxImage image = Render(400, 300, [&](wxDC& dc) { curve.Plot(dc, *canvas); });
        const int title = InkInRect(image, wxRect(0, 0, 400, 20));
        const int footnote = InkInRect(image, wxRect(50, 270, 350, 30));
        if (axis == mpYAxis::Primary) {
            EXPECT_GT(title, 50);
            EXPECT_GT(footnote, 50);
        } else {
            EXPECT_EQ(title + footnote, 0);
        }
    }
}

// The long-recording drawing must give the picture of one DrawLines through every point.
TEST_F(PlotFixture, LongCurveLooksLikeEveryPointDrawn) {
    const int w = 1200, h = 600, n = 1000000;
    Paint(w, h);
    std::vector<float> xs(n);
    for (int i = 0; i < n; ++i)
        xs[i] = i * 0.1f;
    const std::vector<float> ys = RandomWalk(n, 1);
    mpFXYVector curve;
    curve.continuous = true;
    curve.SetPointsXY(xs, ys, 0);

    for (int zoom : {1, 10}) {
        for (int width : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << " pen " << width);
            FitView(*canvas, xs, ys, w, h);
            canvas->SetScaleX(canvas->GetScaleX() * zoom);
            canvas->SetCenterX(canvas->GetCenterX() * 0.7);
            curve.pen = wxPen(*wxBLUE, width);
            const wxImage fast = Render(w, h, [&](wxDC& dc) { curve.Plot(dc, *canvas); });
            const std::vector<wxPoint> points = Pixels(*canvas, xs, ys);
            const wxImage every = Render(w, h, [&](wxDC& dc) {
                dc.SetPen(curve.pen);
                {
                    wxDCClipper clip(dc, canvas->GetPlotArea());
                    dc.DrawLines(n, points.data());
                }
                dc.DrawLine(55 - w / 2, 22 - h / 2, 75 - w / 2, 22 - h / 2);
            });
            EXPECT_LE(DifferentPixels(fast, every), w * h / 10000);
            EXPECT_GT(InkInRect(fast, wxRect(0, 0, w, h)), w);
        }
    }
}

TEST_F(PlotFixture, DeepZoomClipsSegmentsInsteadOfOverflowing) {
    Paint(400, 300);
    mpFXYVector curve;
    curve.continuous = true;
    curve.pen = wxPen(*wxBLUE, 2);
    curve.SetPointsXY({0, 1000}, {0, 1000}, 0);
    canvas->SetCenterX(500);
    canvas->SetCenterY(500);
    for (double scale : {1e4, 1e9}) {
        canvas->SetScaleX(scale);
        canvas->SetScaleY(scale);
        const wxImage drawn = Render(400, 300, [&](wxDC& dc) { curve.Plot(dc, *canvas); });
        const wxImage expected = Render(400, 300, [&](wxDC& dc) {
            dc.SetPen(curve.pen);
            {
                wxDCClipper clip(dc, canvas->GetPlotArea());
                dc.DrawLine(-1000, 1000, 1000, -1000);
            }
            dc.DrawLine(55 - 200, 22 - 150, 75 - 200, 22 - 150);
        });
        EXPECT_LE(DifferentPixels(drawn, expected), 20) << scale;
    }
    // A sample that is not a number breaks the line without spoiling the rest.
    curve.SetPointsXY({0, 1, 2, 3}, {0, NAN, 0, 0}, 0);
    canvas->SetCenterX(1.3);
    canvas->SetCenterY(0);
    canvas->SetScaleX(100);
    canvas->SetScaleY(100);
    const wxImage broken = Render(400, 300, [&](wxDC& dc) { curve.Plot(dc, *canvas); });
    EXPECT_TRUE(Ink(broken, 300, 150));                        // the segment from 2 to 3
    EXPECT_TRUE(Ink(broken, 70, 150));                         // the lone first sample, as a dot
    EXPECT_EQ(InkInRect(broken, wxRect(80, 140, 180, 20)), 0); // nothing across the gap
}

// Samples a whole step apart are joined; where samples are missing (a jump in time wider than
// gapStep) the line stops and starts again after the gap, whether the curve is read as arrays or
// point by point, and in a long curve reduced to pixel columns as well.
TEST_F(PlotFixture, GapInTimeBreaksTheLine) {
    const int w = 400, h = 300;
    Paint(w, h);
    struct Case {
        const char* name;
        int samples; // before and after the gap each
        bool plain;
        double gapStep;
        bool joined;
    };
    const Case cases[] = {
        {"arrays", 20, false, 1.5, false},      {"point by point", 20, true, 1.5, false},
        {"long arrays", 50000, false, 0.003, false}, {"no gap step", 20, false, 0, true},
        {"step wider than the gap", 20, false, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A flat line from 0 to 10 s, nothing from 10 to 30 s, flat again from 30 to 40 s.
        std::vector<float> xs, ys;
        for (int i = 0; i < c.samples; ++i) {
            xs.push_back(10.0f * i / (c.samples - 1));
            ys.push_back(5);
        }
        for (int i = 0; i < c.samples; ++i) {
            xs.push_back(30 + 10.0f * i / (c.samples - 1));
            ys.push_back(5);
        }
        mpFXYVector arrays;
        PlainCurve plain(xs, ys);
        mpFXY& curve = c.plain ? static_cast<mpFXY&>(plain) : arrays;
        arrays.SetPointsXY(xs, ys, 0);
        curve.continuous = true;
        curve.pen = wxPen(*wxBLUE, 2);
        curve.gapStep = c.gapStep;
        canvas->SetScaleX(8); // 40 s over 320 px
        canvas->SetCenterX(20);
        canvas->SetScaleY(10);
        canvas->SetCenterY(5);
        const wxImage image = Render(w, h, [&](wxDC& dc) { curve.Plot(dc, *canvas); });
        // Pixel columns: 10 s at 200 - 80 = 120, 30 s at 280; the line runs along row 150.
        EXPECT_GT(InkInRect(image, wxRect(60, 145, 55, 10)), 50);  // before the gap
        EXPECT_GT(InkInRect(image, wxRect(285, 145, 50, 10)), 50); // after it
        const int across = InkInRect(image, wxRect(130, 145, 140, 10));
        if (c.joined)
            EXPECT_GT(across, 100);
        else
            EXPECT_EQ(across, 0);
    }
}

// Dots are the same picture as every sample's dot drawn in turn, antialiased rims darkened by
// every repeat included: on a white canvas and over what was drawn before them, in pen colours
// whose blends never settle, with the view moved so that dots are cut by the canvas's edges.
TEST_F(PlotFixture, DotsLookLikeEverySampleDrawn) {
    const int w = 800, h = 400;
    Paint(w, h);
    const int n = 60000;
    const std::vector<float> xs = Range(n, 0, 0.5f);
    const std::vector<float> ys = RandomWalk(n, 3);
    mpFXYVector curve;
    curve.continuous = false;
    curve.SetPointsXY(xs, ys, 0);
    struct Case {
        int width;
        wxColour colour;
        bool underlay; // stripes drawn before the dots
        double shiftX; // view moved by this share of the width
        double zoom;
    };
    const Case cases[] = {
        {1, *wxRED, false, 0, 1},
        {6, *wxRED, false, 0, 1},
        {6, wxColour(200, 100, 50), true, 0, 1},
        {3, wxColour(0, 128, 255), true, 0.3, 1},
        {9, *wxBLUE, false, -0.2, 1},
        {6, wxColour(30, 200, 90), true, 0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << ", colour "
                                        << c.colour.GetAsString(wxC2S_HTML_SYNTAX) << ", shift "
                                        << c.shiftX << ", zoom " << c.zoom);
        curve.pen = wxPen(c.colour, c.width);
        FitView(*canvas, xs, ys, w, h);
        canvas->SetScaleX(canvas->GetScaleX() * c.zoom);
        canvas->SetScaleY(canvas->GetScaleY() * c.zoom);
        canvas->SetCenterX(canvas->GetCenterX() + c.shiftX * w / canvas->GetScaleX());
        auto underlay = [&](wxDC& dc) {
            if (!c.underlay)
                return;
            dc.SetPen(*wxTRANSPARENT_PEN);
            for (int y = -h / 2, k = 0; y < h / 2; y += 7, ++k) {
                dc.SetBrush(wxBrush(wxColour(k * 37 % 256, k * 91 % 256, k * 53 % 256)));
                dc.DrawRectangle(-w / 2, y, w, 3);
            }
        };
        const wxImage fast = Render(w, h, [&](wxDC& dc) {
            underlay(dc);
            curve.Plot(dc, *canvas);
        });
        const std::vector<wxPoint> points = Pixels(*canvas, xs, ys);
        const wxImage every = Render(w, h, [&](wxDC& dc) {
            underlay(dc);
            dc.SetPen(curve.pen);
            {
                wxDCClipper clip(dc, canvas->GetPlotArea());
                for (const wxPoint& p : points) {
                    if (c.width > 1)
                        dc.DrawLine(p, p);
                    else
                        dc.DrawPoint(p);
                }
            }
            // The legend's colour key, which the curve draws in sample-point mode too.
            dc.DrawLine(55 - w / 2, 22 - h / 2, 75 - w / 2, 22 - h / 2);
        });
        EXPECT_EQ(DifferentPixels(fast, every), 0);
        EXPECT_GT(InkInRect(fast, wxRect(0, 0, w, h)), w);
    }
}

class MeasurementTest : public PlotFixture {
protected:
    void SetUp() override {
        PlotFixture::SetUp();
        frame->Bind(mpEVT_MEASUREMENT, [this](mpMeasurementEvent& e) {
            // The numbers, written out here to compare them with the samples' at a glance.
            texts.push_back(wxString::Format("%f %f", e.time, e.value));
            axes.push_back(e.axis == mpMeasurementEvent::Axis::Primary ? 1 : 2);
            ids.push_back(e.GetId());
        });
        canvas->SetScaleX(20);
        canvas->SetCenterX(5);
        canvas->SetScaleY(10);
        canvas->SetCenterY(10);
        canvas->SetScaleY2(5);
        canvas->SetCenterY2(0);
        flow.SetPoints(Range(11), Range(11, 0, 2), Range(11, 100), 0);
        flow.continuous = true;
        flow.pen = wxPen(*wxBLUE, 2);
    }
    void Probe(int x, int y) {
        wxMouseEvent down = Mouse(wxEVT_LEFT_DOWN, x, y);
        canvas->OnMouseLeftDown(down);
    }
    std::vector<wxString> texts;
    std::vector<int> axes;
    std::vector<int> ids;
    mpFXYVector flow;
};

TEST_F(MeasurementTest, PrimaryCurveMarksTheNearestSampleAndReportsIt) {
    canvas->AppendLayer(&flow);
    canvas->SetCursorPrimary(true);
    Probe(186, 60); // abscissa 4.3
    wxImage image = Paint(400, 300);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "4.000000 8.000000");
    EXPECT_EQ(axes[0], 1);
    EXPECT_EQ(ids[0], -1);
    EXPECT_TRUE(flow.markerShown);
    EXPECT_EQ(flow.markerY, 8);
    EXPECT_EQ(flow.markerZ, 104);
    EXPECT_EQ(flow.markerPx, -14); // at the pointer, not at the sample
    EXPECT_EQ(flow.markerPy, 20);
    // Cross-hair across the plot area (not through the axis labels around it), marker square
    // around (186, 170).
    wxRect area = canvas->GetPlotArea();
    area.Offset(200, 150);
    EXPECT_TRUE(Ink(image, 186, area.GetTop() + 1));
    EXPECT_TRUE(Ink(image, 186, area.GetBottom() - 1));
    EXPECT_TRUE(Ink(image, area.GetLeft() + 1, 170));
    EXPECT_TRUE(Ink(image, area.GetRight() - 1, 170));
    EXPECT_TRUE(Ink(image, 184, 165));
    EXPECT_TRUE(Ink(image, 190, 173));

    Probe(190, 60); // exactly halfway between 4 and 5
    Paint(400, 300);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], "4.000000 8.000000");

    // Tool off: no cross-hair, no message, the marker stays.
    canvas->SetCursorPrimary(false);
    image = Paint(400, 300);
    EXPECT_EQ(texts.size(), 2u);
    EXPECT_FALSE(Ink(image, 190, 2));
    EXPECT_TRUE(flow.markerShown);
    EXPECT_TRUE(Ink(image, 190, 174)); // the square at the last probe, in the curve's pen
}

TEST_F(MeasurementTest, SecondaryCurveReportsOnlyTheOrdinate) {
    mpFXYVectorArdo pressure;
    pressure.SetPointsXY(Range(11), Range(11, 0, 3));
    pressure.markerZ = 7;
    canvas->AppendLayer(&flow);
    canvas->AppendLayer(&pressure);
    canvas->SetCursorSecondary(true);
    Probe(250, 60); // abscissa 7.5: sample 7
    Paint(400, 300);
    ASSERT_EQ(texts.size(), 1u); // the primary curve is not measured
    EXPECT_EQ(texts[0], "7.000000 21.000000"); // the sample's time comes with it
    EXPECT_EQ(axes[0], 2);
    EXPECT_EQ(pressure.markerY, 21);
    EXPECT_EQ(pressure.markerZ, 7);
    EXPECT_EQ(pressure.markerPy, static_cast<int>((0 - 21) * 5.0));
    EXPECT_FALSE(flow.markerShown);
}

TEST_F(MeasurementTest, NothingIsMeasuredOnAnEmptyCurveOrAReferenceLine) {
    mpFXYVector empty, target;
    target.referenceLine = true;
    target.SetPointsXY({0, 10}, {7, 7}, 0);
    canvas->AppendLayer(&empty);
    canvas->AppendLayer(&target);
    canvas->SetCursorPrimary(true);
    Probe(200, 100);
    const wxImage image = Paint(400, 300);
    EXPECT_TRUE(texts.empty());
    EXPECT_FALSE(empty.markerShown);
    EXPECT_FALSE(target.markerShown);
    EXPECT_FALSE(Ink(image, 200, 5));
}

TEST(LegendText, TwoDecimalsBelowThirty) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{29.999, " 30.00 "}, {30, " 30 "},    {12.6, " 12.60 "},
                 {123.4, " 123 "},    {-5, " -5.00 "}, {0, " 0.00 "}};
    for (const auto& c : cases)
        EXPECT_EQ(mpInfoLegend::FormatValue(c.value), c.text) << c.value;
}

TEST_F(PlotFixture, LegendListsMarkedCurvesWithASecondLineForPositiveValues) {
    const wxFont font(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
    mpFXYVector flow;
    flow.yName = "Prutok";
    flow.yUnit = "l/min";
    flow.zName = wxString::FromUTF8("Množství");
    flow.zUnit = "m3";
    flow.markerShown = true;
    flow.markerY = 29.999;
    flow.markerZ = 0;
    mpFXYVector hidden = flow;
    hidden.visible = false;
    mpInfoLegend legend(wxRect(-100, -100, 40, 40), *wxTRANSPARENT_BRUSH);
    legend.font = font;
    canvas->AppendLayer(&flow);
    canvas->AppendLayer(&hidden);
    canvas->AppendLayer(&legend);

    wxBitmap scratch(10, 10);
    wxMemoryDC measure(scratch);
    measure.SetFont(font);
    const wxSize first = measure.GetTextExtent("Prutok 30.00 l/min");
    const wxSize second = measure.GetTextExtent(wxString::FromUTF8("Množství 12.50 m3"));
    // The first line names the marked sample's time.
    const wxSize time = measure.GetTextExtent("Time 00:00");

    wxImage image = Paint(400, 300);
    EXPECT_EQ(legend.rect.width, first.x + 25);
    EXPECT_EQ(legend.rect.height, time.y + first.y + 10);
    EXPECT_GT(InkInRect(image, wxRect(100 + 20, 50 + 5, first.x, first.y)), 0);

    flow.markerZ = 12.5;
    image = Paint(400, 300);
    const int width = second.x + 20 >= first.x + 25 ? second.x + 25 : first.x + 25;
    EXPECT_EQ(legend.rect.width, width);
    EXPECT_EQ(legend.rect.height, time.y + first.y + second.y + 10);

    flow.markerShown = false; // nothing to list: no box
    image = Paint(400, 300);
    EXPECT_EQ(InkInRect(image, wxRect(90, 40, 200, 80)), 0);
}

TEST_F(PlotFixture, TextBoxFitsItsLinesAndReportsWhereItIs) {
    std::vector<mpInfoTextBox*> moved;
    frame->Bind(mpEVT_NOTE_MOVED, [&](wxCommandEvent& e) {
        moved.push_back(static_cast<mpInfoTextBox*>(e.GetClientData()));
    });
    mpInfoTextBox box(wxRect(200, 20, 40, 40), *wxTRANSPARENT_BRUSH);
    box.font = wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
    canvas->AppendLayer(&box);

    wxBitmap scratch(10, 10);
    wxMemoryDC measure(scratch);
    measure.SetFont(box.font);
    const wxString lines[] = {"Hydrant 12", "a much longer middle line", "end"};
    int widest = 0, total = 0;
    for (const wxString& line : lines) {
        widest = std::max(widest, measure.GetTextExtent(line).x);
        total += measure.GetTextExtent(line).y;
    }

    box.text = lines[0] + "\n" + lines[1] + "\n" + lines[2];
    wxImage image = Paint(400, 300);
    EXPECT_EQ(box.rect.width, widest + 10);
    EXPECT_EQ(box.rect.height, total + 10);
    EXPECT_GT(InkInRect(image, wxRect(150 + 5, 100 + 5, widest, total)), 0);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0], &box);

    box.text = lines[0];
    Paint(400, 300);
    EXPECT_EQ(box.rect.width, measure.GetTextExtent(lines[0]).x + 10);
    EXPECT_EQ(moved.size(), 2u); // at every paint

    box.text.clear(); // nothing to show: no box, no message
    image = Paint(400, 300);
    EXPECT_EQ(moved.size(), 2u);
    EXPECT_EQ(InkInRect(image, wxRect(0, 0, 400, 300)), 0);

    // Placed inside the canvas.
    box.SetPosition(*canvas, 900, -900);
    EXPECT_EQ(box.GetPosition(), wxPoint(200, -150));
}

// A curve that takes a grown series piece by piece ends as one given the whole series: points,
// associated values, bounds (with and without a floor) and whether it may be searched.
TEST(PointStore, AppendingTheNewPointsEqualsSettingThemAll) {
    const struct Case {
        const char* what;
        std::vector<float> xs, ys;
        std::vector<size_t> steps; // the series' lengths as it grows
        double floorY;
    } cases[] = {
        {"rising", {1, 2, 3, 4, 5, 6}, {3, 9, -2, 4, 4, 12}, {0, 1, 3, 6}, 0},
        {"floor above every value", {1, 2, 3, 4}, {3, 3, 3, 3}, {2, 4}, 10},
        {"time running back", {1, 2, 1.5f, 4}, {0, 1, 2, 3}, {2, 3, 4}, 0},
        {"nothing new", {1, 2}, {5, 6}, {2, 2, 2}, 0},
    };
    for (const Case& c : cases) {
        std::vector<float> zs(c.xs.size());
        for (size_t i = 0; i < zs.size(); ++i)
            zs[i] = 100.0f + static_cast<float>(i);
        mpFXYVector whole, grown;
        mpFXYVectorArdo wholeRight, grownRight;
        whole.SetPoints(c.xs, c.ys, zs, c.floorY);
        wholeRight.SetPointsXY(c.xs, c.ys);
        for (size_t n : c.steps) {
            const std::vector<float> x(c.xs.begin(), c.xs.begin() + n);
            const std::vector<float> y(c.ys.begin(), c.ys.begin() + n);
            const std::vector<float> z(zs.begin(), zs.begin() + n);
            if (n == c.steps.front()) {
                grown.SetPoints(x, y, z, c.floorY);
                grownRight.SetPointsXY(x, y);
            } else {
                grown.AppendPoints(x, y, &z, c.floorY);
                grownRight.AppendPointsXY(x, y);
            }
        }
        for (const auto& [a, b] :
             {std::pair<mpFXYVector*, mpFXYVector*>{&whole, &grown}, {&wholeRight, &grownRight}}) {
            EXPECT_EQ(a->GetXs(), b->GetXs()) << c.what;
            EXPECT_EQ(a->GetYs(), b->GetYs()) << c.what;
            EXPECT_EQ(a->GetZs(), b->GetZs()) << c.what;
            EXPECT_EQ(a->MinX(), b->MinX()) << c.what;
            EXPECT_EQ(a->MaxX(), b->MaxX()) << c.what;
            EXPECT_EQ(a->MinY(), b->MinY()) << c.what;
            EXPECT_EQ(a->MaxY(), b->MaxY()) << c.what;
            const float *ax, *ay, *bx, *by;
            size_t an = 0, bn = 0;
            bool aInc = false, bInc = true;
            a->SampleArrays(ax, ay, an, aInc);
            b->SampleArrays(bx, by, bn, bInc);
            EXPECT_EQ(aInc, bInc) << c.what;
        }
    }
}

// A series that shrank or whose associated values are out of step is taken whole.
TEST(PointStore, AppendingSomethingElseTakesItWhole) {
    mpFXYVector curve;
    curve.SetPoints({1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 0);
    curve.AppendPoints({1, 2}, {0, 1}, nullptr, 0);
    EXPECT_EQ(curve.GetYs(), (std::vector<float>{0, 1}));
    EXPECT_DOUBLE_EQ(curve.MaxY(), 1.5);
    const std::vector<float> z = {1};
    curve.AppendPoints({1, 2, 3}, {0, 1, 2}, &z, 0);
    EXPECT_EQ(curve.GetZs(), z);
    EXPECT_EQ(curve.PointCount(), 3u);
}

// Curves holding one series between them show what copies of it would show, in another unit
// too, and a curve that grows afterwards leaves the series the others hold as they were.
TEST(PointStore, SharedSeriesActAsCopies) {
    const std::vector<float> xs = {1, 2, 3}, ys = {4, 8, 6}, zs = {7, 8, 9};
    for (const double scale : {1.0, 2.5}) {
        const mpSeries x = std::make_shared<const std::vector<float>>(xs);
        const mpSeries y = std::make_shared<const std::vector<float>>(ys);
        const mpSeries z = std::make_shared<const std::vector<float>>(zs);
        mpFXYVector copied, shared, other;
        for (mpFXYVector* curve : {&copied, &shared, &other})
            curve->SetValueScale(scale, scale);
        copied.SetPoints(xs, ys, zs, 10);
        shared.SharePoints(x, y, z, 10);
        other.SharePoints(x, z, y, 0);
        EXPECT_EQ(shared.GetXs(), copied.GetXs()) << scale;
        EXPECT_EQ(shared.GetYs(), copied.GetYs()) << scale;
        EXPECT_EQ(shared.GetZs(), copied.GetZs()) << scale;
        EXPECT_EQ(shared.MaxY(), copied.MaxY()) << scale;
        EXPECT_EQ(shared.MinY(), copied.MinY()) << scale;

        const std::vector<float> moreX = {1, 2, 3, 4}, moreY = {4, 8, 6, 5}, moreZ = {7, 8, 9, 1};
        shared.AppendPoints(moreX, moreY, &moreZ, 10);
        copied.AppendPoints(moreX, moreY, &moreZ, 10);
        EXPECT_EQ(shared.GetYs(), copied.GetYs()) << scale;
        EXPECT_EQ(shared.GetZs(), copied.GetZs()) << scale;
        EXPECT_EQ(*x, xs);
        EXPECT_EQ(*y, ys);
        EXPECT_EQ(other.GetXs(), xs);
        EXPECT_EQ(other.PointCount(), 3u);
    }
    // Series of different lengths are cut to the shorter, as copies are.
    mpFXYVectorArdo right;
    right.SharePointsXY(std::make_shared<const std::vector<float>>(xs),
                        std::make_shared<const std::vector<float>>(std::vector<float>{5, 6}));
    EXPECT_EQ(right.GetXs(), (std::vector<float>{1, 2}));
}

// Series handed over with their extents give the bounds and the order flag that copies give,
// whatever the values: out of order, not numbers, a single point, none, in another unit.
TEST(PointStore, KnownExtentsGiveTheBoundsOfCopies) {
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        std::vector<float> xs, ys;
        double scale;
    };
    const std::vector<Case> cases = {
        {"in order", {1, 2, 3, 4}, {4, -8, 6, 5}, 1.0},
        {"out of order", {1, 3, 2, 4}, {4, 8, 6, 5}, 1.0},
        {"not a number first", {nan, 2, 3}, {nan, 8, 6}, 1.0},
        {"not a number later", {1, nan, 3}, {4, nan, -6}, 1.0},
        {"one point", {7}, {3}, 1.0},
        {"none", {}, {}, 1.0},
        {"another unit", {1, 2, 3}, {4, 8, 6}, 2.5},
    };
    auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    for (const Case& c : cases) {
        const mpKnownSeries x = mpKnow(std::make_shared<const std::vector<float>>(c.xs));
        const mpKnownSeries y = mpKnow(std::make_shared<const std::vector<float>>(c.ys));
        mpFXYVector copied, known;
        mpFXYVectorArdo copiedRight, knownRight;
        for (mpFXYVector* curve :
             std::vector<mpFXYVector*>{&copied, &known, &copiedRight, &knownRight})
            curve->SetValueScale(c.scale, c.scale);
        copied.SetPoints(c.xs, c.ys, c.ys, 10);
        known.SharePoints(x, y, y.values, 10);
        copiedRight.SetPointsXY(c.xs, c.ys);
        knownRight.SharePointsXY(x, y);
        for (const auto& [a, b] : {std::pair<mpFXYVector*, mpFXYVector*>{&copied, &known},
                                   {&copiedRight, &knownRight}}) {
            EXPECT_TRUE(same(a->MinX(), b->MinX())) << c.what;
            EXPECT_TRUE(same(a->MaxX(), b->MaxX())) << c.what;
            EXPECT_TRUE(same(a->MinY(), b->MinY())) << c.what;
            EXPECT_TRUE(same(a->MaxY(), b->MaxY())) << c.what;
            EXPECT_EQ(a->GetYs().size(), b->GetYs().size()) << c.what;
            const float *ax = nullptr, *ay = nullptr, *bx = nullptr, *by = nullptr;
            size_t an = 0, bn = 0;
            bool aInc = false, bInc = true;
            a->SampleArrays(ax, ay, an, aInc);
            b->SampleArrays(bx, by, bn, bInc);
            EXPECT_EQ(aInc, bInc) << c.what;
        }
    }
}
