/*
 * Reduces long runs of samples to the few points that a screen can show. mpFeedColumns turns
 * samples into pixels relative to the centre and feeds them to mpPolylineReducer, which sums up
 * each pixel column and collects polylines until Draw sends them to the device context. Segments
 * are clipped to a square, and a sample that is not finite ends the line. mpDotPainter saves work
 * for separate dots by skipping pixels it has painted before. Binary searches over sorted
 * abscissas find the visible range and the sample nearest to a position.
 */
#include "plot/CurveRaster.h"

#include <wx/dc.h>

#include <algorithm>

namespace {
// Liang-Barsky: clips the segment to the square |x|, |y| <= limit. False when it misses.
bool ClipToSquare(double& x0, double& y0, double& x1, double& y1, double limit) {
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    double t0 = 0, t1 = 1;
    // One side of the square: the point at parameter t is within it while t * p <= q. A negative p
    // raises the entry t0, a positive p lowers the exit t1, and p == 0 means a segment parallel to
    // the side. For x from 0 to 200 and limit 100 the right side has p = 200 and q = 100, so t1 =
    // 0.5 and the segment ends at x = 100.
    auto edge = [&](double p, double q) {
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
    // The difference of two huge ends can overflow to infinity and make the products NaN; such a
    // segment is dropped.
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by))
        return false;
    // Rounding may leave a clipped end just beyond the limit, so it is brought back.
    x0 = std::clamp(ax, -limit, limit);
    y0 = std::clamp(ay, -limit, limit);
    x1 = std::clamp(bx, -limit, limit);
    y1 = std::clamp(by, -limit, limit);
    return true;
}

// First index in [begin, end) for which `pred` is false; pred must be true on a prefix.
template <class Pred> size_t PartitionPoint(size_t begin, size_t end, Pred pred) {
    // Throughout the loop pred holds for the indices before begin and fails from end on. If it
    // holds everywhere, the original end is returned.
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

void mpPolylineReducer::AddSlow(double px, double py, bool inside) {
    if (!std::isfinite(px) || !std::isfinite(py)) {
        // Forgetting the previous point as well keeps a segment from spanning the gap.
        Break();
        m_havePrev = false;
        return;
    }
    if (!m_havePrev) {
        // A first point outside emits nothing; if the next segment enters the square, clipping
        // supplies its entry point.
        if (inside)
            Emit(px, py);
        m_havePrev = true;
        return;
    }
    // One end, or both, outside the square: draw the part of the segment inside it.
    double ax = m_prevX, ay = m_prevY, bx = px, by = py;
    if (ClipToSquare(ax, ay, bx, by, m_limit)) {
        // Coming from outside, a new polyline starts at the entry point. Coming from inside, the
        // line already ends at the previous point and needs just the new end.
        if (!m_prevInside) {
            Break();
            Emit(ax, ay);
        }
        Emit(bx, by);
    }
    // Without this break the exit point would be joined to the place where the curve next enters.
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

void mpPolylineReducer::FlushColumn() {
    if (!m_columnOpen)
        return;
    m_columnOpen = false;
    // A column yields at most four points. First 5, minimum 2, maximum 9 and last 6 give 5, 2, 9,
    // 6 if the minimum came first, otherwise 5, 9, 2, 6. Append drops immediate repeats, so a flat
    // column leaves one point.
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

void mpPolylineReducer::Append(int x, int y) {
    if (!m_lineOpen) {
        // Just the start index is stored; a polyline ends where the next one starts, or at the end
        // of m_points.
        m_starts.push_back(m_points.size());
        m_lineOpen = true;
    } else if (m_points.back().x == x && m_points.back().y == y) {
        return;
    }
    m_points.emplace_back(x, y);
}

void mpPolylineReducer::Break() {
    FlushColumn();
    m_lineOpen = false;
}

size_t mpPolylineReducer::PolylineCount() const {
    return m_starts.size();
}

void mpPolylineReducer::Draw(wxDC& dc) {
    // The column still open has to be flushed, or its points would be missing from the picture.
    Break();
    for (size_t k = 0; k < m_starts.size(); ++k) {
        const size_t begin = m_starts[k];
        const size_t end = k + 1 < m_starts.size() ? m_starts[k + 1] : m_points.size();
        // DrawLines needs at least two points, so a lone point is drawn as a line of no length.
        if (end - begin == 1)
            dc.DrawLine(m_points[begin], m_points[begin]);
        else
            dc.DrawLines(static_cast<int>(end - begin), &m_points[begin]);
    }
}

void mpFeedColumns(mpPolylineReducer& lines, const float* xs, const float* ys, size_t first,
                   size_t last, double centerX, double scaleX, double centerY, double scaleY) {
    const double limit = lines.Limit();
    auto pixelX = [&](size_t k) { return (static_cast<double>(xs[k]) - centerX) * scaleX; };
    auto pixelY = [&](double y) { return (centerY - y) * scaleY; };
    size_t i = first;
    while (i < last) {
        const double px = pixelX(i);
        // Written as a negated comparison so that NaN lands here too. It also keeps the cast to
        // int below within the limit.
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
        // Probes i + 1, i + 2, i + 4 and so on, so a dense column costs a logarithmic number of
        // tests. This needs xs sorted, as sameColumn must hold on a prefix.
        size_t step = 1;
        size_t probe = i + 1;
        while (probe < last && sameColumn(probe)) {
            known = probe;
            step *= 2;
            probe = i + step;
        }
        const size_t end = PartitionPoint(known + 1, std::min(probe, last), sameColumn);
        // Up to four samples go through unchanged, since the summary of a column takes four points
        // itself.
        bool plain = end - i <= 4;
        float low = ys[i], high = ys[i];
        if (!plain) {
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
            // First, low, high and last give the reducer the extent of the column and the right
            // joints to its neighbours.
            lines.Add(px, pixelY(ys[i]));
            lines.Add(px, pixelY(low));
            lines.Add(px, pixelY(high));
            lines.Add(pixelX(end - 1), pixelY(ys[end - 1]));
        }
        i = end;
    }
}

mpDotPainter::mpDotPainter(wxDC& dc, int width, int height, int penWidth)
    : m_dc(dc), m_wide(penWidth > 1) {
    // The margin keeps dots whose centre lies just off the canvas within the range, as part of
    // them may still show.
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
}

void mpDotPainter::Draw(int x, int y) {
    if (m_wide) {
        m_dc.DrawLine(x, y, x, y);
        return;
    }
    const int column = x - static_cast<int>(m_left);
    const int row = y - static_cast<int>(m_top);
    // A pixel outside the map is still painted, just not remembered.
    if (column >= 0 && column < m_columns && row >= 0 && row < m_rows) {
        unsigned char& seen = m_seen[static_cast<size_t>(row) * m_columns + column];
        if (seen)
            return;
        seen = 1;
    }
    m_dc.DrawPoint(x, y);
}

size_t mpNearestSampleIndex(const float* xs, size_t n, bool increasing, double x) {
    auto distance = [&](size_t i) { return std::fabs(x - static_cast<double>(xs[i])); };
    // Without sorted abscissas, or with x not finite, each sample is compared, so n must be at
    // least 1. The strict comparison keeps the earliest of equal distances.
    if (!increasing || !std::isfinite(x)) {
        size_t best = 0;
        double bestDistance = distance(0);
        for (size_t i = 1; i < n; ++i) {
            const double d = distance(i);
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return best;
    }
    // Distances fall up to the first sample at or right of x and rise from there on.
    const size_t k = PartitionPoint(0, n, [&](size_t i) { return xs[i] < x; });
    if (k == 0)
        return 0;
    // A tie goes to the left: for samples 1 and 3 and x = 2 both distances are 1, and index 0 is
    // returned.
    const double left = distance(k - 1);
    if (k < n && distance(k) < left)
        return k;
    // The earliest sample left of x at the same distance (equal abscissas, or distances that
    // round alike far from the samples).
    return PartitionPoint(0, k, [&](size_t i) { return distance(i) > left; });
}

void mpVisibleRange(const float* xs, size_t n, double center, double scale, double left,
                    double right, size_t& first, size_t& last) {
    auto pixel = [&](size_t i) { return (static_cast<double>(xs[i]) - center) * scale; };
    const size_t lo = PartitionPoint(0, n, [&](size_t i) { return pixel(i) < left; });
    const size_t hi = PartitionPoint(lo, n, [&](size_t i) { return pixel(i) <= right; });
    // One more sample on each side lets the segments that cross the view's edges be drawn. For
    // pixels -30, -10, 5, 20, 40 and a view from 0 to 25, lo is 2 and hi is 4, giving the range
    // [1, 5).
    first = lo > 0 ? lo - 1 : 0;
    last = hi < n ? hi + 1 : n;
}
