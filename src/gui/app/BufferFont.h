#pragma once
// Fonts for drawing into a buffer (a memory DC). wxMSW sizes a font for the window a DC
// belongs to; a memory DC belongs to none and takes the DPI its own device reports, which can
// be less than the window's screen has (on another monitor, or under Wine): the font is
// enlarged to the window's DPI. Elsewhere (GTK scales by itself) the font stays as it is.

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/window.h>

inline wxFont BufferFont(const wxWindow& window, const wxDC& dc, const wxFont& font) {
#ifdef __WXMSW__
    if (font.IsOk() && dynamic_cast<const wxMemoryDC*>(&dc)) {
        const int screen = window.GetDPI().y, drawn = dc.GetPPI().y;
        if (screen > 0 && drawn > 0 && screen != drawn)
            return font.Scaled(static_cast<float>(screen) / drawn);
    }
#else
    (void)window;
    (void)dc;
#endif
    return font;
}
