#pragma once
// A text cell of a CSV file as both CSV writers (a recording's, the register's) write it.

#include <string>

// A text a spreadsheet would read as a formula (= + - @ first, or a tab or carriage return
// that some of them skip) starts with a single quote, so that it opens as the text it is.
std::string SpreadsheetSafe(const std::string& text);

// The cell guarded as above and quoted as RFC 4180 does where it holds a comma, a double
// quote or a line break (each quote inside doubled); any other cell stays as it is.
std::string CsvTextCell(const std::string& text);
