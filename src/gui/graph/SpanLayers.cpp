/*
 * Draws two labelled vertical cursors and a text box over the plot. Both layers paint from state
 * kept in their fields, so a change to it appears at the next Plot. The box also remembers whether
 * it was showing, because it takes its position from the anchor only when it opens.
 */
#include "graph/SpanLayers.h"

#include "plot/mpWindow.h"
#include "plot/mpClip.h"

#include <wx/dc.h>

#include <algorithm>
#include <cmath>

wxIMPLEMENT_ABSTRACT_CLASS(mpSpanCursors, mpLayer);
wxIMPLEMENT_ABSTRACT_CLASS(mpSpanBox, mpInfoLayer);

// ---- cursors ----

mpSpanCursors::mpSpanCursors() {
    pen = wxPen(wxColour(40, 40, 40), 1, wxPENSTYLE_SHORT_DASH);
    font = wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
}

std::optional<int> mpSpanCursors::PixelOf(const mpWindow& canvas, double x) {
    // With a centre of 10 and a scale of 50, x = 12.5 lands on pixel 125. The negated test also
    // turns away NaN, which fails every comparison.
    const double px = (x - canvas.GetCenterX()) * canvas.GetScaleX();
    // Far outside the canvas a pixel would overflow an int; such a cursor is not drawn.
    if (!(std::fabs(px) < 1e6))
        return std::nullopt;
    return static_cast<int>(px); // truncated toward zero, as the curves place their samples
}

void mpSpanCursors::Plot(wxDC& dc, mpWindow& canvas) {
    // Called ahead of the visibility test, so it runs for hidden cursors too, and what it changes
    // here counts in this same paint.
    if (beforePlot)
        beforePlot(canvas);
    if (!visible)
        return;
    const wxRect frame = canvas.GetPlotArea();
    mpClipper clip(dc, frame);
    dc.SetPen(canvas.ScaledPen(pen));
    dc.SetFont(canvas.ScaledFont(dc, font));
    dc.SetTextForeground(pen.GetColour());
    // The letters stay readable where a curve runs under them.
    dc.SetTextBackground(*wxWHITE);
    dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    const struct {
        const std::optional<double>& at;
        const char* label;
    } cursors[] = {{a, "A"}, {b, "B"}};
    for (const auto& cursor : cursors) {
        if (!cursor.at)
            continue;
        const std::optional<int> px = PixelOf(canvas, *cursor.at);
        if (!px)
            continue;
        // DrawLine leaves out its end point, hence one pixel past the bottom row.
        dc.DrawLine(*px, frame.GetTop(), *px, frame.GetBottom() + 1);
        dc.DrawText(cursor.label, *px + canvas.Px(3), frame.GetTop() + canvas.Px(2));
    }
    // The mode stays set on the dc, and later text would otherwise get the white background too.
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}

// ---- box ----

mpSpanBox::mpSpanBox() : mpInfoLayer(wxRect(0, 0, 40, 40), *wxTRANSPARENT_BRUSH) {
    font = wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
}

void mpSpanBox::Plot(wxDC& dc, mpWindow& canvas) {
    if (!BeginPlot(dc, canvas))
        return;
    // Must be read before the next line overwrites it. Emptying the lines hides the box, and the
    // next text then opens it at the anchor again.
    const bool opening = !shown;
    shown = !lines.empty();
    if (!shown)
        return;
    int width = 0, height = 0;
    std::vector<int> heights;
    for (const wxString& line : lines) {
        wxCoord tw = 0, th = 0;
        dc.GetTextExtent(line.empty() ? wxString(" ") : line, &tw, &th);
        width = std::max(width, static_cast<int>(tw));
        heights.push_back(th);
        height += th;
    }
    const int pad = canvas.Px(5);
    rect.width = width + 2 * pad;
    rect.height = height + 2 * pad;
    const wxRect frame = canvas.GetPlotArea();
    if (opening) {
        // Beside the anchor, pulled in from the right edge far enough to be read whole.
        rect.x = std::max(std::min(anchor.x, frame.GetRight() + 1 - rect.width), frame.GetLeft());
        // The top edge is applied last, so it wins when the box is taller than the plot area.
        rect.y = std::max(std::min(anchor.y, frame.GetBottom() + 1 - rect.height), frame.GetTop());
        UpdateReference();
    }
    PlaceInside(canvas);
    mpClipper clip(dc, frame);
    dc.SetPen(canvas.ScaledPen(pen));
    dc.SetBrush(*wxLIGHT_GREY_BRUSH);
    dc.SetTextForeground(*wxBLACK);
    dc.DrawRectangle(rect);
    int top = rect.y + pad;
    for (size_t k = 0; k < lines.size(); ++k) {
        dc.DrawText(lines[k], rect.x + pad, top);
        top += heights[k];
    }
}
