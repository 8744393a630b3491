/*
 * Thin helpers over a cairo context that share its state: Font and SetColour set what later Text
 * calls draw with, and TextWidth measures in the font last set, so Font must come before both.
 * NiceStep and NiceCeiling choose round numbers for axes and touch no context.
 */
#include "report/CairoDraw.h"

#include "i18n/NumberText.h"

#include <cmath>

namespace draw {

void SetColour(cairo_t* cr, Rgb c, double alpha) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void Font(cairo_t* cr, double size, bool bold) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

double TextWidth(cairo_t* cr, const wxString& text) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.utf8_str(), &e);
    return e.x_advance;
}

void Text(cairo_t* cr, double x, double y, const wxString& text, int align) {
    if (align != 0)
        x -= TextWidth(cr, text) * (align == 1 ? 0.5 : 1.0);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.utf8_str());
}

wxString Fixed(double v, int decimals) {
    return ShownNumber(v, decimals);
}

double NiceStep(double range, int count) {
    if (!(range > 0) || !std::isfinite(range))
        return 1;
    const double raw = range / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // A range of 110 in 5 steps: raw is 22 and power 10, so 10 and 20 are too small and the step
    // is 50.
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * power)
            return m * power;
    return 10 * power;
}

double NiceCeiling(double v) {
    if (!(v > 0) || !std::isfinite(v))
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(v)));
    // The small tolerance keeps a v that rounding put just above a round value from jumping to the
    // next; 130 gives 150.
    for (double m : {1.0, 1.2, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0})
        if (v <= m * power * (1 + 1e-12))
            return m * power;
    return 10 * power;
}

} // namespace draw
