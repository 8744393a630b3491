#include "plot/mpScaling.h"

#include <wx/dc.h>
#include <wx/dcprint.h>
#include <wx/dcscreen.h>
#include <wx/dcsvg.h>
#include <wx/graphics.h>
#include <wx/math.h>
#include <wx/window.h>

#include <algorithm>
#include <cmath>

#ifdef __WXGTK__
#include <gdk/gdk.h>
#endif

namespace {
#ifdef __WXGTK__
// GTK's font resolution, in dots per inch of the window's logical pixels.
double FontResolution() {
    GdkScreen* screen = gdk_screen_get_default();
    const double dpi = screen ? gdk_screen_get_resolution(screen) : -1;
    return dpi > 0 ? dpi : 96.0;
}
#endif
} // namespace

double mpWindowDrawScale(const wxWindow& window) {
#ifdef __WXGTK__
    (void)window;
    const double raw = FontResolution() / 96.0;
#else
    const double raw = window.GetDPIScaleFactor() / window.GetContentScaleFactor();
#endif
    if (!(raw > 0) || !std::isfinite(raw))
        return 1.0;
    return std::clamp(std::round(raw * 4) / 4, 0.5, 4.0);
}

double mpTextScale(const wxDC& dc) {
    // wxSVGFileDC writes font sizes in points and measures text at 96 DPI.
    if (dynamic_cast<const wxSVGFileDC*>(&dc))
        return 1.0;
#ifdef __WXGTK__
    // wxWidgets' printer context sizes fonts as a 96-DPI screen would.
    if (dynamic_cast<const wxPrinterDC*>(&dc))
        return 1.0;
    return FontResolution() / 96.0;
#elif defined(__WXMSW__)
    // A printer sizes fonts for the pixels of the screen (wxWidgets' rule on Windows, which
    // the printout's scale relies on).
    if (dynamic_cast<const wxPrinterDC*>(&dc)) {
        static const int screen = wxScreenDC().GetPPI().y;
        return screen > 0 ? screen / 96.0 : 1.0;
    }
    // A window's context at the window's resolution, a graphics context at its own (a cairo
    // surface: 96 DPI), a memory context at the one it reports, which under Wine stays 96
    // whatever the screen has.
    const int ppi = dc.GetPPI().y;
    return ppi > 0 ? ppi / 96.0 : 1.0;
#else
    (void)dc;
    return 1.0;
#endif
}

void mpDrawRotatedText(wxDC& dc, const wxString& text, int x, int y, double degrees) {
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    if (gc && !text.empty() && dc.GetBackgroundMode() == wxBRUSHSTYLE_TRANSPARENT) {
        const double angle = wxDegToRad(degrees);
        double w = 0, h = 0, descent = 0, leading = 0;
        gc->GetTextExtent(text, &w, &h, &descent, &leading);
        const double ascent = h - descent;
        gc->PushState();
        gc->Rotate(-angle);
        double turnedW = 0, turnedH = 0, turnedDescent = 0;
        gc->GetTextExtent(text, &turnedW, &turnedH, &turnedDescent, &leading);
        gc->PopState();
        // The context lays the baseline the ascent it reports below the corner.
        const double turnedAscent = turnedH - turnedDescent;
        if (ascent > 0 && turnedAscent < ascent / 2) {
            gc->PushState();
            gc->Translate(x, y);
            gc->Rotate(-angle);
            gc->DrawText(text, 0, ascent - turnedAscent);
            gc->PopState();
            return;
        }
    }
    dc.DrawRotatedText(text, x, y, degrees);
}
