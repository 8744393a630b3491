/*
 * Shows a text as seven-segment digits painted as polygons. The setters store the digit count or
 * text and request a repaint; no layout is kept. At each paint the text becomes cells, the cells
 * and window size give a geometry, each cell gets a left edge, and the segment mask decides which
 * bars are lit. The rectangle query runs the same steps as the painting, so the two agree for the
 * same size. The clock adds only the conversion from seconds to text.
 */
#include "lcd/LCDDisplay.h"

#include <wx/dcbuffer.h>

#include <algorithm>
#include <cmath>

namespace {
// Proportions of a digit position, in digit widths.
constexpr double kAspect = 0.52;    // digit width / digit height when height limits
constexpr double kGap = 0.32;       // room after each digit, where its decimal point sits
constexpr double kColon = 0.42;     // width of a colon cell
constexpr double kThickness = 0.22; // segment thickness
constexpr double kSlant = 0.07;     // forward lean of the digits (x shift per unit of height)
constexpr double kMargin = 0.12;    // margin around the digits, in control heights

struct Pt {
    double x, y;
};

// One segment as a six-cornered bar from p to q (horizontal or vertical), shortened a little
// at both ends so that neighbouring segments stay apart.
std::vector<Pt> Bar(Pt p, Pt q, double t) {
    // The tips are pulled in by cut and the body by a further h. With t = 10, a bar from x = 0 to
    // 100 has tips at 1.8 and 98.2 and full thickness from 6.8 to 93.2. p must be the left or
    // upper end, or the cuts would lengthen the bar.
    const double h = t / 2, cut = t * 0.18;
    // The exact comparison holds because callers pass the same variable for both ends of a
    // horizontal bar.
    if (p.y == q.y) {
        const double a = p.x + cut, b = q.x - cut, y = p.y;
        return {{a, y}, {a + h, y - h}, {b - h, y - h}, {b, y}, {b - h, y + h}, {a + h, y + h}};
    }
    const double a = p.y + cut, b = q.y - cut, x = p.x;
    return {{x, a}, {x + h, a + h}, {x + h, b - h}, {x, b}, {x - h, b - h}, {x - h, a + h}};
}

// Leans the shape about midY: points above it move right, points below it left, and heights stay
// as they are. At a slant of 0.07, a digit 100 high has its top shifted 3.5 to the right and its
// bottom 3.5 to the left before rounding.
void FillPolygon(wxDC& dc, const std::vector<Pt>& pts, double midY, double slant) {
    std::vector<wxPoint> out;
    out.reserve(pts.size());
    for (const Pt& p : pts)
        out.emplace_back(static_cast<int>(std::lround(p.x + (midY - p.y) * slant)),
                         static_cast<int>(std::lround(p.y)));
    dc.DrawPolygon(static_cast<int>(out.size()), out.data());
}

std::vector<Pt> Square(double cx, double cy, double side) {
    const double h = side / 2;
    return {{cx - h, cy - h}, {cx + h, cy - h}, {cx + h, cy + h}, {cx - h, cy + h}};
}
} // namespace

const wxColour& kwxLCDDisplay::FaceColour() {
    static const wxColour c(14, 22, 17);
    return c;
}
const wxColour& kwxLCDDisplay::LitColour() {
    static const wxColour c(96, 255, 140);
    return c;
}
const wxColour& kwxLCDDisplay::UnlitColour() {
    static const wxColour c(30, 52, 38);
    return c;
}

kwxLCDDisplay::kwxLCDDisplay(wxWindow* parent, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, wxID_ANY, pos, size, wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE) {
    // wxAutoBufferedPaintDC in OnPaint needs this style; Render fills the whole background itself,
    // so no separate erase is wanted. The full repaint on resize matters too, as every digit's
    // size and place depend on the window size.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (size != wxDefaultSize)
        SetMinSize(size);
    Bind(wxEVT_PAINT, &kwxLCDDisplay::OnPaint, this);
}

void kwxLCDDisplay::SetNumberDigits(int digits) {
    // At least one position keeps the width divisor in Measure above zero, even for an empty text.
    m_digits = std::max(1, digits);
    Refresh();
}

void kwxLCDDisplay::SetValue(const wxString& value) {
    m_value = value;
    Refresh();
}

wxSize kwxLCDDisplay::DoGetBestSize() const {
    // Six digits ask for 104 by 32 pixels. Colons and texts longer than the digits set are not
    // counted; Measure shrinks the digits to fit them.
    return wxSize(16 * m_digits + 8, 32);
}

// The bit order must match the segments array in Render, which tests bit s for bar s. A '1' gives
// B | C = 6, the two right-hand bars. Letters whose cases look different, such as 'C' and 'c',
// have separate masks; a space falls to the default and lights nothing.
unsigned kwxLCDDisplay::SegmentMask(wxUniChar ch) {
    //   a
    // f   b
    //   g
    // e   c
    //   d
    enum : unsigned { A = 1, B = 2, C = 4, D = 8, E = 16, F = 32, G = 64 };
    switch (static_cast<wxUint32>(ch.GetValue())) {
    case '0':
        return A | B | C | D | E | F;
    case '1':
        return B | C;
    case '2':
        return A | B | D | E | G;
    case '3':
        return A | B | C | D | G;
    case '4':
        return B | C | F | G;
    case '5':
        return A | C | D | F | G;
    case '6':
        return A | C | D | E | F | G;
    case '7':
        return A | B | C;
    case '8':
        return A | B | C | D | E | F | G;
    case '9':
        return A | B | C | D | F | G;
    case '-':
        return G;
    case '_':
        return D;
    case 'A':
    case 'a':
        return A | B | C | E | F | G;
    case 'b':
    case 'B':
        return C | D | E | F | G;
    case 'C':
        return A | D | E | F;
    case 'c':
        return D | E | G;
    case 'd':
    case 'D':
        return B | C | D | E | G;
    case 'E':
    case 'e':
        return A | D | E | F | G;
    case 'F':
    case 'f':
        return A | E | F | G;
    case 'H':
        return B | C | E | F | G;
    case 'h':
        return C | E | F | G;
    case 'L':
    case 'l':
        return D | E | F;
    case 'n':
    case 'N':
        return C | E | G;
    case 'o':
        return C | D | E | G;
    case 'O':
        return A | B | C | D | E | F;
    case 'P':
    case 'p':
        return A | B | E | F | G;
    case 'r':
    case 'R':
        return E | G;
    case 't':
    case 'T':
        return D | E | F | G;
    case 'U':
        return B | C | D | E | F;
    case 'u':
        return C | D | E;
    default:
        return 0;
    }
}

// "1.5" gives two cells, the first with its point lit; ".5" gives a blank with a point and then
// the 5; "1..2" gives three cells, the middle one blank with a point. A point after a colon also
// gets a blank of its own.
std::vector<kwxLCDDisplay::Cell> kwxLCDDisplay::Cells() const {
    std::vector<Cell> cells;
    for (wxUniChar ch : m_value) {
        if (ch == '.' || ch == ',') {
            // The point belongs to the digit before it; a point with no digit of its own
            // gets a blank position.
            if (!cells.empty() && !cells.back().colon && !cells.back().point)
                cells.back().point = true;
            else
                cells.push_back(Cell{' ', true, false});
        } else if (ch == ':') {
            cells.push_back(Cell{' ', false, true});
        } else {
            cells.push_back(Cell{ch, false, false});
        }
    }
    return cells;
}

int kwxLCDDisplay::SlotCount() const {
    const std::vector<Cell> cells = Cells();
    const int used = static_cast<int>(
        std::count_if(cells.begin(), cells.end(), [](const Cell& c) { return !c.colon; }));
    // A text longer than the digits set widens the read-out rather than losing its leading
    // digits: a cut-off number would read as a different value.
    return std::max(m_digits, used);
}

kwxLCDDisplay::Geometry kwxLCDDisplay::Measure(const std::vector<Cell>& cells, int slots,
                                               const wxSize& size) const {
    const int colons = static_cast<int>(
        std::count_if(cells.begin(), cells.end(), [](const Cell& c) { return c.colon; }));
    // For six digits without colons at 104 by 32, the margin is 3.84 and the room left 96.32 by
    // 24.32. The width then limits the digits, and digitW is 96.32 / 7.92, about 12.2. The lower
    // bounds keep the sizes positive in a tiny window.
    const double margin = std::max(2.0, size.y * kMargin);
    const double availH = std::max(1.0, size.y - 2 * margin);
    const double availW = std::max(1.0, size.x - 2 * margin);
    Geometry g;
    const double units = slots * (1 + kGap) + colons * kColon;
    // units is the row's width in digit widths, each slot counting its gap, so the smaller of the
    // two candidates fits both ways.
    g.digitW = std::min(availH * kAspect, availW / units);
    // A narrow read-out keeps some height: tall thin digits read better than tiny ones.
    g.digitH = std::min(availH, g.digitW / kAspect * 1.35);
    g.gap = g.digitW * kGap;
    g.colonW = g.digitW * kColon;
    const double total = g.digitW * units;
    // The total includes the gap after the last digit, which holds at most a point, so the row
    // moves right by about a third of that gap.
    g.x0 = size.x - margin - total + g.gap * 0.35;
    g.y0 = (size.y - g.digitH) / 2;
    return g;
}

std::vector<kwxLCDDisplay::Placed> kwxLCDDisplay::Place(const std::vector<Cell>& cells, int slots,
                                                        const Geometry& g) {
    // Blank positions fill the left; the text's digits and colons follow, right-aligned.
    std::vector<Placed> out;
    // slots comes from SlotCount and so is never below used. "12" in six slots gives four blanks
    // and then the two digits, which keeps the last digit in place as the text grows.
    const int used = static_cast<int>(
        std::count_if(cells.begin(), cells.end(), [](const Cell& c) { return !c.colon; }));
    double x = g.x0;
    for (int s = 0; s < slots - used; ++s) {
        out.push_back(Placed{x, Cell{}});
        x += g.digitW + g.gap;
    }
    for (const Cell& c : cells) {
        out.push_back(Placed{x, c});
        x += c.colon ? g.colonW : g.digitW + g.gap;
    }
    return out;
}

// Colons are passed over without being counted: with "12:30" in four positions, slot 2 is the '3'.
// Leading blanks do count. The rectangle is the upright box before the lean, so lit corners can
// reach slightly outside it; a slot out of range gives an empty rectangle.
wxRect kwxLCDDisplay::DigitRect(int slot, const wxSize& size) const {
    const std::vector<Cell> cells = Cells();
    const int slots = SlotCount();
    const Geometry g = Measure(cells, slots, size);
    int index = 0;
    for (const Placed& p : Place(cells, slots, g)) {
        if (p.cell.colon)
            continue;
        if (index++ == slot)
            return wxRect(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(g.y0)),
                          static_cast<int>(std::lround(g.digitW)),
                          static_cast<int>(std::lround(g.digitH)));
    }
    return wxRect();
}

void kwxLCDDisplay::Render(wxDC& dc, const wxSize& size) const {
    dc.SetBackground(wxBrush(FaceColour()));
    dc.Clear();
    dc.SetPen(*wxTRANSPARENT_PEN);

    const std::vector<Cell> cells = Cells();
    const int slots = SlotCount();
    const Geometry g = Measure(cells, slots, size);
    // The floor keeps the bars visible when the digits are very small.
    const double t = std::max(1.5, g.digitW * kThickness);
    const double midY = g.y0 + g.digitH / 2;
    const double dot = t * 1.2;

    const wxBrush lit(LitColour()), unlit(UnlitColour());
    auto draw = [&](const std::vector<Pt>& pts, bool on) {
        dc.SetBrush(on ? lit : unlit);
        FillPolygon(dc, pts, midY, kSlant);
    };

    for (const Placed& p : Place(cells, slots, g)) {
        if (p.cell.colon) {
            // The space around a colon runs from the previous digit's right edge, one gap before
            // p.x, to p.x + colonW. Its middle is therefore half a gap left of the cell's own
            // centre.
            const double cx = p.x + g.colonW / 2 - g.gap / 2;
            draw(Square(cx, g.y0 + g.digitH * 0.3, dot), true);
            draw(Square(cx, g.y0 + g.digitH * 0.7, dot), true);
            continue;
        }
        const unsigned mask = SegmentMask(p.cell.ch);
        // The centre lines are inset by half a thickness so that the bars stay inside the digit
        // box before the lean.
        const double l = p.x + t / 2, r = p.x + g.digitW - t / 2;
        const double top = g.y0 + t / 2, bottom = g.y0 + g.digitH - t / 2;
        const std::vector<Pt> segments[7] = {
            Bar({l, top}, {r, top}, t),     Bar({r, top}, {r, midY}, t),
            Bar({r, midY}, {r, bottom}, t), Bar({l, bottom}, {r, bottom}, t),
            Bar({l, midY}, {l, bottom}, t), Bar({l, top}, {l, midY}, t),
            Bar({l, midY}, {r, midY}, t)};
        // All seven bars are drawn for every position, so blanks show as unlit digits.
        for (int s = 0; s < 7; ++s)
            draw(segments[s], (mask >> s) & 1u);
        // The point sits in the gap with its base level with the digit's, and is drawn unlit when
        // the cell has none.
        draw(Square(p.x + g.digitW + g.gap / 2, g.y0 + g.digitH - dot / 2, dot), p.cell.point);
    }
}

void kwxLCDDisplay::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    Render(dc, GetClientSize());
}

kwxLCDClock::kwxLCDClock(wxWindow* parent, const wxPoint& pos, const wxSize& size)
    : kwxLCDDisplay(parent, pos, size) {}

wxString kwxLCDClock::FormatSeconds(long seconds) {
    // The remainder takes the sign of the dividend, so a negative one needs a day added: -1
    // becomes 86399 and shows as 23:59:59. 90061 leaves 3661 and shows as 01:01:01.
    long s = seconds % 86400;
    if (s < 0)
        s += 86400;
    return wxString::Format("%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
}

void kwxLCDClock::SetSeconds(long seconds) {
    SetValue(FormatSeconds(seconds));
}
