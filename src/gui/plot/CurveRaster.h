#pragma once
// Turning long runs of samples into few drawing calls with the same picture.
//
// A polyline through N points drawn with one DrawLines costs time in N. Consecutive points
// that fall into the same pixel column only draw a vertical stroke between the lowest and the
// highest of them, so each column's run can be replaced by its first, lowest, highest and last
// point: the stroked shape (round joins and caps) is the same, and the cost follows the width
// of the canvas instead of the length of the recording.

#include <wx/gdicmn.h>

#include <cmath>
#include <cstddef>
#include <vector>

class wxDC;

// A pixel position from a data value, truncated toward zero; far-off values are kept where an
// int holds them.
inline int mpPixel(double value) {
    if (!(value > -1.0e7))
        return -10000000;
    if (!(value < 1.0e7))
        return 10000000;
    return static_cast<int>(value);
}

// Collects points in pixels (relative to the origin, not yet truncated) into polylines.
// Coordinates are truncated toward zero like the canvas transform. A segment that leaves the
// square of +-limit pixels is clipped to it: cairo silently drops lines with coordinates
// beyond about 70,000 pixels, and an int would overflow further out. A point that is not a
// number breaks the line.
class mpPolylineReducer {
public:
    explicit mpPolylineReducer(double limit) : m_limit(limit) {}
    // A square that holds the canvas with a wide border, small enough for a printer's scale.
    static double LimitFor(int width, int height) {
        return 2.0 * (width > height ? width : height) + 1000;
    }

    void Add(double px, double py) {
        const bool inside = std::fabs(px) <= m_limit && std::fabs(py) <= m_limit;
        if (inside && m_prevInside) {
            Emit(px, py);
        } else {
            AddSlow(px, py, inside);
        }
        m_prevX = px;
        m_prevY = py;
        m_prevInside = inside;
    }
    // Ends the current polyline; the next point starts a new one.
    void Break();
    // Draws every polyline: DrawLines, or a dot (zero-length line) for a single point.
    void Draw(wxDC& dc);

    double Limit() const { return m_limit; }
    const std::vector<wxPoint>& Points() const { return m_points; }
    size_t PolylineCount() const;

private:
    void Emit(double px, double py) {
        const int x = static_cast<int>(px);
        const int y = static_cast<int>(py);
        if (m_columnOpen && x == m_columnX) {
            ++m_sequence;
            if (y < m_min) {
                m_min = y;
                m_minAt = m_sequence;
            }
            if (y > m_max) {
                m_max = y;
                m_maxAt = m_sequence;
            }
            m_last = y;
            return;
        }
        StartColumn(x, y);
    }
    void AddSlow(double px, double py, bool inside);
    void StartColumn(int x, int y);
    void FlushColumn();
    void Append(int x, int y);

    double m_limit;
    std::vector<wxPoint> m_points;
    std::vector<size_t> m_starts; // index in m_points where each polyline begins
    bool m_lineOpen = false;
    bool m_columnOpen = false;
    int m_columnX = 0, m_first = 0, m_min = 0, m_max = 0, m_last = 0;
    unsigned m_sequence = 0, m_minAt = 0, m_maxAt = 0;
    double m_prevX = 0, m_prevY = 0;
    bool m_prevInside = false;
    bool m_havePrev = false;
};

// Feeds samples [first, last) with increasing abscissas to `lines` as the canvas transform
// places them (scaleX > 0). A long run of samples in one pixel column goes in as its first,
// lowest, highest and last sample, found without transforming each one; the reducer would
// keep no more of it anyway.
void mpFeedColumns(mpPolylineReducer& lines, const float* xs, const float* ys, size_t first,
                   size_t last, double centerX, double scaleX, double centerY, double scaleY);

// Dots of a curve drawn without lines. Dots outside the visible area are skipped. A 1-pixel
// dot covers its pixel completely, so it is drawn once per pixel.
//
// A wider dot is antialiased at its rim, and every repeat blends the rim once more towards the
// pen's colour: a dot drawn ten times does not look like one drawn once. Into a bitmap at 1:1
// scale the dots are therefore not drawn one by one but computed: the pen's dot is rendered
// once to learn its coverage, and each sample's dot is blended into a copy of the area under
// the dots with the same integer arithmetic the renderer uses (d = c·a + d·(1 − a), each
// product rounded to 8 bits), in sample order. A pixel that no further dot can change (the
// pen's colour) is not visited again, and a dot whose every pixel is settled is skipped, so
// the cost follows the area the dots cover rather than their number. Other device contexts
// (printers, scaled previews) get every dot drawn.
class mpDotPainter {
public:
    // `width`, `height`: the canvas; the origin is at (width >> 1, height >> 1).
    mpDotPainter(wxDC& dc, int width, int height, int penWidth);
    ~mpDotPainter() { Finish(); }
    mpDotPainter(const mpDotPainter&) = delete;
    mpDotPainter& operator=(const mpDotPainter&) = delete;

    void Add(double px, double py) {
        if (!(px >= m_left && px <= m_right && py >= m_top && py <= m_bottom))
            return;
        const int x = static_cast<int>(px);
        const int y = static_cast<int>(py);
        if (m_blend) {
            if (!m_runs.empty() && m_runs.back().x == x && m_runs.back().y == y)
                ++m_runs.back().count;
            else
                m_runs.push_back({x, y, 1});
            return;
        }
        Draw(x, y);
    }
    // Puts the collected dots on the device context; the destructor does it at the latest.
    void Finish();

private:
    struct Run {
        int x, y;
        unsigned count; // the same dot this many times in a row
    };

    void Draw(int x, int y);

    wxDC& m_dc;
    bool m_wide;
    bool m_blend = false;
    double m_left, m_right, m_top, m_bottom;
    int m_originX, m_originY, m_columns, m_rows;
    std::vector<unsigned char> m_seen;
    std::vector<Run> m_runs;
};

// Index of the sample whose abscissa is nearest to x, the earliest one on equal distances:
// exactly what a scan of all samples picks. `increasing` says the abscissas never decrease,
// which allows a binary search. n must be at least 1.
size_t mpNearestSampleIndex(const float* xs, size_t n, bool increasing, double x);

// Range [first, last) of the samples to visit so that every segment touching pixel columns
// left .. right is drawn: the samples inside plus one neighbour on each side. Needs
// increasing abscissas and scale > 0.
void mpVisibleRange(const float* xs, size_t n, double center, double scale, double left,
                    double right, size_t& first, size_t& last);
