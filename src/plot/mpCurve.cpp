// Curves on the primary (mpFXY) and the secondary (mpFXYArdo) vertical axis.
#include "plot/CurvePlot.h"
#include "plot/mpLayers.h"

wxIMPLEMENT_ABSTRACT_CLASS(mpFXY, mpLayer);
wxIMPLEMENT_ABSTRACT_CLASS(mpFXYArdo, mpLayer);

namespace {
void DrawLegendSample(wxDC& dc, int w, int y) {
    // The origin is the middle of the canvas, so subtracting w / 2 measures from the left edge:
    // the sample runs from 55 to 75 pixels.
    dc.DrawLine(55 - w / 2, y, 75 - w / 2, y);
}

wxFont Sized(const wxFont& font, int points) {
    wxFont sized(font);
    sized.SetPointSize(points);
    return sized;
}
} // namespace

mpFXY::mpFXY(const wxString& name_, int cornerFlags_) : cornerFlags(cornerFlags_) {
    name = name_;
    kind = mpKIND_CURVE;
}

// By default there are no arrays to hand out: false tells the caller that the output arguments
// were left untouched. mpFXYVector overrides this with its stored points.
bool mpFXY::SampleArrays(const float*&, const float*&, size_t&, bool&) const {
    return false;
}

bool mpFXY::NearestSample(double x, double& sampleX, double& sampleY, double& sampleZ) {
    return mpFindNearestSample(*this, x, sampleX, sampleY, sampleZ);
}

void mpFXY::Plot(wxDC& dc, mpWindow& canvas) {
    dc.SetPen(pen);
    // Done before the visibility test, so a hidden curve is rewound as well.
    Rewind();
    if (!visible)
        return;
    const int w = canvas.GetScreenWidth();
    const int h = canvas.GetScreenHeight();

    mpPaintSamples(*this, dc, canvas, canvas.GetCenterY(), canvas.GetScaleY());
    if (continuous) {
        if (!referenceLine)
            DrawLegendSample(dc, w, 22 - h / 2);
        else if (!hideLegendSample)
            DrawLegendSample(dc, w, 10 - h / 2);
    }

    if (!name.empty()) {
        wxCoord tw = 0, th = 0;
        dc.SetFont(Sized(font, 11));
        dc.GetTextExtent(name, &tw, &th);
        // Just the two low bits choose the place, so 6 acts like 2 and puts the name at the bottom
        // left. Case 0 centres it 10 pixels right of the middle, at the top.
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

    // A reference line takes neither the cursor nor a marker.
    if (referenceLine)
        return;
    if (canvas.GetCursorPrimary())
        mpCursorStep(*this, dc, canvas, false);
    // Subtracting half the side centres the 10 pixel square on the marker.
    if (markerShown)
        dc.DrawRectangle(markerPx - 5, markerPy - 5, 10, 10);
}

mpFXYArdo::mpFXYArdo(const wxString& name_, int cornerFlags_) : cornerFlags(cornerFlags_) {
    name = name_;
    kind = mpKIND_CURVE_SECONDARY;
}

bool mpFXYArdo::SampleArrays(const float*&, const float*&, size_t&, bool&) const {
    return false;
}

bool mpFXYArdo::NearestSample(double x, double& sampleX, double& sampleY, double& sampleZ) {
    return mpFindNearestSample(*this, x, sampleX, sampleY, sampleZ);
}

// Works like mpFXY::Plot but with the centre and scale of the secondary axis, and without drawing
// any texts. Its legend sample sits 35 pixels below the top, clear of the two primary rows.
void mpFXYArdo::Plot(wxDC& dc, mpWindow& canvas) {
    dc.SetPen(pen);
    Rewind();
    if (!visible)
        return;
    const int w = canvas.GetScreenWidth();
    const int h = canvas.GetScreenHeight();

    mpPaintSamples(*this, dc, canvas, canvas.GetCenterY2(), canvas.GetScaleY2());
    if (continuous)
        DrawLegendSample(dc, w, 35 - h / 2);

    if (canvas.GetCursorSecondary())
        mpCursorStep(*this, dc, canvas, true);
    if (markerShown)
        dc.DrawRectangle(markerPx - 5, markerPy - 5, 10, 10);
}
