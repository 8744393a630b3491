/*
 * Converts between the text of a numeric field and its value, without regard to the locale.
 * Reading first rebuilds the text in one plain form, with a point as separator and no plus sign,
 * and only then converts it; writing gives a form the reader accepts.
 */
#include "settings/NumberEntry.h"

#include <charconv>
#include <cmath>

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
} // namespace

bool ParseNumberEntry(const std::string& text, double& value) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    std::string number;
    size_t i = begin;
    if (i < end && (text[i] == '-' || text[i] == '+')) {
        if (text[i] == '-')
            number += '-';
        // The plus sign is dropped because from_chars does not accept one.
        ++i;
    }
    int digits = 0, separators = 0;
    for (; i < end; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            number += c;
            ++digits;
        } else if ((c == '.' || c == ',') && separators == 0) {
            number += '.';
            ++separators;
        } else {
            return false;
        }
    }
    // Refuses a lone sign or separator such as "-" or ",".
    if (digits == 0)
        return false;
    double read = 0;
    const char* first = number.data();
    const char* last = number.data() + number.size();
    // from_chars takes neither a leading point nor a trailing one after the sign; give it "0".
    std::string padded;
    if (number.find('.') != std::string::npos) {
        padded = number;
        // Fills in the missing side of the point: ",5" has become ".5" and turns into "0.5", "-.5"
        // into "-0.5", and "5," into "5.0".
        const size_t point = padded.find('.');
        if (point + 1 == padded.size())
            padded += '0';
        if (point == 0 || (point == 1 && padded[0] == '-'))
            padded.insert(point, "0");
        first = padded.data();
        last = padded.data() + padded.size();
    }
    const auto result = std::from_chars(first, last, read, std::chars_format::fixed);
    // A number too large for a double is refused here, and value is still untouched.
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

std::string FormatNumberEntry(float value) {
    // Negative zero equals 0 too, so it shows as "0" and not "-0".
    if (value == 0 || !std::isfinite(value))
        return "0";
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return "0";
    return std::string(text, result.ptr);
}
