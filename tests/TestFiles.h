#pragma once
// Small file helpers shared by the tests.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// A new empty folder under /tmp whose name starts with prefix.
inline std::string MakeTempDir(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    return ::mkdtemp(&pattern[0]) ? pattern : std::string();
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

#ifdef PULVANE_TEST_DATA
// The path of a file in tests/data.
inline std::string TestDataFile(const std::string& name) {
    return std::string(PULVANE_TEST_DATA) + "/" + name;
}
#endif
