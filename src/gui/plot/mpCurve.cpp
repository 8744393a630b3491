// Curves, on the primary or the secondary vertical axis.
#include "plot/CurvePlot.h"
#include "plot/mpLayers.h"
#include "plot/mpClip.h"

#include <wx/dc.h>

wxIMPLEMENT_ABSTRACT_CLASS(mpFXY, mpLayer);
wxIMPLEMENT_ABSTRACT_CLASS(mpFXYArdo, mpFXY);

namespace {
// The colour key of a legend row, just right of the left-hand axis line.
void DrawLegendSample(wxDC& dc, const mpWindow& canvas, int y) {
    const int axis = canvas.GetMarginLeft() - canvas.GetScreenWidth() / 2;
    dc.DrawLine(axis + canvas.Px(5), y, axis + canvas.Px(25), y);
}

wxFont Sized(const wxFont& font, int points) {
    wxFont sized(font);
    sized.SetPointSize(points);
    return sized;
}
} // namespace

// The axis is stored only as the layer's kind, which OnSecondaryAxis reads back.
mpFXY::mpFXY(const wxString& name_, int cornerFlags_, mpYAxis axis) : cornerFlags(cornerFlags_) {
    name = name_;
    kind = axis == mpYAxis::Secondary ? mpKIND_CURVE_SECONDARY : mpKIND_CURVE;
}

// False tells the caller that there are no arrays; the output arguments are then left untouched.
bool mpFXY::SampleArrays(const float*&, const float*&, size_t&, bool&) const {
    return false;
}

bool mpFXY::NearestSample(double x, double& sampleX, double& sampleY, double& sampleZ) {
    return mpFindNearestSample(*this, x, sampleX, sampleY, sampleZ);
}

void mpFXY::Plot(wxDC& dc, mpWindow& canvas) {
    dc.SetPen(canvas.ScaledPen(pen));
    Rewind();
    if (!visible)
        return;
    const int h = canvas.GetScreenHeight();
    const bool secondary = OnSecondaryAxis();

    // The samples and the marker stay inside the axes: a zoomed curve must not run over the
    // axes, their labels or the titles.
    const wxRect frame = canvas.GetPlotArea();
    {
        mpClipper clip(dc, frame);
        if (secondary)
            mpPaintSamples(*this, dc, canvas, canvas.GetCenterY2(), canvas.GetScaleY2());
        else
            mpPaintSamples(*this, dc, canvas, canvas.GetCenterY(), canvas.GetScaleY());
    }
    // Legend rows from the top: reference line, primary curve, secondary curve. The colour
    // key stays when the curve is drawn as sample points.
    const int row = canvas.Px(secondary ? 35 : referenceLine ? 10 : 22) - h / 2;
    if (comparison) {
        DrawComparisonLegend(dc, canvas, frame.GetRight() - canvas.Px(4), row);
        return;
    }
    if (!(referenceLine && hideLegendSample))
        DrawLegendSample(dc, canvas, row);

    if (!secondary)
        DrawTitles(dc, canvas);
    if (referenceLine)
        return;
    if (secondary ? canvas.GetCursorSecondary() : canvas.GetCursorPrimary())
        mpCursorStep(*this, dc, canvas, secondary);
    if (markerShown) {
        mpClipper clip(dc, frame);
        const int half = canvas.Px(5);
        dc.DrawRectangle(markerPx - half, markerPy - half, 2 * half, 2 * half);
    }
}

void mpFXY::DrawComparisonLegend(wxDC& dc, const mpWindow& canvas, int right, int y) {
    wxCoord tw = 0, th = 0;
    dc.SetFont(canvas.ScaledFont(dc, Sized(font, 9)));
    dc.GetTextExtent(name, &tw, &th);
    dc.DrawText(name, right - tw, y - th / 2);
    dc.DrawLine(right - tw - canvas.Px(25), y, right - tw - canvas.Px(5), y);
}

void mpFXY::DrawTitles(wxDC& dc, const mpWindow& canvas) {
    if (name.empty())
        return;
    const int w = canvas.GetScreenWidth();
    const int h = canvas.GetScreenHeight();
    auto px = [&canvas](int pixels) { return canvas.Px(pixels); };
    auto sized = [&](int points) { return canvas.ScaledFont(dc, Sized(font, points)); };
    wxCoord tw = 0, th = 0;
    dc.SetFont(sized(11));
    dc.GetTextExtent(name, &tw, &th);
    switch (cornerFlags & 3) {
    case 0:
        dc.DrawText(name, px(10) - tw / 2, px(6) - h / 2);
        break;
    case 1:
        dc.DrawText(name, px(8) - w / 2, px(6) - h / 2);
        break;
    case 2:
        dc.DrawText(name, px(8) - w / 2, h / 2 - th - px(6));
        break;
    default:
        dc.DrawText(name, w / 2 - tw - px(8), h / 2 - th - px(6));
        break;
    }
    if (!subtitle.empty()) {
        dc.GetTextExtent(subtitle, &tw, &th);
        dc.SetFont(sized(10));
        dc.DrawText(subtitle, px(10) - tw / 2, px(20) - h / 2);
    }
    if (!footnote.empty()) {
        dc.SetFont(sized(10));
        dc.GetTextExtent(footnote, &tw, &th);
        dc.SetFont(sized(8));
        // Under the time axis, a little in from the left-hand axis line.
        dc.DrawText(footnote, canvas.GetMarginLeft() - w / 2 + px(10), h / 2 - th);
    }
}

mpFXYArdo::mpFXYArdo(const wxString& name_, int cornerFlags_)
    : mpFXY(name_, cornerFlags_, mpYAxis::Secondary) {}
