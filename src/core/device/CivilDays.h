#pragma once
// Days between civil dates without a time zone or a library: the logger's clock, the virtual
// logger and spreadsheet dates count days this way. Header of constexpr code alone, so that the
// virtual logger can use it without linking the program's core.

#include <cstdint>

// Days since 1970-01-01 of a civil date (proleptic Gregorian, month 1-12; H. Hinnant's
// algorithm).
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
