#include "plot/mpBands.h"

#include "plot/mpWindow.h"

#include <wx/dc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

wxIMPLEMENT_CLASS(mpBands, mpLayer);

mpBands::mpBands() {
    kind = 0; // neither axis, curve nor box: the legend and the bounds pass it by
}

int mpBands::PixelX(const mpWindow& canvas, double x) {
    const double px = (x - canvas.GetCenterX()) * canvas.GetScaleX();
    // Far off-screen abscissas stay far off-screen without overflowing an int.
    return static_cast<int>(std::clamp(px, -1e6, 1e6));
}

int mpBands::FollowDrag(const mpWindow& canvas, const wxRect& area) {
    const wxPoint delta = canvas.GetDragDelta();
    if (delta == wxPoint(0, 0) || !(canvas.GetScaleX() > 0))
        return -1;
    // A drag that started on an information box moves the box (the cursor point stays put).
    if (canvas.GetCursorPoint() != canvas.GetProbePoint())
        return -1;
    const wxPoint centre(canvas.GetScreenWidth() >> 1, canvas.GetScreenHeight() >> 1);
    const wxPoint now = canvas.GetProbePoint() - centre;
    if (m_press != canvas.GetPressCount()) {
        // The first step of a drag: it takes the edge nearest to where it started, if any is
        // near enough, and keeps it to the end.
        m_press = canvas.GetPressCount();
        m_heldBand = -1;
        const wxPoint before = now + delta;
        if (before.y < area.GetTop() || before.y > area.GetBottom())
            return -1;
        int nearest = canvas.Px(grabDistance) + 1;
        for (size_t i = 0; i < bands.size(); ++i) {
            if (!bands[i].shown)
                continue;
            for (bool end : {false, true}) {
                const int distance =
                    std::abs(before.x - PixelX(canvas, end ? bands[i].end : bands[i].start));
                if (distance < nearest) {
                    nearest = distance;
                    m_heldBand = static_cast<int>(i);
                    m_heldEnd = end;
                }
            }
        }
    }
    if (m_heldBand < 0 || static_cast<size_t>(m_heldBand) >= bands.size())
        return -1;
    Band& band = bands[m_heldBand];
    (m_heldEnd ? band.end : band.start) = now.x / canvas.GetScaleX() + canvas.GetCenterX();
    return m_heldBand;
}

void mpBands::Plot(wxDC& dc, mpWindow& canvas) {
    if (!visible)
        return;
    const wxRect area = canvas.GetPlotArea();
    const int moved = FollowDrag(canvas, area);

    dc.SetClippingRegion(area);
    for (const Band& band : bands) {
        if (!band.shown)
            continue;
        int x0 = PixelX(canvas, band.start);
        int x1 = PixelX(canvas, band.end);
        if (x1 < x0)
            std::swap(x0, x1);
        const wxColour& c = band.colour;
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxColour(c.Red(), c.Green(), c.Blue(), 60)));
        dc.DrawRectangle(x0, area.GetTop(), std::max(x1 - x0, 1), area.GetHeight());
        dc.SetPen(canvas.ScaledPen(wxPen(c, 2)));
        dc.DrawLine(x0, area.GetTop(), x0, area.GetBottom());
        dc.DrawLine(x1, area.GetTop(), x1, area.GetBottom());
        if (!band.label.empty()) {
            dc.SetFont(canvas.ScaledFont(dc, font));
            dc.SetTextForeground(c);
            wxCoord tw = 0, th = 0;
            dc.GetTextExtent(band.label, &tw, &th);
            // At the foot of the band: the legend and the titles take the top.
            dc.DrawText(band.label, (x0 + x1 - tw) / 2, area.GetBottom() - th - canvas.Px(2));
        }
    }
    dc.DestroyClippingRegion();
    dc.SetTextForeground(*wxBLACK);

    if (moved >= 0 && onEdgeMoved)
        onEdgeMoved(static_cast<size_t>(moved));
}

int FindLayerKey(const mpWindow& canvas, const mpLayer* layer) {
    for (const auto& entry : canvas.GetLayers())
        if (entry.second == layer)
            return entry.first;
    return -1;
}
