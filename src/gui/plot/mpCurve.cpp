// Curves, on the primary or the secondary vertical axis.
#include "plot/CurvePlot.h"
#include "plot/mpLayers.h"
#include "plot/mpClip.h"

#include <wx/dc.h>

wxIMPLEMENT_ABSTRACT_CLASS(mpFXY, mpLayer);
wxIMPLEMENT_ABSTRACT_CLASS(mpFXYArdo, mpFXY);

namespace {
void DrawLegendSample(wxDC& dc, int w, int y) {
    dc.DrawLine(55 - w / 2, y, 75 - w / 2, y);
}

wxFont Sized(const wxFont& font, int points) {
    wxFont sized(font);
    sized.SetPointSize(points);
    return sized;
}
} // namespace

mpFXY::mpFXY(const wxString& name_, int cornerFlags_, mpYAxis axis) : cornerFlags(cornerFlags_) {
    name = name_;
    kind = axis == mpYAxis::Secondary ? mpKIND_CURVE_SECONDARY : mpKIND_CURVE;
}

bool mpFXY::SampleArrays(const float*&, const float*&, size_t&, bool&) const {
    return false;
}

bool mpFXY::NearestSample(double x, double& sampleX, double& sampleY, double& sampleZ) {
    return mpFindNearestSample(*this, x, sampleX, sampleY, sampleZ);
}

void mpFXY::Plot(wxDC& dc, mpWindow& canvas) {
    dc.SetPen(pen);
    Rewind();
    if (!visible)
        return;
    const int w = canvas.GetScreenWidth();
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
    if (comparison) {
        DrawComparisonLegend(dc, frame.GetRight() - 4, (secondary ? 35 : 22) - h / 2);
        return;
    }
    if (!(referenceLine && hideLegendSample))
        DrawLegendSample(dc, w, (secondary ? 35 : referenceLine ? 10 : 22) - h / 2);

    if (!secondary)
        DrawTitles(dc, w, h);
    if (referenceLine)
        return;
    if (secondary ? canvas.GetCursorSecondary() : canvas.GetCursorPrimary())
        mpCursorStep(*this, dc, canvas, secondary);
    if (markerShown) {
        mpClipper clip(dc, frame);
        dc.DrawRectangle(markerPx - 5, markerPy - 5, 10, 10);
    }
}

void mpFXY::DrawComparisonLegend(wxDC& dc, int right, int y) {
    wxCoord tw = 0, th = 0;
    dc.SetFont(Sized(font, 9));
    dc.GetTextExtent(name, &tw, &th);
    dc.DrawText(name, right - tw, y - th / 2);
    dc.DrawLine(right - tw - 25, y, right - tw - 5, y);
}

void mpFXY::DrawTitles(wxDC& dc, int w, int h) {
    if (name.empty())
        return;
    wxCoord tw = 0, th = 0;
    dc.SetFont(Sized(font, 11));
    dc.GetTextExtent(name, &tw, &th);
    switch (cornerFlags & 3) {
    case 0:
        dc.DrawText(name, 10 - tw / 2, 6 - h / 2);
        break;
    case 1:
        dc.DrawText(name, 8 - w / 2, 6 - h / 2);
        break;
    case 2:
        dc.DrawText(name, 8 - w / 2, h / 2 - th - 6);
        break;
    default:
        dc.DrawText(name, w / 2 - tw - 8, h / 2 - th - 6);
        break;
    }
    if (!subtitle.empty()) {
        dc.GetTextExtent(subtitle, &tw, &th);
        dc.SetFont(Sized(font, 10));
        dc.DrawText(subtitle, 10 - tw / 2, 20 - h / 2);
    }
    if (!footnote.empty()) {
        dc.SetFont(Sized(font, 10));
        dc.GetTextExtent(footnote, &tw, &th);
        dc.SetFont(Sized(font, 8));
        dc.DrawText(footnote, 60 - w / 2, h / 2 - th);
    }
}

mpFXYArdo::mpFXYArdo(const wxString& name_, int cornerFlags_)
    : mpFXY(name_, cornerFlags_, mpYAxis::Secondary) {}
