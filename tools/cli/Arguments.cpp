/*
 * Turns command-line text into numbers and time spans and returns nothing for text it cannot read
 * to the end; a span passes both sides of its first colon through the decimal reader.
 */
#include "Arguments.h"

#include <charconv>
#include <cmath>

std::optional<double> ParseDecimal(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const char* begin = text.data();
    // from_chars accepts a minus but no leading plus.
    if (begin != end && *begin == '+')
        ++begin;
    const auto r = std::from_chars(begin, end, value);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<TimeSpan> ParseTimeSpan(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const std::optional<double> t0 = ParseDecimal(text.substr(0, colon));
    const std::optional<double> t1 = ParseDecimal(text.substr(colon + 1));
    if (!t0 || !t1 || *t0 < 0 || *t1 < 0)
        return std::nullopt;
    return TimeSpan{*t0, *t1};
}
