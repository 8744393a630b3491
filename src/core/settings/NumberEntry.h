#pragma once
// Numbers as the user types them into a field and as a field shows them. Pure functions for
// every dialog with a numeric field.

#include <string>

// Reads a plain decimal number: an optional sign, digits with at most one decimal point or
// decimal comma ("1100.5" and "1100,5" alike), blanks around it ignored. Anything else
// (empty text, letters, exponents, a second separator, a thousands separator) is refused with
// false and leaves value alone.
bool ParseNumberEntry(const std::string& text, double& value);

// The value as a field shows it: the shortest text that reads back as the same float, without
// exponent or trailing zeros ("0", "1100.5", "-2.25").
std::string FormatNumberEntry(float value);
