#pragma once
// Drawing steps of a curve (mpFXY on either vertical axis): its samples, the nearest sample
// and the measurement cursor.

#include "plot/CurveRaster.h"
#include "plot/PlotEvents.h"
#include "plot/mpWindow.h"

#include <wx/dc.h>

#include <cmath>

// Passes points on to the reducer and breaks its line where the abscissa jumps by more than
// `gap` (in data units; the points arrive in pixels).
template <class Sink> struct mpGapBreaker {
    Sink& sink;
    double gap, centerX, scaleX;
    bool havePrevious = false;
    double previousX = 0;
    void Add(double px, double py) {
        const double x = px / scaleX + centerX;
        if (havePrevious && std::fabs(x - previousX) > gap)
            sink.Break();
        havePrevious = true;
        previousX = x;
        sink.Add(px, py);
    }
};

// Draws the samples: joined by lines when `continuous`, otherwise as dots. Curves stored as
// arrays with increasing abscissas are visited only where they are in view.
template <class Curve>
void mpPaintSamples(Curve& curve, wxDC& dc, const mpWindow& canvas, double centerY, double scaleY) {
    const int w = canvas.GetScreenWidth();
    const int h = canvas.GetScreenHeight();
    const double centerX = canvas.GetCenterX();
    const double scaleX = canvas.GetScaleX();
    const float* xs = nullptr;
    const float* ys = nullptr;
    size_t count = 0;
    bool increasing = false;
    const bool arrays = curve.SampleArrays(xs, ys, count, increasing);
    size_t first = 0, last = count;
    if (!(std::isfinite(scaleX) && std::isfinite(centerX)))
        increasing = false; // no shortcuts through a view that is not a number
    // The pen the curve draws with, at the canvas's draw scale.
    const int penWidth = dc.GetPen().GetWidth();
    if (arrays && increasing && scaleX > 0) {
        const int margin = penWidth + 2;
        mpVisibleRange(xs, count, centerX, scaleX, -(w >> 1) - margin, w - (w >> 1) + margin, first,
                       last);
    }
    auto feed = [&](auto& sink) {
        if (arrays) {
            for (size_t i = first; i < last; ++i)
                sink.Add((static_cast<double>(xs[i]) - centerX) * scaleX,
                         (centerY - static_cast<double>(ys[i])) * scaleY);
        } else {
            curve.Rewind();
            double x = 0, y = 0;
            while (curve.NextPoint(x, y))
                sink.Add((x - centerX) * scaleX, (centerY - y) * scaleY);
        }
    };
    if (curve.continuous) {
        mpPolylineReducer lines(mpPolylineReducer::LimitFor(w, h));
        const double gap = curve.gapStep;
        if (arrays && increasing && scaleX > 0) {
            // Each stretch between two gaps is its own polyline.
            size_t begin = first;
            for (size_t i = first + 1; gap > 0 && i < last; ++i) {
                if (static_cast<double>(xs[i]) - static_cast<double>(xs[i - 1]) > gap) {
                    mpFeedColumns(lines, xs, ys, begin, i, centerX, scaleX, centerY, scaleY);
                    lines.Break();
                    begin = i;
                }
            }
            mpFeedColumns(lines, xs, ys, begin, last, centerX, scaleX, centerY, scaleY);
        } else if (gap > 0) {
            mpGapBreaker<mpPolylineReducer> breaker{lines, gap, centerX, scaleX};
            feed(breaker);
        } else {
            feed(lines);
        }
        lines.Draw(dc);
    } else {
        mpDotPainter dots(dc, w, h, penWidth);
        feed(dots);
    }
}

template <class Curve>
bool mpFindNearestSample(Curve& curve, double x, double& sampleX, double& sampleY,
                         double& sampleZ) {
    const size_t n = curve.PointCount();
    if (n < 1)
        return false;
    const float* xs = nullptr;
    const float* ys = nullptr;
    size_t count = 0;
    bool increasing = false;
    size_t index = 0;
    if (curve.SampleArrays(xs, ys, count, increasing) && count == n) {
        index = mpNearestSampleIndex(xs, n, increasing, x);
    } else {
        curve.Rewind();
        double px = 0, py = 0, best = 0;
        for (size_t i = 0; curve.NextPoint(px, py); ++i) {
            const double d = std::fabs(x - px);
            if (i == 0 || d < best) {
                best = d;
                index = i;
            }
        }
    }
    return curve.PointAt(index, sampleX, sampleY, sampleZ);
}

// The measurement cursor: cross-hair at the probe point and the nearest sample's height,
// marker set, the measurement sent to the canvas's parent.
template <class Curve> void mpCursorStep(Curve& curve, wxDC& dc, mpWindow& canvas, bool secondary) {
    curve.Rewind();
    const int w = canvas.GetScreenWidth();
    const int px = canvas.GetCursorPoint().x - w / 2;
    const double x = px / canvas.GetScaleX() + canvas.GetCenterX();
    double sampleX = 0, sampleY = 0, sampleZ = 0;
    if (!curve.NearestSample(x, sampleX, sampleY, sampleZ))
        return;
    const double centerY = secondary ? canvas.GetCenterY2() : canvas.GetCenterY();
    const double scaleY = secondary ? canvas.GetScaleY2() : canvas.GetScaleY();
    const int py = mpPixel((centerY - sampleY) * scaleY);
    // The cross-hair stays inside the plot area: not through the time labels or axis titles.
    const wxRect frame = canvas.GetPlotArea();
    dc.SetPen(canvas.ScaledPen(*wxGREY_PEN));
    dc.DrawLine(px, frame.GetTop(), px, frame.GetBottom());
    dc.DrawLine(frame.GetLeft(), py, frame.GetRight(), py);

    curve.markerX = sampleX;
    curve.markerY = sampleY;
    curve.markerPx = px;
    curve.markerPy = py;
    curve.markerShown = true;
    if (!secondary)
        curve.markerZ = sampleZ;
    wxWindow* parent = canvas.GetParent();
    if (!parent)
        return;
    // Both curves send the sample's time too: the read-outs show one instant.
    mpMeasurementEvent event(sampleX, sampleY,
                             secondary ? mpMeasurementEvent::Axis::Secondary
                                       : mpMeasurementEvent::Axis::Primary);
    event.SetEventObject(&canvas);
    parent->GetEventHandler()->ProcessEvent(event);
}
