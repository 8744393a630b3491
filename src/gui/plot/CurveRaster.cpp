/*
 * Reduces a curve's samples to a small amount of drawing, as polylines or as dots. For lines,
 * mpVisibleRange picks the samples in view and mpFeedColumns hands each pixel column's extremes to
 * the reducer, which clips, merges by column and keeps its points until Draw. For dots,
 * mpDotPainter either draws at once or gathers runs that Finish blends into a copy of the picture,
 * using a pen coverage learnt once per pen shape and kept for later curves. In both, the last data
 * reaches the context only at the final flush: Draw for the reducer, Finish or the destructor for
 * the painter.
 */
#include "plot/CurveRaster.h"

#include "analysis/NearestSample.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/pen.h>

#include <algorithm>

namespace {
// Liang-Barsky: clips the segment to the square |x|, |y| <= limit. False when it misses.
bool ClipToSquare(double& x0, double& y0, double& x1, double& y1, double limit) {
    // The segment is start + t·d with t from 0 to 1, and each edge narrows [t0, t1]. From (0, 0)
    // to (200, 0) with limit 100, the right edge gives r = 100 / 200, so t1 = 0.5 and the end
    // becomes (100, 0). The caller's ends change only on success.
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    double t0 = 0, t1 = 1;
    auto edge = [&](double p, double q) {
        // Parallel to this edge: the segment is wholly on one side, and dividing by p must be
        // avoided.
        if (p == 0)
            return q >= 0;
        const double r = q / p;
        if (p < 0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    if (!edge(-dx, x0 + limit) || !edge(dx, limit - x0) || !edge(-dy, y0 + limit) ||
        !edge(dy, limit - y0))
        return false;
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
    const double bx = x0 + t1 * dx, by = y0 + t1 * dy;
    // Ends that are finite can still be so far apart that their difference overflows. The result
    // is rejected here because std::clamp would let a NaN through to the integer conversion.
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by))
        return false;
    // Rounding can put a clipped end a hair outside the square, so it is pulled back onto the
    // border.
    x0 = std::clamp(ax, -limit, limit);
    y0 = std::clamp(ay, -limit, limit);
    x1 = std::clamp(bx, -limit, limit);
    y1 = std::clamp(by, -limit, limit);
    return true;
}

// First index in [begin, end) for which `pred` is false; pred must be true on a prefix.
template <class Pred> size_t PartitionPoint(size_t begin, size_t end, Pred pred) {
    while (begin < end) {
        const size_t mid = begin + (end - begin) / 2;
        if (pred(mid))
            begin = mid + 1;
        else
            end = mid;
    }
    return begin;
}
} // namespace

// Handles what Add's fast path leaves out: the first point, points that are not numbers, and
// segments with an end outside the square. Add records the previous point after this returns, so
// m_prevX, m_prevY and m_prevInside still describe the segment's start here.
void mpPolylineReducer::AddSlow(double px, double py, bool inside) {
    if (!std::isfinite(px) || !std::isfinite(py)) {
        Break();
        // Without this the next valid point would be clipped against a start that is not finite,
        // be rejected, and go missing from the new line.
        m_havePrev = false;
        return;
    }
    if (!m_havePrev) {
        if (inside)
            Emit(px, py);
        m_havePrev = true;
        return;
    }
    // One end, or both, outside the square: draw the part of the segment inside it.
    double ax = m_prevX, ay = m_prevY, bx = px, by = py;
    if (ClipToSquare(ax, ay, bx, by, m_limit)) {
        // Coming in from outside, the line starts anew at the entry point; coming from inside, the
        // start is already in the open column.
        if (!m_prevInside) {
            Break();
            Emit(ax, ay);
        }
        Emit(bx, by);
    }
    // Closes the line at the border, so that a later re-entry is not joined to this exit by a
    // false stroke.
    if (!inside)
        Break();
}

void mpPolylineReducer::StartColumn(int x, int y) {
    FlushColumn();
    m_columnOpen = true;
    m_columnX = x;
    m_first = m_min = m_max = m_last = y;
    m_sequence = m_minAt = m_maxAt = 0;
}

// Turns the open column into at most four points. Heights 5, 9, 2, 4 give first 5, maximum 9 at
// step 1, minimum 2 at step 2 and last 4, appended as 5, 9, 2, 4; Append drops repeats, so a
// column with a single height leaves one point.
void mpPolylineReducer::FlushColumn() {
    if (!m_columnOpen)
        return;
    m_columnOpen = false;
    Append(m_columnX, m_first);
    // Keep the order in which the path reached the extremes.
    if (m_minAt <= m_maxAt) {
        Append(m_columnX, m_min);
        Append(m_columnX, m_max);
    } else {
        Append(m_columnX, m_max);
        Append(m_columnX, m_min);
    }
    Append(m_columnX, m_last);
}

// The first point after a break is stored even if it equals the last one stored, since it belongs
// to another polyline.
void mpPolylineReducer::Append(int x, int y) {
    if (!m_lineOpen) {
        m_starts.push_back(m_points.size());
        m_lineOpen = true;
    } else if (m_points.back().x == x && m_points.back().y == y) {
        return;
    }
    m_points.emplace_back(x, y);
}

// The column must be flushed before the line is closed, or its points would open the next
// polyline.
void mpPolylineReducer::Break() {
    FlushColumn();
    m_lineOpen = false;
}

// A column still open is not counted until it is flushed, so the count is final only after Break
// or Draw.
size_t mpPolylineReducer::PolylineCount() const {
    return m_starts.size();
}

void mpPolylineReducer::Draw(wxDC& dc) {
    // Brings out the last column, which no further point has flushed.
    Break();
    for (size_t k = 0; k < m_starts.size(); ++k) {
        const size_t begin = m_starts[k];
        const size_t end = k + 1 < m_starts.size() ? m_starts[k + 1] : m_points.size();
        if (end - begin == 1)
            dc.DrawLine(m_points[begin], m_points[begin]);
        else
            dc.DrawLines(static_cast<int>(end - begin), &m_points[begin]);
    }
}

void mpFeedColumns(mpPolylineReducer& lines, const float* xs, const float* ys, size_t first,
                   size_t last, double centerX, double scaleX, double centerY, double scaleY) {
    // Within this limit a pixel position also fits an int, which the conversions to a column rely
    // on.
    const double limit = lines.Limit();
    auto pixelX = [&](size_t k) { return (static_cast<double>(xs[k]) - centerX) * scaleX; };
    auto pixelY = [&](double y) { return (centerY - y) * scaleY; };
    size_t i = first;
    while (i < last) {
        const double px = pixelX(i);
        // Written as a negation so that a NaN position also goes to the reducer, one sample at a
        // time.
        if (!(std::fabs(px) < limit)) {
            lines.Add(px, pixelY(ys[i]));
            ++i;
            continue;
        }
        const int column = static_cast<int>(px);
        auto sameColumn = [&](size_t k) {
            const double p = pixelX(k);
            return std::fabs(p) < limit && static_cast<int>(p) == column;
        };
        // Gallop to a sample beyond the column, then search back for its first one.
        size_t known = i; // last index known to be in the column
        // From i = 10 the probes are 11, 12, 14, 18. If 18 is the first to fail, 14 is known to be
        // inside and the search covers 15 to 17. This needs increasing abscissas, so that the
        // column's samples are contiguous.
        size_t step = 1;
        size_t probe = i + 1;
        while (probe < last && sameColumn(probe)) {
            known = probe;
            step *= 2;
            probe = i + step;
        }
        // The doubled step can carry the probe past the range, hence the bound by last.
        const size_t end = PartitionPoint(known + 1, std::min(probe, last), sameColumn);
        // Up to four samples are passed on as they are, since the summary would have four points
        // anyway.
        bool plain = end - i <= 4;
        float low = ys[i], high = ys[i];
        if (!plain) {
            // Comparisons with NaN are false, so low and high would hide such a sample; it is
            // tracked separately because it has to break the line.
            bool nan = ys[i] != ys[i];
            for (size_t k = i + 1; k < end; ++k) {
                const float v = ys[k];
                low = v < low ? v : low;
                high = v > high ? v : high;
                nan |= v != v;
            }
            // Samples that are not numbers, or far outside, take the reducer's careful path.
            plain = nan || !(std::fabs(pixelY(low)) < limit) || !(std::fabs(pixelY(high)) < limit);
        }
        if (plain) {
            for (size_t k = i; k < end; ++k)
                lines.Add(pixelX(k), pixelY(ys[k]));
        } else {
            // The extremes share the first sample's px: any position within the column truncates
            // to the same pixel.
            lines.Add(px, pixelY(ys[i]));
            lines.Add(px, pixelY(low));
            lines.Add(px, pixelY(high));
            lines.Add(pixelX(end - 1), pixelY(ys[end - 1]));
        }
        i = end;
    }
}

namespace {

// Coverage of one dot of a pen, as offsets from the dot's pixel with the share (1 … 255) of
// the pen's colour the renderer blends into each covered pixel.
struct DotCoverage {
    struct Cell {
        int dx, dy;
        unsigned char share;
    };
    std::vector<Cell> cells;
    // Inclusive bounds of the offsets in cells; Finish adds one to the maxima to get exclusive
    // edges.
    int minDx = 0, maxDx = 0, minDy = 0, maxDy = 0;
};

// The renderer's blend of one 8-bit channel: colour c over d with coverage a. Each product is
// divided by 255 the way cairo's span filler does it (bias 0x7f, not pixman's 0x80): one step
// off and rims come out a level lighter or darker than drawn.
inline unsigned Multiply(unsigned x, unsigned a) {
    // The bias decides the halves: 128 · 1 gives t = 255 and a result of 0, where a bias of 0x80
    // would give 1.
    const unsigned t = x * a + 0x7f;
    return ((t >> 8) + t) >> 8;
}
inline unsigned char Blend(unsigned c, unsigned a, unsigned d) {
    const unsigned v = Multiply(c, a) + Multiply(d, 255 - a);
    return static_cast<unsigned char>(v > 255 ? 255 : v);
}

// Draws one dot of the pen in black on white and reads back how much of each pixel it took.
// Learnt once per pen shape.
const DotCoverage& CoverageOf(const wxPen& pen) {
    // The key leaves out the colour, which Finish applies itself. A returned reference holds only
    // until another pen shape is learnt, because growing the vector moves its entries.
    static std::vector<std::pair<std::vector<int>, DotCoverage>> known;
    const std::vector<int> key = {pen.GetWidth(), static_cast<int>(pen.GetCap()),
                                  static_cast<int>(pen.GetJoin())};
    for (const auto& k : known) {
        if (k.first == key)
            return k.second;
    }
    // Leaves the pen's width plus 8 pixels on each side of the centre for caps and rims: width 3
    // gives a 22-pixel square with the dot at 11.
    const int size = 2 * pen.GetWidth() + 16;
    const int at = size / 2;
    wxBitmap bitmap(size, size, 24);
    {
        // The inner scope ends the memory context, releasing the bitmap before it is converted.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        wxPen black(pen);
        black.SetColour(*wxBLACK);
        dc.SetPen(black);
        dc.DrawLine(at, at, at, at);
    }
    const wxImage image = bitmap.ConvertToImage();
    DotCoverage coverage;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Black over white leaves 255 − share: a red value of 191 means a share of 64.
            const int share = 255 - image.GetRed(x, y);
            if (share <= 0)
                continue;
            DotCoverage::Cell cell{x - at, y - at, static_cast<unsigned char>(share)};
            if (coverage.cells.empty()) {
                coverage.minDx = coverage.maxDx = cell.dx;
                coverage.minDy = coverage.maxDy = cell.dy;
            }
            coverage.minDx = std::min(coverage.minDx, cell.dx);
            coverage.maxDx = std::max(coverage.maxDx, cell.dx);
            coverage.minDy = std::min(coverage.minDy, cell.dy);
            coverage.maxDy = std::max(coverage.maxDy, cell.dy);
            coverage.cells.push_back(cell);
        }
    }
    known.emplace_back(key, coverage);
    return known.back().second;
}

// Dots can be computed into the picture when the context is a bitmap drawn at 1:1 with plain
// copies and an opaque solid pen.
bool CanBlendDots(wxDC& dc) {
    wxMemoryDC* memory = dynamic_cast<wxMemoryDC*>(&dc);
    if (!memory || !memory->GetSelectedBitmap().IsOk() ||
        memory->GetSelectedBitmap().GetScaleFactor() != 1)
        return false;
    double sx = 0, sy = 0, lx = 0, ly = 0;
    dc.GetUserScale(&sx, &sy);
    dc.GetLogicalScale(&lx, &ly);
    const wxPen& pen = dc.GetPen();
    // The device differences also rule out a reversed axis, which would give −1. A shifted origin
    // is allowed, as Finish adds it.
    return sx == 1 && sy == 1 && lx == 1 && ly == 1 &&
           dc.LogicalToDeviceX(1) - dc.LogicalToDeviceX(0) == 1 &&
           dc.LogicalToDeviceY(1) - dc.LogicalToDeviceY(0) == 1 &&
           dc.GetLogicalFunction() == wxCOPY && pen.IsOk() && pen.GetStyle() == wxPENSTYLE_SOLID &&
           pen.GetColour().Alpha() == wxALPHA_OPAQUE;
}

} // namespace

mpDotPainter::mpDotPainter(wxDC& dc, int width, int height, int penWidth)
    : m_dc(dc), m_wide(penWidth > 1) {
    // Half a pen beyond the canvas, so a dot centred just outside still shows its rim. For width
    // 800 and pen 1 the margin is 1, positions run from −401 to 401 and m_columns is 804.
    const int margin = std::max(penWidth, 1) / 2 + 1;
    m_originX = width >> 1;
    m_originY = height >> 1;
    m_left = -m_originX - margin;
    m_right = width - m_originX + margin;
    m_top = -m_originY - margin;
    m_bottom = height - m_originY + margin;
    m_columns = width + 2 * margin + 2;
    m_rows = height + 2 * margin + 2;
    if (!m_wide && width > 0 && height > 0)
        m_seen.assign(static_cast<size_t>(m_columns) * m_rows, 0);
    m_blend = m_wide && CanBlendDots(dc);
}

void mpDotPainter::Draw(int x, int y) {
    if (m_wide) {
        m_dc.DrawLine(x, y, x, y);
        return;
    }
    const int column = x - static_cast<int>(m_left);
    const int row = y - static_cast<int>(m_top);
    if (column >= 0 && column < m_columns && row >= 0 && row < m_rows) {
        unsigned char& seen = m_seen[static_cast<size_t>(row) * m_columns + column];
        if (seen)
            return;
        seen = 1;
    }
    m_dc.DrawPoint(x, y);
}

void mpDotPainter::Finish() {
    if (!m_blend || m_runs.empty()) {
        m_runs.clear();
        return;
    }
    // Taking the runs out first makes a second call, such as the destructor's, do nothing. The
    // pen, origin and clipping are read here and not in Add, so they must stay unchanged until the
    // dots are finished.
    std::vector<Run> runs;
    runs.swap(m_runs);
    const DotCoverage& dot = CoverageOf(m_dc.GetPen());
    if (dot.cells.empty())
        return;

    // Device pixels: the area the dots touch, within the bitmap.
    const int ox = m_dc.LogicalToDeviceX(0), oy = m_dc.LogicalToDeviceY(0);
    int minX = runs[0].x, maxX = minX, minY = runs[0].y, maxY = minY;
    for (const Run& r : runs) {
        minX = std::min(minX, r.x);
        maxX = std::max(maxX, r.x);
        minY = std::min(minY, r.y);
        maxY = std::max(maxY, r.y);
    }
    // The clipping box (the whole bitmap when nothing clips).
    wxCoord cx = 0, cy = 0, cw = 0, ch = 0;
    m_dc.GetClippingBox(&cx, &cy, &cw, &ch);
    const wxSize size = m_dc.GetSize();
    const int clipLeft = std::max(0, m_dc.LogicalToDeviceX(cx));
    const int clipTop = std::max(0, m_dc.LogicalToDeviceY(cy));
    const int clipRight = std::min(size.x, m_dc.LogicalToDeviceX(cx) + cw);
    const int clipBottom = std::min(size.y, m_dc.LogicalToDeviceY(cy) + ch);
    // Edges are half-open device pixels: the dots' extent widened by the pen's coverage, then cut
    // to the clipping box and bitmap.
    const int left = std::max(clipLeft, minX + ox + dot.minDx);
    const int top = std::max(clipTop, minY + oy + dot.minDy);
    const int right = std::min(clipRight, maxX + ox + dot.maxDx + 1);
    const int bottom = std::min(clipBottom, maxY + oy + dot.maxDy + 1);
    if (left >= right || top >= bottom)
        return;
    const int w = right - left, h = bottom - top;

    // Blending depends on what is already there, so the present picture is copied out first.
    wxBitmap area(w, h, 24);
    {
        wxMemoryDC copy(area);
        copy.Blit(0, 0, w, h, &m_dc, m_dc.DeviceToLogicalX(left), m_dc.DeviceToLogicalY(top));
    }
    wxImage image = area.ConvertToImage();
    unsigned char* pixels = image.GetData();

    const wxColour colour = m_dc.GetPen().GetColour();
    const unsigned rgb[3] = {colour.Red(), colour.Green(), colour.Blue()};
    // A channel value no blend of the pen's colour changes.
    bool stable[3][256];
    // Found by trial because rounding can shift even the pen's own value: 128 over 128 with share
    // 1 gives 0 + 127 = 127. A pixel that never reaches stable values just stays unsettled and is
    // blended each time.
    for (int k = 0; k < 3; ++k) {
        for (unsigned v = 0; v < 256; ++v) {
            bool same = true;
            for (unsigned a = 1; a < 256 && same; ++a)
                same = Blend(rgb[k], a, v) == v;
            stable[k][v] = same;
        }
    }
    std::vector<unsigned char> settled(static_cast<size_t>(w) * h, 0);
    const int dotColumns = maxX - minX + 1;
    // One flag per dot position, including positions outside the clipped area, so the index is
    // taken from minX and minY.
    std::vector<unsigned char> done(static_cast<size_t>(dotColumns) * (maxY - minY + 1), 0);
    bool changed = false;
    for (const Run& r : runs) {
        unsigned char& dotDone =
            done[static_cast<size_t>(r.y - minY) * dotColumns + static_cast<size_t>(r.x - minX)];
        if (dotDone)
            continue;
        bool all = true;
        const int cx = r.x + ox - left, cy = r.y + oy - top;
        for (const DotCoverage::Cell& cell : dot.cells) {
            const int x = cx + cell.dx, y = cy + cell.dy;
            // Pixels outside the area are never written, so they do not keep the dot from being
            // done.
            if (x < 0 || y < 0 || x >= w || y >= h)
                continue;
            const size_t at = static_cast<size_t>(y) * w + x;
            if (settled[at])
                continue;
            unsigned char* p = pixels + 3 * at;
            // Repeating per pixel instead of per dot gives the same picture, since a dot touches
            // each of its pixels once and pixels do not affect each other.
            for (unsigned n = 0; n < r.count; ++n) {
                const unsigned char r0 = Blend(rgb[0], cell.share, p[0]);
                const unsigned char g0 = Blend(rgb[1], cell.share, p[1]);
                const unsigned char b0 = Blend(rgb[2], cell.share, p[2]);
                if (r0 == p[0] && g0 == p[1] && b0 == p[2])
                    break; // a fixed point of this blend: repeats change nothing
                p[0] = r0, p[1] = g0, p[2] = b0;
                changed = true;
            }
            if (stable[0][p[0]] && stable[1][p[1]] && stable[2][p[2]])
                settled[at] = 1;
            else
                all = false;
        }
        dotDone = all;
    }
    if (changed)
        m_dc.DrawBitmap(wxBitmap(image, 24), m_dc.DeviceToLogicalX(left),
                        m_dc.DeviceToLogicalY(top), false);
}

size_t mpNearestSampleIndex(const float* xs, size_t n, bool increasing, double x) {
    return NearestSampleIndex(xs, n, increasing, x);
}

// With pixels 0 to 9, left 3 and right 6, lo is 3 and hi is 7, so [2, 8) is returned. With every
// sample left of the view, only the last one remains; with n = 0 the range is empty.
void mpVisibleRange(const float* xs, size_t n, double center, double scale, double left,
                    double right, size_t& first, size_t& last) {
    auto pixel = [&](size_t i) { return (static_cast<double>(xs[i]) - center) * scale; };
    const size_t lo = PartitionPoint(0, n, [&](size_t i) { return pixel(i) < left; });
    const size_t hi = PartitionPoint(lo, n, [&](size_t i) { return pixel(i) <= right; });
    first = lo > 0 ? lo - 1 : 0;
    last = hi < n ? hi + 1 : n;
}
