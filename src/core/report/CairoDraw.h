#pragma once
// Small drawing helpers shared by the report's pages and charts: colours, fonts, aligned text
// and tick steps, all on a cairo context whose units are points.

#include <wx/string.h>

#include <cairo.h>

namespace draw {

struct Rgb {
    double r, g, b;
};

void SetColour(cairo_t* cr, Rgb c, double alpha = 1.0);
// DejaVu Sans, which has every Czech letter.
void Font(cairo_t* cr, double size, bool bold = false);
double TextWidth(cairo_t* cr, const wxString& text);
// Text with its baseline at y; align 0 left, 1 centred, 2 right of x.
void Text(cairo_t* cr, double x, double y, const wxString& text, int align = 0);
// A number with a point and `decimals` decimals.
wxString Fixed(double v, int decimals);
// A tick step of 1, 2 or 5 times a power of ten giving about `count` steps over the range.
double NiceStep(double range, int count);
// The smallest round value (1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6, 8 times a power of ten) not below v.
double NiceCeiling(double v);

} // namespace draw
