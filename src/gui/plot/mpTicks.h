#pragma once
// Tick spacing and tick labels of the plot axes.

#include <wx/datetime.h>
#include <wx/string.h>

#include <cmath>

// The largest power of 5 that is at most 128 pixels long at `scale` pixels per unit.
struct mpTickSpacing {
    bool valid = false; // false for a scale that is zero, negative or not finite
    int exponent = 0;   // step = 5^exponent
    double step = 0;
};

mpTickSpacing mpComputeTickSpacing(double scale);

// Calls tick(n) for n = first, first + step, ... while n < center + endPixels / scale, where
// first is the multiple of step just below center - extentPixels / scale.
template <class F>
void mpForEachTick(const mpTickSpacing& spacing, double center, double extentPixels,
                   double endPixels, double scale, F tick) {
    if (!spacing.valid)
        return;
    const double step = spacing.step;
    const double first = std::floor((center - extentPixels / scale) / step) * step;
    const double last = center + endPixels / scale;
    if (!std::isfinite(first) || !std::isfinite(last))
        return;
    // Ticks are at least 25 pixels apart, so a few thousand cover any screen; the bound also
    // stops a view so far out that adding the step no longer changes the value.
    const double count = (last - first) / step;
    if (!(count < 10000))
        return;
    for (int i = 0; i <= static_cast<int>(count) + 1; ++i) {
        double n = first + i * step;
        if (!(n < last))
            break;
        if (std::fabs(n) < step * 1e-9)
            n = 0; // no "-0.0" from rounding
        tick(n);
    }
}

// Elapsed time of `seconds` (whole seconds, wrapping after 24 h): "%H:%M:%S", or "%M:%S" in
// the first hour; before the start "-%H:%M:%S" of the time to go. Independent of the time
// zone.
wxString mpElapsedTimeLabel(double seconds);
// Clock time and date of base + whole seconds, in local time: "%H:%M:%S" and "%d\%m\%y".
wxString mpClockTimeLabel(const wxDateTime& base, double seconds);
wxString mpDateLabel(const wxDateTime& base, double seconds);
