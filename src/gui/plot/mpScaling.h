#pragma once
// The canvas's sizes at the screen's resolution. Every fixed size of the graph (fonts, margins,
// tick lengths, offsets, boxes, pen widths, grab distances) is given for a 96-DPI screen and
// drawn times the canvas's draw scale: 1 at 96 DPI, 1.5 at 144 DPI.
//
// Fonts are given in points, and each kind of device context already draws them at a size of
// its own: wxMSW at the resolution the context reports (a window's, a memory context's own,
// the screen's on a printer), GTK at its font resolution (GDK_DPI_SCALE, Xft.dpi) in every
// context but the printer's, an SVG file at 96 DPI. A font is enlarged only by what its
// context leaves out.

#include <wx/string.h>

class wxDC;
class wxWindow;

// How much larger than on a 96-DPI screen the text of a window is drawn, in the window's own
// pixels: the factor the graph's fixed sizes follow there. GTK scales a whole window by itself
// (GDK_SCALE) and leaves its pixels at 96 DPI; there only a larger font resolution counts.
// Rounded to quarters, as the screens' scale settings go.
double mpWindowDrawScale(const wxWindow& window);

// How much larger than on a 96-DPI screen `dc` draws a font given in points, in its logical
// units.
double mpTextScale(const wxDC& dc);

// wxDC::DrawRotatedText: (x, y) is where the text's top left corner goes. A graphics context on
// cairo's win32 fonts (the PDF capture on Windows) reports no ascent for turned text and puts
// its baseline at (x, y), half the letters beyond the edge of the page; there the text is moved
// back by the ascent it lost.
void mpDrawRotatedText(wxDC& dc, const wxString& text, int x, int y, double degrees);
