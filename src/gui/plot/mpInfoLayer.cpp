// Floating boxes: the measurement legend and the note box.
#include "plot/PlotEvents.h"
#include "plot/mpLayers.h"
#include "plot/mpTicks.h"
#include "plot/mpWindow.h"
#include "i18n/Translate.h"
#include "i18n/NumberText.h"

#include <wx/dc.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <vector>

// Places, drags and draws the floating boxes, in pixels from the canvas centre. A paint runs
// BeginPlot first, which applies the current drag step and any canvas resize and selects the font;
// the legend and the note then measure their text, size the box from it and draw. The flag shown
// tells the other boxes whether this one takes up room. The legend also goes through PlaceInside,
// while the note stays where it was put and reports itself to the canvas's parent.
wxIMPLEMENT_ABSTRACT_CLASS(mpInfoLayer, mpLayer);
wxIMPLEMENT_ABSTRACT_CLASS(mpInfoLegend, mpInfoLayer);
wxIMPLEMENT_ABSTRACT_CLASS(mpInfoTextBox, mpInfoLayer);

mpInfoLayer::mpInfoLayer() : mpInfoLayer(wxRect(0, 0, 40, 40), *wxTRANSPARENT_BRUSH) {}

mpInfoLayer::mpInfoLayer(const wxRect& rect_, const wxBrush& brush_)
    : rect(rect_), reference(rect_.GetPosition()) {
    brush = brush_;
    kind = mpKIND_INFO;
}

void mpInfoLayer::UpdateInfo(mpWindow&) {}

bool mpInfoLayer::Contains(const wxPoint& point) const {
    // Both far edges count, so a box 40 wide at 0 holds x from 0 to 40, one pixel more than
    // wxRect::Contains takes.
    return point.x >= rect.x && point.x <= rect.x + rect.width && point.y >= rect.y &&
           point.y <= rect.y + rect.height;
}

void mpInfoLayer::Move(int dx, int dy) {
    // Counted from the reference, so repeated calls do not add up: with the reference at x = 10,
    // Move(5, 0) and then Move(8, 0) end at 18.
    rect.x = reference.x + dx;
    rect.y = reference.y + dy;
}

void mpInfoLayer::UpdateReference() {
    reference = rect.GetPosition();
}

bool mpInfoLayer::BeginPlot(wxDC& dc, mpWindow& canvas) {
    if (!visible) {
        shown = false;
        return false;
    }
    const int w = canvas.GetScreenWidth();
    const int h = canvas.GetScreenHeight();
    // Dragging: the box follows the pointer by the movement of this drag step, once.
    const wxPoint probe = canvas.GetProbePoint() - wxPoint(w >> 1, h >> 1);
    if (Contains(probe)) {
        const wxPoint delta = canvas.GetDragDelta();
        // The delta is the previous position minus the current one, hence the minus: a pointer
        // going from 10 to 14 gives -4 and moves the box 4 to the right.
        rect.x -= delta.x;
        rect.y -= delta.y;
    }
    // Keep the same relative place when the canvas changes size.
    if (w != lastCanvasWidth || h != lastCanvasHeight) {
        // A last size of 1 stands for no earlier paint, so the given position is kept. Later, a
        // box at x = 200 goes to 250 when the canvas widens from 800 to 1000.
        if (lastCanvasWidth != 1)
            rect.x = w * rect.x / lastCanvasWidth;
        if (lastCanvasHeight != 1)
            rect.y = h * rect.y / lastCanvasHeight;
        UpdateReference();
        lastCanvasWidth = w;
        lastCanvasHeight = h;
    }
    dc.SetBrush(brush);
    dc.SetFont(canvas.ScaledFont(dc, font));
    return true;
}

void mpInfoLayer::PlaceInside(mpWindow& canvas) {
    const wxRect frame = canvas.GetPlotArea();
    auto clamp = [&] {
        // GetRight is the last pixel inside, hence the + 1. The max is applied last, so a box
        // larger than the frame sticks to its left and top edges.
        rect.x = std::max(std::min(rect.x, frame.GetRight() + 1 - rect.width), frame.GetLeft());
        rect.y = std::max(std::min(rect.y, frame.GetBottom() + 1 - rect.height), frame.GetTop());
    };
    const wxPoint before = rect.GetPosition();
    const int gap = canvas.Px(4);
    clamp();
    for (const auto& entry : canvas.GetLayers()) {
        const auto* other = dynamic_cast<const mpInfoLayer*>(entry.second);
        if (!other || other == this || !other->visible || !other->shown ||
            !rect.Intersects(other->rect))
            continue;
        // With the other box's bottom at 99, a gap of 4 and a height of 50, this box would start
        // at 103 and end at 152, so it goes below if the frame reaches 152.
        if (other->rect.GetBottom() + gap + rect.height <= frame.GetBottom() + 1)
            rect.y = other->rect.GetBottom() + gap;
        else
            rect.y = other->rect.GetTop() - gap - rect.height;
        clamp();
    }
    if (rect.GetPosition() != before)
        UpdateReference();
}

void mpInfoLayer::Plot(wxDC& dc, mpWindow& canvas) {
    if (!BeginPlot(dc, canvas))
        return;
    dc.SetPen(canvas.ScaledPen(pen));
    dc.DrawRectangle(rect);
    shown = true;
}

// ---- legend ----

mpInfoLegend::mpInfoLegend() = default;

mpInfoLegend::mpInfoLegend(const wxRect& rect_, const wxBrush& brush_)
    : mpInfoLayer(rect_, brush_) {}

wxString mpInfoLegend::FormatValue(double value) {
    // The blanks set the number off from name and unit. The unrounded value picks the format, so
    // 29.996 is formatted as 30.00 and 30.4 as 30.
    return ShownDecimals(wxString::Format(value < 30 ? " %.2f " : " %.0f ", value));
}

void mpInfoLegend::Plot(wxDC& dc, mpWindow& canvas) {
    if (!BeginPlot(dc, canvas))
        return;
    struct Line {
        wxString text;
        wxPen pen;
        int height;
    };
    std::vector<Line> lines;
    // Each line: its curve's colour key, then the text; padding all round.
    const int pad = canvas.Px(5), keyEnd = canvas.Px(15), textLeft = canvas.Px(20);
    int width = textLeft;
    int height = pad;
    auto measure = [&](const wxString& text, const wxPen& linePen) {
        wxCoord tw = 0, th = 0;
        dc.GetTextExtent(text, &tw, &th);
        // At a pad of 5, a text 60 wide gives 85: 20 before it and 5 after. A later row widens the
        // box only when its text reaches that width.
        if (tw + textLeft >= width)
            width = tw + textLeft + pad;
        height += th;
        lines.push_back({text, canvas.ScaledPen(linePen), th});
    };
    bool timed = false;
    for (const auto& entry : canvas.GetLayers()) {
        const mpLayer* layer = entry.second;
        if ((layer->kind != mpKIND_CURVE && layer->kind != mpKIND_CURVE_SECONDARY) ||
            !layer->visible || !layer->markerShown)
            continue;
        // The values are read at one instant: the first line names it, as the time axis does.
        if (!timed) {
            timed = true;
            const wxString time = canvas.GetAbsoluteTime()
                                      ? mpClockTimeLabel(canvas.GetTimeBase(), layer->markerX)
                                      : mpElapsedTimeLabel(layer->markerX);
            measure(wxString::Format(_("Time %s"), time), *wxTRANSPARENT_PEN);
        }
        measure(layer->yName + FormatValue(layer->markerY) + layer->yUnit, layer->pen);
        // Zero and negative values, such as the -1 PointAt gives without an associated value, get
        // no row.
        if (layer->markerZ > 0)
            measure(layer->zName + FormatValue(layer->markerZ) + layer->zUnit, layer->pen);
    }
    dc.SetPen(canvas.ScaledPen(pen));
    dc.SetBrush(*wxLIGHT_GREY_BRUSH);
    rect.width = width;
    rect.height = height + pad;
    // Set before the return, so that an empty legend no longer pushes other boxes aside.
    shown = !lines.empty();
    if (!shown)
        return;
    // Inside the plot area whole, off the axes and the other boxes; once open it stays where
    // the user puts it within that area.
    PlaceInside(canvas);
    dc.DrawRectangle(rect);
    int top = rect.y + pad;
    for (const Line& line : lines) {
        dc.SetPen(line.pen);
        const int y = top + line.height / 2;
        dc.DrawLine(rect.x + pad, y, rect.x + keyEnd, y);
        dc.DrawText(line.text, rect.x + textLeft, top);
        top += line.height;
    }
}

// ---- text box ----

mpInfoTextBox::mpInfoTextBox() : mpInfoTextBox(wxRect(0, 0, 40, 40), *wxTRANSPARENT_BRUSH) {}

mpInfoTextBox::mpInfoTextBox(const wxRect& rect_, const wxBrush& brush_)
    : mpInfoLayer(rect_, brush_) {
    // The position in rect_ is replaced; only its size is used.
    rect.x = -50;
    rect.y = -50;
    UpdateReference();
}

void mpInfoTextBox::SetPosition(const mpWindow& canvas, int x, int y) {
    const int halfWidth = canvas.GetScreenWidth() / 2;
    const int halfHeight = canvas.GetScreenHeight() / 2;
    rect.x = std::clamp(x, -halfWidth, halfWidth);
    rect.y = std::clamp(y, -halfHeight, halfHeight);
    UpdateReference();
}

void mpInfoTextBox::Plot(wxDC& dc, mpWindow& canvas) {
    if (!BeginPlot(dc, canvas))
        return;
    std::vector<wxString> lines;
    std::vector<int> heights;
    const int pad = canvas.Px(5);
    int width = pad;
    int height = pad;
    if (!text.empty()) {
        // Empty tokens are kept, so a blank line between two others stays: three lines, not two.
        wxStringTokenizer split(text, "\n", wxTOKEN_RET_EMPTY_ALL);
        while (split.HasMoreTokens())
            lines.push_back(split.GetNextToken());
        int widest = 0, total = 0;
        for (const wxString& line : lines) {
            wxCoord tw = 0, th = 0;
            // A blank line still takes the height of a line.
            dc.GetTextExtent(line.empty() ? wxString(" ") : line, &tw, &th);
            if (line.empty())
                tw = 0;
            widest = std::max(widest, static_cast<int>(tw));
            heights.push_back(th);
            total += th;
        }
        if (lines.size() == 1) {
            width = widest + pad;
            height = total + pad;
        } else {
            // A note of several blank lines still gets a text width of pad; at 5 the box is 15
            // wide.
            width = pad + std::max(widest, pad);
            height = pad + total;
        }
    }
    dc.SetPen(canvas.ScaledPen(pen));
    dc.SetBrush(*wxLIGHT_GREY_BRUSH);
    rect.width = width + pad;
    shown = height != pad;
    if (!shown)
        return;
    rect.height = height + pad;
    dc.DrawRectangle(rect);
    int top = rect.y + pad;
    for (size_t k = 0; k < lines.size(); ++k) {
        dc.DrawText(lines[k], rect.x + pad, top);
        top += heights[k];
    }
    // ProcessEvent returns after the handlers have run, still inside this paint; the box has its
    // final place and size by then.
    if (wxWindow* parent = canvas.GetParent()) {
        wxCommandEvent moved(mpEVT_NOTE_MOVED, wxID_ANY);
        moved.SetEventObject(&canvas);
        moved.SetClientData(this);
        parent->GetEventHandler()->ProcessEvent(moved);
    }
}
