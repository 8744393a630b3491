/*
 * Draws the status line: Bar turns a fraction into text and passes it to Line, which does the
 * drawing and sets the flag that lets Finish clear the line once, or do nothing if none was drawn.
 */
#include "Progress.h"

#include <algorithm>
#include <cmath>

void TerminalProgress::Bar(double fraction, const std::string& label) {
    constexpr int kWidth = 30;
    // Keeps filled within 0 to 30; beyond that, a negative count cast to size_t would ask for a
    // huge string.
    fraction = std::clamp(fraction, 0.0, 1.0);
    const int filled = static_cast<int>(std::lround(fraction * kWidth));
    std::string text = "[" + std::string(static_cast<size_t>(filled), '#') +
                       std::string(static_cast<size_t>(kWidth - filled), ' ') + "] ";
    const int percent = static_cast<int>(std::lround(fraction * 100));
    // Pads the number to three places, so the label does not shift between 9% and 100%.
    text += std::string(percent < 10    ? 2
                        : percent < 100 ? 1
                                        : 0,
                        ' ') +
            std::to_string(percent) + "% " + label;
    Line(text);
}

void TerminalProgress::Line(const std::string& text) {
    if (!terminal)
        return;
    // Carriage return and erase-to-end-of-line: the line is redrawn in place.
    err << "\r\033[K" << text << std::flush;
    shown = true;
}

void TerminalProgress::Finish() {
    if (!shown)
        return;
    err << "\r\033[K" << std::flush;
    shown = false;
}
