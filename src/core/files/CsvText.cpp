/*
 * Makes a CSV cell by guarding first and quoting second, so the guard's single quote lands inside
 * the double quotes: =A1,B1 becomes "'=A1,B1".
 */
#include "files/CsvText.h"

#include <cstring>

std::string SpreadsheetSafe(const std::string& s) {
    if (!s.empty() && std::strchr("=+-@\t\r", s[0]) != nullptr)
        return "'" + s;
    return s;
}

std::string CsvTextCell(const std::string& text) {
    const std::string s = SpreadsheetSafe(text);
    if (s.find_first_of(",\"\r\n") == std::string::npos)
        return s;
    std::string quoted = "\"";
    for (char c : s) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}
