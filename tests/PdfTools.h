#pragma once
// What poppler's pdfinfo and pdftotext say about a PDF file: the tests read reports and
// pictures the way a user's viewer would.

#include <cstdio>
#include <string>

namespace pdftools {

// poppler's tools and Python are Linux programs, which a test run under Wine cannot start:
// there the tests check that a PDF was written, and scripts/windows.sh reads the reports made
// on Windows with poppler.
#ifdef _WIN32
constexpr bool kCanRead = false;
#else
constexpr bool kCanRead = true;
#endif

inline bool IsPdf(const std::string& path) {
    char head[5] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return n == sizeof head && std::string(head, sizeof head) == "%PDF-";
}

// Standard output of a shell command (its standard error discarded).
inline std::string Run(const std::string& command) {
    std::string out;
#ifdef _WIN32
    FILE* pipe = _popen((command + " 2>NUL").c_str(), "r");
#else
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
#endif
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
#ifdef _WIN32
    _pclose(pipe);
#else
    pclose(pipe);
#endif
    return out;
}

inline std::string Quote(const std::string& path) {
    std::string q = "'";
    for (char c : path)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string Info(const std::string& path) {
    return Run("pdfinfo " + Quote(path));
}

// The text with the layout kept, so that a table row stays on one line.
inline std::string Text(const std::string& path) {
    return Run("pdftotext -layout " + Quote(path) + " -");
}

// The value of one pdfinfo line ("Pages", "Page size"), blanks around it removed.
inline std::string InfoField(const std::string& info, const std::string& field) {
    const std::string key = "\n" + field + ":";
    const size_t at = ("\n" + info).find(key);
    if (at == std::string::npos)
        return "";
    size_t begin = at + key.size() - 1;
    size_t end = info.find('\n', begin);
    std::string value =
        info.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    const size_t first = value.find_first_not_of(' ');
    return first == std::string::npos ? "" : value.substr(first);
}

} // namespace pdftools
