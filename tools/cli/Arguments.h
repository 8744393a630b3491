#pragma once
// Values of the command line that CLI11 does not read by itself: decimal numbers in any locale
// and time spans (unit names come from units/).

#include "analysis/FlowTest.h"

#include <optional>
#include <string>

// A finite decimal number with "." as decimal separator, the whole text.
std::optional<double> ParseDecimal(const std::string& text);
// "T0:T1", seconds from the recording's start, both finite and not negative, in either order.
std::optional<TimeSpan> ParseTimeSpan(const std::string& text);
