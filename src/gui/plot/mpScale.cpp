// The three axes: time at the bottom, the primary vertical axis at the left and the secondary
// one at the right.
#include "plot/CurveRaster.h"
#include "plot/mpLayers.h"
#include "plot/mpScaling.h"
#include "plot/mpTicks.h"
#include "plot/mpWindow.h"
#include "i18n/NumberText.h"

#include <wx/dc.h>

#include <algorithm>
#include <limits>

// Draws the three plot axes in pixels measured from the canvas centre, reading the view's scale
// and centre from the canvas at every paint. Each Plot draws its axis line, then has mpForEachTick
// call back per tick; the callback turns the value into a pixel, drops it outside that axis's
// limits, and labels it only if the previous label leaves room. The time axis can change the
// canvas's bottom margin while painting, and the vertical axes read that margin, so the layer
// order decides whether they see the change in the same paint.
wxIMPLEMENT_ABSTRACT_CLASS(mpScaleX, mpLayer);
wxIMPLEMENT_ABSTRACT_CLASS(mpScaleY, mpLayer);
wxIMPLEMENT_ABSTRACT_CLASS(mpScaleYArdo, mpLayer);

namespace {
// Grid lines are the layer's pen, dotted.
void DrawDotted(wxDC& dc, const wxPen& pen, int x1, int y1, int x2, int y2) {
    // Works on a copy and puts the solid pen back at the end, because the time axis draws its
    // short label mark right after a grid line.
    wxPen dotted(pen);
    dotted.SetStyle(wxPENSTYLE_DOT);
    dc.SetPen(dotted);
    dc.DrawLine(x1, y1, x2, y2);
    dc.SetPen(pen);
}

wxString FirstWord(const wxString& text) {
    return text.BeforeFirst(' ');
}

// The ticks of a vertical axis at `scale` and `center` that lie inside (top, bottom): calls
// mark(p, label, tw, th) for each, with the label's text and extent where it is drawn (at least
// `spacing` pixels below the one above it, and whole below the canvas's top edge), an empty
// label elsewhere.
template <class F>
void ForEachVerticalTick(wxDC& dc, const mpWindow& canvas, double scale, double center,
                         const char* format, int top, int bottom, F mark) {
    const int h = canvas.GetScreenHeight();
    const int spacing = canvas.Px(32);
    int lastTop = 65536;
    mpForEachTick(mpComputeTickSpacing(scale), center, h / 2, h / 2, scale, [&](double n) {
        const int p = mpPixel((center - n) * scale);
        if (!(top < p && p < bottom))
            return;
        const wxString label = ShownDecimals(wxString::Format(format, n));
        wxCoord tw = 0, th = 0;
        dc.GetTextExtent(label, &tw, &th);
        const int labelTop = p - th / 2;
        // A label that would be cut at the canvas's top edge is left out (the right-hand axis
        // has ticks up to it).
        if (lastTop - labelTop > spacing && labelTop >= -h / 2) {
            lastTop = labelTop;
            mark(p, label, tw, th);
        } else {
            mark(p, wxString(), 0, 0);
        }
    });
}

// The side margin of a vertical axis whose widest label is `widest` pixels, `lineGap` from
// the line, with the title turned along the canvas's edge `titleGap` from it: room for both
// side by side. At 96 DPI the margin stays as it has always been while the labels fit in it
// up to `edgeGap` from the edge, over the side of the title.
int AxisMargin(wxDC& dc, const mpWindow& canvas, int current, int widest, int lineGap, int edgeGap,
               const wxString& title, int titleGap) {
    if (canvas.GetDrawScale() == 1.0 && widest + lineGap + edgeGap <= current)
        return current;
    int room = widest + lineGap + edgeGap;
    if (!title.empty()) {
        wxCoord tw = 0, th = 0;
        dc.GetTextExtent(title, &tw, &th);
        room = widest + lineGap + canvas.Px(2) + th + titleGap;
    }
    return std::max(current, room);
}

const char* PrimaryFormat(double scale) {
    return mpComputeTickSpacing(scale).exponent >= 1 ? "%.f" : "%.1f";
}
} // namespace

mpScaleX::mpScaleX(const wxString& name_, int align_, bool ticks_, bool reserveRight_)
    : align(align_), ticks(ticks_), reserveRight(reserveRight_) {
    name = name_;
    kind = mpKIND_AXIS;
    // Stock fonts and pens exist only once wxWidgets is initialised, so an axis must not be
    // constructed before that.
    font = *wxNORMAL_FONT;
    pen = *wxGREY_PEN;
}

void mpScaleX::Plot(wxDC& dc, mpWindow& canvas) {
    if (!visible)
        return;
    bool absolute = canvas.GetAbsoluteTime();
    if (!canvas.GetTimeBase().IsValid()) {
        absolute = false;
        canvas.SetBottomMargin(35);
    }
    const int w = canvas.GetScreenWidth();
    const int h = canvas.GetScreenHeight();
    const double scale = canvas.GetScaleX();
    const double center = canvas.GetCenterX();
    const wxPen drawn = canvas.ScaledPen(pen);
    dc.SetPen(drawn);
    dc.SetFont(canvas.ScaledFont(dc, font));

    const int y = h / 2 - canvas.GetBottomMargin();
    const int axisLeft = canvas.GetMarginLeft() - w / 2;
    const int reserved = w / 2 - canvas.GetMarginRight();
    const int right = canvas.HasSecondaryCurve() ? reserved : w / 2;
    dc.DrawLine(axisLeft, y, right, y);

    int lastRight = -65535;
    mpTickSpacing spacing = mpComputeTickSpacing(scale);
    // The labels count whole seconds: ticks closer than a second would all read alike.
    if (spacing.valid && spacing.step < 1) {
        spacing.step = 1;
        spacing.exponent = 0;
    }
    mpForEachTick(spacing, center, w / 2, right, scale, [&](double n) {
        const int p = mpPixel((n - center) * scale);
        if (!(axisLeft < p) || (reserveRight && !(p < reserved)))
            return;
        if (ticks)
            dc.DrawLine(p, y, p, y + canvas.Px(4));
        else
            DrawDotted(dc, drawn, p, canvas.GetMarginTop() - h / 2, p, y);
        const wxString label =
            absolute ? mpClockTimeLabel(canvas.GetTimeBase(), n) : mpElapsedTimeLabel(n);
        wxCoord tw = 0, th = 0;
        dc.GetTextExtent(label, &tw, &th);
        const int left = p - tw / 2;
        if (left > lastRight + canvas.Px(10)) {
            dc.DrawText(label, left, y + canvas.Px(4));
            dc.DrawLine(p, y + canvas.Px(5), p, y);
            if (absolute)
                dc.DrawText(mpDateLabel(canvas.GetTimeBase(), n), left, y + canvas.Px(14));
            lastRight = left + tw;
        }
    });

    if (align != 0) {
        wxCoord tw = 0, th = 0;
        dc.GetTextExtent(name, &tw, &th);
        dc.DrawText(name, 0, y + th + (absolute ? canvas.Px(12) : 0));
    }
}

mpScaleY::mpScaleY(const wxString& name_, int align_, bool ticks_, bool reserveRight_)
    : align(align_), ticks(ticks_), reserveRight(reserveRight_) {
    name = name_;
    kind = mpKIND_AXIS;
    font = *wxSMALL_FONT;
    pen = *wxGREY_PEN;
    // Plot reads this stored word, not the name.
    legendWord = FirstWord(name_);
}

void mpScaleY::Plot(wxDC& dc, mpWindow& canvas) {
    if (!visible)
        return;
    const int w = canvas.GetScreenWidth();
    const int h = canvas.GetScreenHeight();
    const double scale = canvas.GetScaleY();
    const double center = canvas.GetCenterY();
    const int bottom = h / 2 - canvas.GetBottomMargin();
    const wxPen drawn = canvas.ScaledPen(pen);
    dc.SetPen(drawn);
    dc.SetFont(canvas.ScaledFont(dc, font));

    const int x = canvas.GetMarginLeft() - w / 2;
    dc.DrawLine(x, -h / 2, x, bottom);

    const int gridRight = reserveRight ? w / 2 - canvas.GetMarginRight() : w / 2;
    const int tick = canvas.Px(4);
    ForEachVerticalTick(dc, canvas, scale, center, PrimaryFormat(scale),
                        canvas.GetMarginTop() - h / 2, bottom,
                        [&](int p, const wxString& label, int tw, int th) {
                            if (ticks)
                                dc.DrawLine(x - tick, p, x, p);
                            else
                                DrawDotted(dc, drawn, x, p, gridRight, p);
                            if (!label.empty())
                                dc.DrawText(label, x - tw - tick, p - th / 2);
                        });

    wxCoord tw = 0, th = 0;
    if (align != 0) {
        // Along the canvas's edge, reading upwards; the margin keeps the labels off it.
        dc.GetTextExtent(name, &tw, &th);
        mpDrawRotatedText(dc, name, canvas.Px(2) - w / 2, tw / 2, 90);
    }
    // Beside the legend samples, which start at the axis line.
    if (!topNote.empty()) {
        dc.GetTextExtent(topNote, &tw, &th);
        dc.DrawText(topNote, x + canvas.Px(30), canvas.Px(10) - h / 2 - th / 2);
    }
    if (!legendWord.empty()) {
        dc.GetTextExtent(legendWord, &tw, &th);
        dc.DrawText(legendWord, x + canvas.Px(30), canvas.Px(22) - h / 2 - th / 2);
    }
}

void mpScaleY::WidenMargins(wxDC& dc, const mpWindow& canvas, int& left, int&) const {
    if (!visible)
        return;
    dc.SetFont(canvas.ScaledFont(dc, font));
    const int h = canvas.GetScreenHeight();
    int widest = 0;
    ForEachVerticalTick(dc, canvas, canvas.GetScaleY(), canvas.GetCenterY(),
                        PrimaryFormat(canvas.GetScaleY()), canvas.GetMarginTop() - h / 2,
                        h / 2 - canvas.GetBottomMargin(),
                        [&](int, const wxString&, int tw, int) { widest = std::max(widest, tw); });
    left = AxisMargin(dc, canvas, left, widest, canvas.Px(4), canvas.Px(2),
                      align != 0 ? name : wxString(), canvas.Px(2));
}

mpScaleYArdo::mpScaleYArdo(const wxString& name_, int align_, bool ticks_)
    : align(align_), ticks(ticks_) {
    name = name_;
    kind = mpKIND_AXIS;
    font = *wxSMALL_FONT;
    pen = *wxGREY_PEN;
}

void mpScaleYArdo::Plot(wxDC& dc, mpWindow& canvas) {
    if (!visible)
        return;
    pen = *wxGREY_PEN;
    const int w = canvas.GetScreenWidth();
    const int h = canvas.GetScreenHeight();
    const double scale = canvas.GetScaleY2();
    const double center = canvas.GetCenterY2();
    const wxPen drawn = canvas.ScaledPen(pen);
    dc.SetPen(drawn);
    dc.SetFont(canvas.ScaledFont(dc, font));

    const int x = w / 2 - canvas.GetMarginRight();
    dc.DrawLine(x, -h / 2, x, h / 2 - canvas.GetBottomMargin());

    const int tick = canvas.Px(4);
    ForEachVerticalTick(dc, canvas, scale, center, "%.1f", std::numeric_limits<int>::min(),
                        h / 2 - canvas.Px(30), [&](int p, const wxString& label, int, int th) {
                            if (ticks)
                                dc.DrawLine(x, p, x + tick, p);
                            else
                                DrawDotted(dc, drawn, -w, p, w, p);
                            if (!label.empty())
                                dc.DrawText(label, x + canvas.Px(6), p - th / 2);
                        });

    wxCoord tw = 0, th = 0;
    if (align != 0) {
        dc.GetTextExtent(name, &tw, &th);
        mpDrawRotatedText(dc, name, w / 2 - canvas.Px(5), -tw / 2, -90);
    }
    const wxString word = FirstWord(name);
    if (!word.empty()) {
        dc.GetTextExtent(word, &tw, &th);
        dc.DrawText(word, canvas.GetMarginLeft() - w / 2 + canvas.Px(30),
                    canvas.Px(35) - h / 2 - th / 2);
    }
}

void mpScaleYArdo::WidenMargins(wxDC& dc, const mpWindow& canvas, int&, int& right) const {
    if (!visible)
        return;
    dc.SetFont(canvas.ScaledFont(dc, font));
    int widest = 0;
    ForEachVerticalTick(dc, canvas, canvas.GetScaleY2(), canvas.GetCenterY2(), "%.1f",
                        std::numeric_limits<int>::min(),
                        canvas.GetScreenHeight() / 2 - canvas.Px(30),
                        [&](int, const wxString&, int tw, int) { widest = std::max(widest, tw); });
    right = AxisMargin(dc, canvas, right, widest, canvas.Px(6), canvas.Px(2),
                       align != 0 ? name : wxString(), canvas.Px(5));
}
