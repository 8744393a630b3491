// The three axes: time at the bottom, the primary vertical axis at the left and the secondary
// one at the right.
#include "plot/CurveRaster.h"
#include "plot/mpLayers.h"
#include "plot/mpTicks.h"
#include "plot/mpWindow.h"
#include "i18n/NumberText.h"

#include <wx/dc.h>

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

// Text without a space comes back whole; text starting with one gives an empty word, which the
// callers skip.
wxString FirstWord(const wxString& text) {
    return text.BeforeFirst(' ');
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
        // Must precede the computation of y, which reads the margin. The new value stays on the
        // canvas after this paint.
        canvas.SetBottomMargin(35);
    }
    const int w = canvas.GetScreenWidth();
    const int h = canvas.GetScreenHeight();
    const double scale = canvas.GetScaleX();
    const double center = canvas.GetCenterX();
    dc.SetPen(pen);
    dc.SetFont(font);

    const int y = h / 2 - canvas.GetBottomMargin();
    const int right = canvas.HasSecondaryCurve() ? w / 2 - 50 : w / 2;
    dc.DrawLine(50 - w / 2, y, right, y);

    // Far left of any canvas, so the first tick in range gets its label.
    int lastRight = -65535;
    mpTickSpacing spacing = mpComputeTickSpacing(scale);
    // The labels count whole seconds: ticks closer than a second would all read alike.
    if (spacing.valid && spacing.step < 1) {
        // At 200 pixels per second the computed step is 0.2 s; it becomes 1 s, with ticks 200
        // pixels apart. The exponent follows to keep step = 5^exponent.
        spacing.step = 1;
        spacing.exponent = 0;
    }
    mpForEachTick(spacing, center, w / 2, right, scale, [&](double n) {
        const int p = mpPixel((n - center) * scale);
        // The first tick can lie left of the axis line, since iteration starts at or before the
        // canvas edge.
        if (!(50 - w / 2 < p) || (reserveRight && !(p < w / 2 - 50)))
            return;
        if (ticks)
            dc.DrawLine(p, y, p, y + 4);
        else
            DrawDotted(dc, pen, p, 30 - h / 2, p, y);
        const wxString label =
            absolute ? mpClockTimeLabel(canvas.GetTimeBase(), n) : mpElapsedTimeLabel(n);
        wxCoord tw = 0, th = 0;
        dc.GetTextExtent(label, &tw, &th);
        const int left = p - tw / 2;
        // With ticks 26 pixels apart and labels 50 wide, a label at 0 ends at 25; those at 26 and
        // 52 would start at 1 and 27, so the next one drawn is at 78, starting at 53.
        if (left > lastRight + 10) {
            dc.DrawText(label, left, y + 4);
            dc.DrawLine(p, y + 5, p, y);
            if (absolute)
                dc.DrawText(mpDateLabel(canvas.GetTimeBase(), n), left, y + 14);
            lastRight = left + tw;
        }
    });

    if (align != 0) {
        wxCoord tw = 0, th = 0;
        dc.GetTextExtent(name, &tw, &th);
        // Starts at the canvas centre, 12 pixels lower when a date row sits under the clock times.
        dc.DrawText(name, 0, y + th + (absolute ? 12 : 0));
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
    dc.SetPen(pen);
    dc.SetFont(font);

    const int x = 50 - w / 2;
    dc.DrawLine(x, -h / 2, x, bottom);

    const int gridRight = reserveRight ? w / 2 - 50 : w / 2;
    // Values rise, so ticks run from the bottom upwards and each top is smaller than the last;
    // this start value lets the first label through.
    int lastTop = 65536;
    const mpTickSpacing spacing = mpComputeTickSpacing(scale);
    // Steps of 5 or more give whole numbers; a step of 1 still prints one decimal, such as 7.0.
    const char* format = spacing.exponent >= 1 ? "%.f" : "%.1f";
    mpForEachTick(spacing, center, h / 2, h / 2, scale, [&](double n) {
        const int p = mpPixel((center - n) * scale);
        // Keeps the top 30 pixels free for the note and legend rows, and leaves out a tick on the
        // time axis line itself.
        if (!(30 - h / 2 < p && p < bottom))
            return;
        if (ticks)
            dc.DrawLine(x - 4, p, x, p);
        else
            DrawDotted(dc, pen, x, p, gridRight, p);
        const wxString label = ShownDecimals(wxString::Format(format, n));
        wxCoord tw = 0, th = 0;
        dc.GetTextExtent(label, &tw, &th);
        const int top = p - th / 2;
        // Ticks 26 pixels apart get a label on every second one, 52 pixels from the last.
        if (lastTop - top > 32) {
            dc.DrawText(label, x - tw - 4, top);
            lastTop = top;
        }
    });

    wxCoord tw = 0, th = 0;
    if (align != 0) {
        dc.GetTextExtent(name, &tw, &th);
        // Rotated by 90 degrees the text runs upwards, so starting half its length below the
        // centre centres it vertically.
        dc.DrawRotatedText(name, x - 48, tw / 2, 90);
    }
    if (!topNote.empty()) {
        dc.GetTextExtent(topNote, &tw, &th);
        dc.DrawText(topNote, 80 - w / 2, 10 - h / 2 - th / 2);
    }
    if (!legendWord.empty()) {
        dc.GetTextExtent(legendWord, &tw, &th);
        dc.DrawText(legendWord, 80 - w / 2, 22 - h / 2 - th / 2);
    }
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
    // Reset at every paint, so a pen assigned to this layer from elsewhere does not last.
    pen = *wxGREY_PEN;
    const int w = canvas.GetScreenWidth();
    const int h = canvas.GetScreenHeight();
    const double scale = canvas.GetScaleY2();
    const double center = canvas.GetCenterY2();
    dc.SetPen(pen);
    dc.SetFont(font);

    const int x = w / 2 - 50;
    dc.DrawLine(x, -h / 2, x, h / 2 - canvas.GetBottomMargin());

    int lastTop = 65536;
    const mpTickSpacing spacing = mpComputeTickSpacing(scale);
    mpForEachTick(spacing, center, h / 2, h / 2, scale, [&](double n) {
        const int p = mpPixel((center - n) * scale);
        if (!(p < h / 2 - 30))
            return;
        if (ticks)
            dc.DrawLine(x, p, x + 4, p);
        else
            DrawDotted(dc, pen, -w, p, w, p);
        const wxString label = ShownDecimals(wxString::Format("%.1f", n));
        wxCoord tw = 0, th = 0;
        dc.GetTextExtent(label, &tw, &th);
        const int top = p - th / 2;
        if (lastTop - top > 32) {
            dc.DrawText(label, x + 6, top);
            lastTop = top;
        }
    });

    wxCoord tw = 0, th = 0;
    if (align != 0) {
        dc.GetTextExtent(name, &tw, &th);
        // Turned the other way, the text runs downwards and therefore starts half its length above
        // the centre.
        dc.DrawRotatedText(name, w / 2 - 5, -tw / 2, -90);
    }
    const wxString word = FirstWord(name);
    if (!word.empty()) {
        dc.GetTextExtent(word, &tw, &th);
        // Centred 35 pixels below the top edge, under the primary axis's word at 22.
        dc.DrawText(word, 80 - w / 2, 35 - h / 2 - th / 2);
    }
}
