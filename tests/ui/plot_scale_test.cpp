// The graph at the screen's resolution: at draw scale 1.5 or 2 (144 or 192 DPI) its margins,
// lines and text are that much larger than at 1 (96 DPI), and tick labels of any width and the
// turned axis titles stay whole inside the window, the captures and the printed page.
#include "PdfTools.h"
#include "TestFiles.h"
#include "output/MyPrintout.h"
#include "output/PictureFile.h"
#include "plot/mpBands.h"
#include "ui/plot_support.h"

#include <cmath>
#include <string>

namespace {

const int W = 600, H = 360;

// The bounding box of the ink inside `region`; empty when there is none.
wxRect InkBox(const wxImage& image, const wxRect& region) {
    wxRect box;
    for (int y = region.y; y < region.GetBottom() + 1; ++y)
        for (int x = region.x; x < region.GetRight() + 1; ++x)
            if (Ink(image, x, y))
                box = box.IsEmpty() ? wxRect(x, y, 1, 1) : box.Union(wxRect(x, y, 1, 1));
    return box;
}

// The column in [from, to) inked over most of the rows [top, bottom): an axis line; -1 if none.
int AxisColumn(const wxImage& image, int from, int to, int top, int bottom) {
    for (int x = from; x < to; ++x)
        if (InkInRect(image, wxRect(x, top, 1, bottom - top)) > (bottom - top) * 9 / 10)
            return x;
    return -1;
}

class ScaledGraph : public PlotFixture {
protected:
    void SetUp() override {
        PlotFixture::SetUp();
        frame->SetClientSize(W, H);
        canvas->SetSize(0, 0, W, H);
        const wxFont bold(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
        for (mpLayer* layer :
             std::initializer_list<mpLayer*>{&time, &flow, &pressure, &curve, &secondary})
            layer->font = bold;
        flow.legendWord.clear(); // nothing beside the legend sample but the title row
        curve.name = "Pamet 3";
        curve.continuous = true;
        curve.pen = wxPen(*wxBLUE, 2);
        secondary.continuous = true;
        secondary.pen = wxPen(*wxRED, 2);
        canvas->AppendLayer(&time);
        canvas->AppendLayer(&flow);
        canvas->AppendLayer(&curve);
    }
    // The curve from 0 to `top` over ten minutes; with `right`, a second one on the right-hand
    // axis from 0 to `right`.
    void Show(float top, float right = 0) {
        curve.SetPointsXY(Range(601), Range(601, 0, top / 600), 0);
        if (right > 0) {
            secondary.SetPointsXY(Range(601), Range(601, 0, right / 600));
            canvas->AppendLayer(&pressure);
            canvas->AppendLayer(&secondary);
        }
        canvas->FitToData();
    }

    mpScaleX time{"Cas (h:m:s)"};
    mpScaleY flow{"Prutok (litr/min)"};
    mpScaleYArdo pressure{"Tlak (kPa)"};
    mpFXYVector curve;
    mpFXYVectorArdo secondary;
};

// Rows the vertical axis lines cross whole, in a picture `zoom` times the canvas's size.
int LinesTop(const mpWindow& canvas, int zoom = 1) {
    return canvas.GetMarginTop() * zoom;
}
int LinesBottom(const mpWindow& canvas, int zoom = 1) {
    return (canvas.GetScreenHeight() - canvas.GetBottomMargin() - 2) * zoom;
}

TEST_F(ScaledGraph, MarginsLinesAndTextGrowWithTheDrawScale) {
    Show(900);
    int titleHeight96 = 0, axisTitleWidth96 = 0;
    for (double scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        canvas->SetDrawScale(scale);
        canvas->FitToData();
        const wxImage image = Paint(W, H);
        const int left = canvas->GetMarginLeft();
        if (scale == 1.0)
            EXPECT_EQ(left, 50);
        else
            EXPECT_NEAR(left, 50 * scale, 1);
        // A line two pixels wide (at 1.5) covers the margin's column and the one before it.
        EXPECT_NEAR(AxisColumn(image, 0, W / 2, LinesTop(*canvas), LinesBottom(*canvas)), left, 1);
        EXPECT_EQ(canvas->GetBottomMargin(), std::lround(35 * scale));

        // The curve's title above the plot area, and the axis title along the left edge, clear
        // of the tick labels ("875" ends four pixels, at 96 DPI, before the axis line).
        const wxRect title = InkBox(image, wxRect(W / 2 - 60, 0, 200, canvas->GetMarginTop()));
        const wxRect axisTitle = InkBox(image, wxRect(0, 0, left - canvas->Px(32), H));
        ASSERT_FALSE(title.IsEmpty());
        ASSERT_FALSE(axisTitle.IsEmpty());
        EXPECT_GE(axisTitle.x, canvas->Px(2));
        EXPECT_GT(axisTitle.y, 0);
        EXPECT_LT(axisTitle.GetBottom(), H - 1);
        if (scale == 1.0) {
            titleHeight96 = title.height;
            axisTitleWidth96 = axisTitle.width;
        }
        EXPECT_NEAR(title.height, titleHeight96 * scale, titleHeight96 * scale * 0.2);
        EXPECT_NEAR(axisTitle.width, axisTitleWidth96 * scale, axisTitleWidth96 * scale * 0.2);
    }
}

// Labels wider than the margin's 50 pixels at 96 DPI widen it: none runs off the picture, on
// either side, or over the axis title. Above 96 DPI the margin always makes room for the labels
// beside the title ("2000" would reach over it at 144 DPI).
TEST_F(ScaledGraph, WideTickLabelsWidenTheMarginsInsteadOfRunningOffThePicture) {
    const struct {
        double scale;
        float flowTop, pressureTop; // "200000" or "2000" on the left, "20000.0" on the right
        bool leftGrows;
    } cases[] = {{1.0, 200000, 20000, true},
                 {1.5, 200000, 20000, true},
                 {1.5, 2100, 20000, true},
                 {1.5, 900, 20000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.flowTop);
        canvas->SetDrawScale(c.scale);
        Show(c.flowTop, c.pressureTop);
        const wxImage image = Paint(W, H);
        const int edge = canvas->Px(2);
        EXPECT_EQ(InkInRect(image, wxRect(0, 0, edge, H)), 0);
        EXPECT_EQ(InkInRect(image, wxRect(W - edge, 0, edge, H)), 0);
        EXPECT_GT(canvas->GetMarginRight(), canvas->Px(50));
        EXPECT_EQ(canvas->GetMarginLeft() > canvas->Px(50), c.leftGrows);
        // Between each title and its labels a column stays blank.
        auto blankColumn = [&](int from, int to) {
            for (int x = from; x < to; ++x)
                if (InkInRect(image, wxRect(x, 0, 1, LinesBottom(*canvas))) == 0)
                    return true;
            return false;
        };
        EXPECT_TRUE(blankColumn(canvas->Px(8), canvas->GetMarginLeft() - canvas->Px(4)));
        EXPECT_TRUE(blankColumn(W - canvas->GetMarginRight() + canvas->Px(6), W - canvas->Px(8)));
        // The axis lines stand where the margins say, the curves between them.
        EXPECT_NEAR(AxisColumn(image, 0, W / 2, LinesTop(*canvas), LinesBottom(*canvas)),
                    canvas->GetMarginLeft(), 1);
        EXPECT_NEAR(AxisColumn(image, W / 2, W, LinesTop(*canvas), LinesBottom(*canvas)),
                    W - canvas->GetMarginRight(), 1);
        const wxRect area = canvas->GetPlotArea();
        EXPECT_EQ(area.GetLeft() + W / 2, canvas->GetMarginLeft() + 1);
        EXPECT_EQ(area.GetRight() + 1 + W / 2, W - canvas->GetMarginRight());
        canvas->RemoveLayer(FindLayerKey(*canvas, &pressure));
        canvas->RemoveLayer(FindLayerKey(*canvas, &secondary));
    }
}

// The right-hand axis has ticks up to the canvas's top edge; a label there would be cut.
TEST_F(ScaledGraph, RightHandLabelsStayBelowTheTopEdge) {
    Show(900, 200);
    // Ticks every 25 at 1.424 pixels a unit: 125 lands 178 pixels above the centre, its label
    // half beyond the top edge, 100 well below it.
    canvas->SetScaleY2(1.424);
    canvas->SetCenterY2(0);
    const wxImage image = Paint(W, H);
    const int labels = W - canvas->GetMarginRight() + canvas->Px(6);
    EXPECT_EQ(InkInRect(image, wxRect(labels, 0, W - labels, 3)), 0);
    EXPECT_GT(InkInRect(image, wxRect(labels, H / 2 - 150, W - labels, 16)), 0);
}

// The captures and the printed page draw the graph at the window's draw scale, with the axis
// title and the labels inside the picture and the text as large as the window shows it.
TEST_F(ScaledGraph, CapturesAndThePrintedPageKeepTheWindowsScale) {
    if (!pdftools::kCanRead)
        GTEST_SKIP() << "no poppler or librsvg to render the files";
    wxInitAllImageHandlers();
    const std::string dir = MakeTempDir("plot-scale");
    canvas->SetDrawScale(1.5);
    Show(200000);
    const wxImage shown = Paint(W, H);
    const int left = canvas->GetMarginLeft();
    const wxRect shownTitle = InkBox(shown, wxRect(W / 2 - 60, 0, 200, canvas->GetMarginTop()));

    enum class Output { Svg, Pdf, Page };
    for (Output output : {Output::Svg, Output::Pdf, Output::Page}) {
        SCOPED_TRACE(static_cast<int>(output));
        wxImage picture;
        int zoom = 1; // picture pixels per canvas pixel
        std::string error;
        if (output == Output::Svg) {
            const std::string svg = dir + "/graph.svg";
            ASSERT_TRUE(WriteSvgFile(*canvas, wxString::FromUTF8(svg), error)) << error;
            pdftools::Run("rsvg-convert -w " + std::to_string(W) + " -h " + std::to_string(H) +
                          " -b white -o " + pdftools::Quote(svg + ".png") + " " +
                          pdftools::Quote(svg));
            picture.LoadFile(wxString::FromUTF8(svg + ".png"));
        } else if (output == Output::Pdf) {
            const std::string pdf = dir + "/graph.pdf";
            ASSERT_TRUE(WritePdfFile(*canvas, wxBitmap(), wxString::FromUTF8(pdf), error)) << error;
            pdftools::Run("pdftoppm -r 72 -singlefile -png " + pdftools::Quote(pdf) + " " +
                          pdftools::Quote(pdf));
            picture.LoadFile(wxString::FromUTF8(pdf + ".png"));
        } else {
            // A page twice the canvas's width: the graph below the header's band.
            zoom = 2;
            wxBitmap page(2 * W, 2 * H * 17 / 16, 24);
            {
                wxMemoryDC dc(page);
                dc.SetBackground(*wxWHITE_BRUSH);
                dc.Clear();
                MyPrintout printout("Vytisknout", canvas, MakePrintSetup().pageSetup);
                printout.SetDC(&dc);
                printout.SetPPIScreen(96, 96);
                printout.SetPPIPrinter(96, 96); // the header as on the screen, in its band
                printout.SetPageSizePixels(page.GetWidth(), page.GetHeight());
                ASSERT_TRUE(printout.OnPrintPage(1));
            }
            picture = page.ConvertToImage().GetSubImage(
                wxRect(0, page.GetHeight() / 16, 2 * W, page.GetHeight() - page.GetHeight() / 16));
        }
        ASSERT_TRUE(picture.IsOk());
        const int w = picture.GetWidth(), h = picture.GetHeight();
        ASSERT_NEAR(w, W * zoom, 1);
        ASSERT_NEAR(h, H * zoom, 2);
        EXPECT_EQ(InkInRect(picture, wxRect(0, 0, canvas->Px(2) * zoom, h)), 0);
        // Each context measures the labels for itself: the margin comes within a few pixels of
        // the window's.
        EXPECT_NEAR(
            AxisColumn(picture, 0, w / 2, LinesTop(*canvas, zoom), LinesBottom(*canvas, zoom)),
            left * zoom, 4 * zoom);
        // The title along the edge; the labels, wider than the margin at 96 DPI, beside it.
        const wxRect axisTitle = InkBox(picture, wxRect(0, 0, canvas->Px(17) * zoom, h));
        ASSERT_FALSE(axisTitle.IsEmpty());
        EXPECT_GT(axisTitle.y, 0);
        EXPECT_LT(axisTitle.GetBottom(), h - 1);
        const wxRect title = InkBox(
            picture, wxRect(zoom * (W / 2 - 60), 0, zoom * 200, zoom * canvas->GetMarginTop()));
        EXPECT_NEAR(title.height, shownTitle.height * zoom, shownTitle.height * zoom * 0.2);
    }
}

} // namespace
