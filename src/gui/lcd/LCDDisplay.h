#pragma once
// Seven-segment read-outs: a number display and a clock display.
//
// The segments are drawn as polygons, lit in a bright colour on a dark face with the unlit
// segments faintly visible, like the LCD panel of a meter. The text is right-aligned in the
// number of digit positions set; a '.' lights the decimal point of the digit before it and a
// ':' is drawn as a narrow colon between digits. Characters without a seven-segment form show
// as blank.

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/window.h>

#include <vector>

class kwxLCDDisplay : public wxWindow {
public:
    kwxLCDDisplay(wxWindow* parent, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize);
    void SetNumberDigits(int digits);
    int GetNumberDigits() const { return m_digits; }
    // The text shown: digits, '.', ':', '-', ' ' and the letters that have a segment form.
    void SetValue(const wxString& value);
    const wxString& GetValue() const { return m_value; }

    // Draws the read-out into dc as it appears in a window of the given size.
    void Render(wxDC& dc, const wxSize& size) const;
    // Where the digit position slot (0 = leftmost of the positions laid out) lies.
    wxRect DigitRect(int slot, const wxSize& size) const;
    // Number of digit positions laid out: the digits set, or more when the text needs them.
    int SlotCount() const;

    // The segments a character lights: bit 0 = top (a), then b, c, d, e, f, g (middle).
    static unsigned SegmentMask(wxUniChar ch);

    static const wxColour& FaceColour();
    static const wxColour& LitColour();
    static const wxColour& UnlitColour();

protected:
    wxSize DoGetBestSize() const override;

private:
    struct Cell {
        wxUniChar ch = ' ';
        bool point = false;
        bool colon = false;
    };
    struct Geometry {
        double x0 = 0, y0 = 0; // top left of the first slot
        double digitW = 0, digitH = 0, gap = 0, colonW = 0;
    };

    struct Placed {
        double x; // left edge of the cell
        Cell cell;
    };

    std::vector<Cell> Cells() const;
    static std::vector<Placed> Place(const std::vector<Cell>& cells, int slots, const Geometry& g);
    Geometry Measure(const std::vector<Cell>& cells, int slots, const wxSize& size) const;
    void OnPaint(wxPaintEvent& event);

    int m_digits = 6;
    wxString m_value;
};

class kwxLCDClock : public kwxLCDDisplay {
public:
    kwxLCDClock(wxWindow* parent, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);
    // Shows a number of seconds as "%H:%M:%S"; hours count modulo 24, negative values wrap.
    void SetSeconds(long seconds);
    // The text SetSeconds shows.
    static wxString FormatSeconds(long seconds);
};
