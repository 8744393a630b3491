#include "plot/mpTicks.h"

#include <wx/datetime.h>

namespace {
// ln 5, as the axes have always used it.
const double kLn5 = 1.609437912;

bool WholeSeconds(double seconds, wxLongLong& whole) {
    if (!(std::fabs(seconds) < 9.0e15))
        return false;
    whole = static_cast<long long>(seconds); // toward zero
    return true;
}
} // namespace

mpTickSpacing mpComputeTickSpacing(double scale) {
    mpTickSpacing spacing;
    if (!(scale > 0) || !std::isfinite(scale))
        return spacing;
    const double d = std::floor(std::log(128.0 / scale) / kLn5);
    // The exact power of 5: e^(kLn5 * d) falls a hair short of it (124.9999999 for 125),
    // which put ticks a pixel off and made whole-second labels read 02:04 instead of 02:05.
    const double step = std::pow(5.0, d);
    if (!std::isfinite(step) || !(step > 0) || std::fabs(d) > 1000)
        return spacing;
    spacing.valid = true;
    spacing.exponent = static_cast<int>(d);
    spacing.step = step;
    return spacing;
}

wxString mpElapsedTimeLabel(double seconds) {
    wxLongLong whole;
    if (!WholeSeconds(seconds, whole))
        return wxString();
    // Before the start the time counts back from it: -75 s is "-00:01:15", not the clock
    // time a minute and a quarter before midnight.
    const bool before = whole < 0;
    const long long s = (before ? -whole.GetValue() : whole.GetValue()) % 86400;
    const int h = static_cast<int>(s / 3600);
    const int m = static_cast<int>(s / 60 % 60);
    const int sec = static_cast<int>(s % 60);
    if (before)
        return wxString::Format("-%02d:%02d:%02d", h, m, sec);
    if (h != 0)
        return wxString::Format("%02d:%02d:%02d", h, m, sec);
    return wxString::Format("%02d:%02d", m, sec);
}

wxString mpClockTimeLabel(const wxDateTime& base, double seconds) {
    wxLongLong whole;
    if (!base.IsValid() || !WholeSeconds(seconds, whole))
        return wxString();
    return (base + wxTimeSpan::Seconds(whole)).Format("%H:%M:%S");
}

wxString mpDateLabel(const wxDateTime& base, double seconds) {
    wxLongLong whole;
    if (!base.IsValid() || !WholeSeconds(seconds, whole))
        return wxString();
    return (base + wxTimeSpan::Seconds(whole)).Format("%d\\%m\\%y");
}
