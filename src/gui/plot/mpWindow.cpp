// The canvas: its layer table, the view (bounds, scales, centres) and painting.
#include "plot/mpWindow.h"

#include "plot/mpLayers.h"
#include "plot/mpScaling.h"
#include "i18n/Translate.h"

#include <wx/dcclient.h>
#include <wx/intl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {
// Scroll geometry in pixels; a deep zoom must not overflow the framework's int positions.
int ScrollPixels(double value) {
    if (!(value > 0))
        return 0;
    return static_cast<int>(std::min(value, double(1 << 30)));
}

} // namespace

mpWindow::mpWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                   long style)
    : wxScrolledWindow(parent, id, pos, size,
                       style | wxHSCROLL | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE, "mathplot") {
    BuildContextMenu();
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(*wxWHITE);
    SetMinSize(wxSize(64, 64));
    RefreshView();
}

mpWindow::~mpWindow() {
    if (m_bufferDC.IsOk())
        m_bufferDC.SelectObject(wxNullBitmap);
}

void mpWindow::BuildContextMenu() {
    m_popupMenu.Append(mpID_CENTER, _("Stred"), _("Vycentrovat graf vuCi této pozici"));
    m_popupMenu.Append(mpID_FIT, _("Umístit"), _("Nastavit graf, aby byly videt všechny veliCiny"));
    m_popupMenu.Append(mpID_ZOOM_IN, _("Priblížit"), _("Zvetšit zobrazení"));
    m_popupMenu.Append(mpID_ZOOM_OUT, _("Oddálit"), _("Oddálit zobrazení"));
}

// ---- layers ----

bool mpWindow::AppendLayer(mpLayer* layer) {
    if (!layer)
        return false;
    // The next key follows the highest one, so a layer appended after a partial removal
    // never takes the place of one still on the canvas. With keys 0..n-1 this is n.
    const int key = m_layers.empty() ? 0 : m_layers.rbegin()->first + 1;
    m_layers[key] = layer;
    RefreshView();
    return true;
}

void mpWindow::RemoveLayer(int key) {
    m_layers.erase(key);
    RefreshView();
}

mpLayer* mpWindow::LayerAt(int index) const {
    if (index < 0)
        return nullptr;
    auto it = m_layers.find(index);
    return it == m_layers.end() ? nullptr : it->second;
}

bool mpWindow::HasSecondaryCurve() const {
    for (const auto& entry : m_layers)
        if (entry.second->kind == mpKIND_CURVE_SECONDARY)
            return true;
    return false;
}

// ---- view ----

bool mpWindow::UpdateBounds() {
    bool found = false;
    const mpFXY* comparisons[2] = {nullptr, nullptr}; // primary, secondary axis
    for (const auto& entry : m_layers) {
        const mpLayer* layer = entry.second;
        if (!layer->HasBounds())
            continue;
        if (const auto* curve = dynamic_cast<const mpFXY*>(layer); curve && curve->comparison) {
            comparisons[curve->OnSecondaryAxis() ? 1 : 0] = curve;
            continue;
        }
        if (!found) {
            m_boundsMinX = layer->MinX();
            m_boundsMaxX = layer->MaxX();
            m_boundsMinY = layer->MinY();
            m_boundsMaxY = layer->MaxY();
            found = true;
        } else {
            // Every further curve belongs to the secondary axis; the last one wins.
            m_boundsMinY2 = layer->MinY();
            m_boundsMaxY2 = layer->MaxY();
        }
    }
    // A curve drawn for comparison widens the ranges of its axis: both curves stay in view.
    if (found && comparisons[0] && comparisons[0]->PointCount() > 0) {
        const mpFXY& c = *comparisons[0];
        m_boundsMinX = std::min(m_boundsMinX, c.MinX());
        m_boundsMaxX = std::max(m_boundsMaxX, c.MaxX());
        m_boundsMinY = std::min(m_boundsMinY, c.MinY());
        m_boundsMaxY = std::max(m_boundsMaxY, c.MaxY());
    }
    if (found && comparisons[1] && comparisons[1]->PointCount() > 0) {
        m_boundsMinY2 = std::min(m_boundsMinY2, comparisons[1]->MinY());
        m_boundsMaxY2 = std::max(m_boundsMaxY2, comparisons[1]->MaxY());
    }
    return found;
}

void mpWindow::RefreshView() {
    if (UpdateBounds()) {
        int cw = 0, ch = 0;
        GetClientSize(&cw, &ch);
        const double virtualWidth = (m_boundsMaxX - m_boundsMinX) * m_scaleX;
        const double virtualHeight = (m_boundsMaxY - m_boundsMinY) * m_scaleY;
        const double startX = (m_centerX - m_boundsMinX) * m_scaleX - cw / 2;
        const double startY = (m_boundsMaxY - m_centerY) * m_scaleY - ch / 2;
        SetScrollbars(1, 1, ScrollPixels(virtualWidth), ScrollPixels(virtualHeight),
                      ScrollPixels(startX), ScrollPixels(startY), true);
    }
    Refresh(false);
}

void mpWindow::FitToData() {
    if (!UpdateBounds())
        return;
    int cw = 0, ch = 0;
    GetClientSize(&cw, &ch);
    // A window too small for the margins keeps its scales: a zero or negative scale would
    // mirror the graph or divide by zero.
    const double usableHeight = ch - 2 * GetBottomMargin();
    const double dy = m_boundsMaxY - m_boundsMinY;
    if (dy != 0 && std::isfinite(dy) && usableHeight > 0) {
        m_scaleY = usableHeight / dy;
        m_centerY = m_boundsMinY + dy / 2;
        const double dy2 = m_boundsMaxY2 - m_boundsMinY2;
        if (dy2 != 0 && std::isfinite(dy2)) {
            m_scaleY2 = usableHeight / dy2;
            m_centerY2 = m_boundsMinY2 + dy2 / 2;
        }
    }
    // The side margins follow the vertical axes' labels, which follow the vertical fit.
    MeasureMargins(cw, ch);
    const double usableWidth = cw - m_marginLeft - m_marginRight;
    const double dx = m_boundsMaxX - m_boundsMinX;
    if (dx != 0 && std::isfinite(dx) && usableWidth > 0) {
        m_scaleX = usableWidth / dx;
        // Margins of unequal width move the data off the centre.
        m_centerX = m_boundsMinX + dx / 2 + (m_marginRight - m_marginLeft) / 2.0 / m_scaleX;
    }
    m_fitted = true;
    RefreshView();
    // The fitted view needs no scroll bars: when hiding them widened the client area, fit
    // again, to the whole area.
    int nw = 0, nh = 0;
    GetClientSize(&nw, &nh);
    if ((nw != cw || nh != ch) && !m_refitting) {
        m_refitting = true;
        FitToData();
        m_refitting = false;
    }
}

void mpWindow::ZoomIn() {
    m_fitted = false;
    m_scaleX *= 1.1;
    m_scaleY *= 1.1;
    RefreshView();
}

void mpWindow::ZoomOut() {
    m_fitted = false;
    m_scaleX /= 1.1;
    m_scaleY /= 1.1;
    const wxSize before = GetClientSize();
    KeepInsideFit();
    RefreshView();
    // The scroll bars went away: the edges are those of the wider area.
    if (GetClientSize() != before) {
        KeepInsideFit();
        RefreshView();
    }
}

void mpWindow::KeepInsideFit() {
    if (!UpdateBounds())
        return;
    int cw = 0, ch = 0;
    GetClientSize(&cw, &ch);
    // The same margins as FitToData: the side margins beside the data, the bottom margin above
    // and below. On each axis the view's edge may come no farther out than the fitted view's
    // edge.
    auto keep = [](double& scale, double& centre, double low, double high, double usable,
                   double half, double lowMargin, double highMargin) {
        const double span = high - low;
        if (!(span > 0) || !std::isfinite(span) || usable <= 0 || !(scale > 0))
            return;
        scale = std::max(scale, usable / span);
        const double lowest = low - lowMargin / scale + half / scale;
        const double highest = high + highMargin / scale - half / scale;
        centre = lowest <= highest ? std::clamp(centre, lowest, highest) : (lowest + highest) / 2;
    };
    const double bottom = GetBottomMargin();
    keep(m_scaleY, m_centerY, m_boundsMinY, m_boundsMaxY, ch - 2.0 * bottom, ch / 2.0, bottom,
         bottom);
    MeasureMargins(cw, ch); // for the vertical view kept
    keep(m_scaleX, m_centerX, m_boundsMinX, m_boundsMaxX, cw - m_marginLeft - m_marginRight,
         cw / 2.0, m_marginLeft, m_marginRight);
}

void mpWindow::CenterAt(const wxPoint& at) {
    int cw = 0, ch = 0;
    GetClientSize(&cw, &ch);
    m_fitted = false;
    m_centerX += (at.x - cw / 2) / m_scaleX;
    m_centerY += (ch / 2 - at.y) / m_scaleY;
}

wxRect mpWindow::GetPlotArea() const {
    const int w = m_screenWidth;
    const int h = m_screenHeight;
    const int left = m_marginLeft - w / 2 + 1; // right of the left axis line
    const int right = HasSecondaryCurve() ? w / 2 - m_marginRight : w - (w >> 1);
    // Under the title and legend rows, where the vertical ticks start.
    const int top = GetMarginTop() - h / 2;
    const int bottom = h / 2 - GetBottomMargin(); // the time axis line
    return wxRect(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
}

double mpWindow::GetDrawScale() const {
    return m_drawScale > 0 ? m_drawScale : mpWindowDrawScale(*this);
}

int mpWindow::Px(int pixels) const {
    const double scale = GetDrawScale();
    return scale == 1.0 ? pixels : static_cast<int>(std::lround(pixels * scale));
}

wxFont mpWindow::ScaledFont(const wxDC& dc, const wxFont& font) const {
    const double factor = GetDrawScale() / mpTextScale(dc);
    // A font the context draws nearly at the wanted size keeps the size the user's system
    // gives it.
    if (!font.IsOk() || !(factor > 0) || std::fabs(factor - 1.0) < 0.1)
        return font;
    return font.Scaled(static_cast<float>(factor));
}

wxPen mpWindow::ScaledPen(const wxPen& pen) const {
    if (!pen.IsOk() || GetDrawScale() == 1.0)
        return pen;
    wxPen scaled(pen);
    scaled.SetWidth(std::max(Px(pen.GetWidth()), pen.GetWidth() > 0 ? 1 : 0));
    return scaled;
}

void mpWindow::UpdateMargins(wxDC& dc) {
    int left = Px(50), right = Px(50);
    for (const auto& entry : m_layers)
        entry.second->WidenMargins(dc, *this, left, right);
    m_marginLeft = left;
    m_marginRight = right;
}

void mpWindow::MeasureMargins(int width, int height) {
    const int w = m_screenWidth, h = m_screenHeight;
    m_screenWidth = width;
    m_screenHeight = height;
    wxMemoryDC measure;
    UpdateMargins(measure);
    m_screenWidth = w;
    m_screenHeight = h;
}

void mpWindow::SetCursorPrimary(bool on) {
    m_cursorPrimary = on;
    RestorePointer();
}

void mpWindow::SetCursorSecondary(bool on) {
    m_cursorSecondary = on;
    RestorePointer();
}

void mpWindow::RestorePointer() {
    // Switching one tool off while the other is on keeps the cross-hair.
    if (m_cursorPrimary || m_cursorSecondary)
        SetCursor(wxCursor(wxCURSOR_CROSS));
    else
        SetCursor(*wxSTANDARD_CURSOR);
}

// ---- painting ----

void mpWindow::PrepareBuffer(int width, int height) {
    // Where the toolkit draws a window with more pixels than it lays out (GDK_SCALE=2), the
    // buffer has as many, so that the graph is as sharp as the rest of the window.
    const double pixels = GetContentScaleFactor();
    if (width == m_bufferWidth && height == m_bufferHeight && m_buffer.IsOk() &&
        m_buffer.GetScaleFactor() == pixels)
        return;
    m_bufferDC.SelectObject(wxNullBitmap);
    m_buffer = wxBitmap();
    if (pixels > 1)
        m_buffer.CreateWithDIPSize(wxSize(width, height), pixels, wxBITMAP_SCREEN_DEPTH);
    else
        m_buffer.Create(width, height, wxBITMAP_SCREEN_DEPTH);
    m_bufferDC.SelectObject(m_buffer);
    m_bufferWidth = width;
    m_bufferHeight = height;
    ++m_bufferCreations;
}

void mpWindow::FillBackground(wxDC& dc) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(0, 0, m_screenWidth, m_screenHeight);
}

void mpWindow::PaintOn(wxDC& target) {
    // A handler of a notification sent from inside the paint could ask for another paint;
    // the buffer is busy until this one is done.
    if (m_painting)
        return;
    const wxSize size = target.GetSize();
    m_screenWidth = size.x;
    m_screenHeight = size.y;
    if (m_screenWidth <= 0 || m_screenHeight <= 0) {
        m_dragDelta = wxPoint(0, 0);
        return;
    }
    m_painting = true;
    PrepareBuffer(m_screenWidth, m_screenHeight);
    m_bufferDC.SetDeviceOrigin(0, 0);
    FillBackground(m_bufferDC);
    m_bufferDC.SetDeviceOrigin(m_screenWidth >> 1, m_screenHeight >> 1);
    UpdateMargins(m_bufferDC);
    // A snapshot: a notification handler may change the table while the layers draw.
    std::vector<mpLayer*> layers;
    layers.reserve(m_layers.size());
    for (const auto& entry : m_layers)
        layers.push_back(entry.second);
    for (mpLayer* layer : layers)
        layer->Plot(m_bufferDC, *this);
    m_bufferDC.SetDeviceOrigin(0, 0);
    target.SetDeviceOrigin(0, 0);
    target.Blit(0, 0, m_screenWidth, m_screenHeight, &m_bufferDC, 0, 0, wxCOPY);
    m_dragDelta = wxPoint(0, 0);
    m_painting = false;
}

void mpWindow::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    PaintOn(dc);
}

void mpWindow::DrawLayers(wxDC& dc) {
    FillBackground(dc);
    // The margins this context's text needs; the window keeps those of its own paint.
    const int left = m_marginLeft, right = m_marginRight;
    UpdateMargins(dc);
    std::vector<mpLayer*> layers;
    for (const auto& entry : m_layers)
        layers.push_back(entry.second);
    for (mpLayer* layer : layers)
        layer->Plot(dc, *this);
    m_marginLeft = left;
    m_marginRight = right;
}

void mpWindow::DrawLayersAt(wxDC& dc, int width, int height, bool whole) {
    if (width <= 0 || height <= 0)
        return;
    struct View {
        int w, h;
        double sx, sy, sy2, cx, cy, cy2;
    };
    const View saved{m_screenWidth, m_screenHeight, m_scaleX, m_scaleY, m_scaleY2,
                     m_centerX,     m_centerY,      m_centerY2};
    const int savedLeft = m_marginLeft, savedRight = m_marginRight;
    // The data ranges the plot area shows now, spread over the new plot area.
    const int bottom = GetBottomMargin();
    const int oldPlotW = std::max(saved.w - savedLeft - savedRight, 1);
    const int oldPlotH = std::max(saved.h - 2 * bottom, 1);
    const int newPlotH = std::max(height - 2 * bottom, 1);
    m_screenWidth = width;
    m_screenHeight = height;
    const bool fit = whole && UpdateBounds();
    if (fit) {
        const double dy = m_boundsMaxY - m_boundsMinY;
        if (dy > 0 && std::isfinite(dy)) {
            m_scaleY = newPlotH / dy;
            m_centerY = m_boundsMinY + dy / 2;
        }
        const double dy2 = m_boundsMaxY2 - m_boundsMinY2;
        if (dy2 > 0 && std::isfinite(dy2)) {
            m_scaleY2 = newPlotH / dy2;
            m_centerY2 = m_boundsMinY2 + dy2 / 2;
        }
    } else {
        m_scaleY = saved.sy * newPlotH / oldPlotH;
        m_scaleY2 = saved.sy2 * newPlotH / oldPlotH;
    }
    // The side margins follow the vertical axes' labels on this context.
    UpdateMargins(dc);
    const int newPlotW = std::max(width - m_marginLeft - m_marginRight, 1);
    const double dx = m_boundsMaxX - m_boundsMinX;
    if (!fit)
        m_scaleX = saved.sx * newPlotW / oldPlotW;
    else if (dx > 0 && std::isfinite(dx)) {
        m_scaleX = newPlotW / dx;
        m_centerX = m_boundsMinX + dx / 2 + (m_marginRight - m_marginLeft) / 2.0 / m_scaleX;
    }
    std::vector<mpLayer*> layers;
    for (const auto& entry : m_layers)
        layers.push_back(entry.second);
    for (mpLayer* layer : layers)
        layer->Plot(dc, *this);
    m_screenWidth = saved.w;
    m_screenHeight = saved.h;
    m_scaleX = saved.sx;
    m_scaleY = saved.sy;
    m_scaleY2 = saved.sy2;
    m_centerX = saved.cx;
    m_centerY = saved.cy;
    m_centerY2 = saved.cy2;
    m_marginLeft = savedLeft;
    m_marginRight = savedRight;
}

wxBitmap mpWindow::CaptureImage() {
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return wxBitmap();
    wxBitmap image(size.x, size.y, wxBITMAP_SCREEN_DEPTH);
    wxMemoryDC dc(image);
    // What the window shows is the last paint of the current state; painting it again gives
    // the same pixels without reading the screen back (which GTK cannot do everywhere).
    PaintOn(dc);
    dc.SelectObject(wxNullBitmap);
    return image;
}
