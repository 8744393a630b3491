#pragma once
// Small file helpers shared by the tests.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>
#ifndef _WIN32
#include <unistd.h>
#endif

// Folders made by MakeTempDir are removed when the test program ends, so that thousands of
// test runs do not fill the temporary folder.
inline void RemoveTempDirAtExit(const std::string& dir) {
    static std::vector<std::string> dirs;
    static const bool registered = [] {
        std::atexit([] {
            for (const auto& d : dirs) {
                std::error_code ec;
                std::filesystem::remove_all(std::filesystem::u8path(d), ec);
            }
        });
        return true;
    }();
    (void)registered;
    if (!dir.empty())
        dirs.push_back(dir);
}

#ifdef _WIN32
#include <random>

// A new empty folder in the user's temporary folder whose name starts with prefix (UTF-8,
// forward slashes, as the program's own paths are).
inline std::string MakeTempDir(const std::string& prefix) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec)
        return std::string();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path dir = base / (prefix + "-" + std::to_string(random() % 1000000000u));
        if (fs::create_directory(dir, ec)) {
            std::string utf8 = dir.generic_u8string();
            RemoveTempDirAtExit(utf8);
            return utf8;
        }
    }
    return std::string();
}

// POSIX environment calls for the tests that set variables.
inline int setenv(const char* name, const char* value, int) {
    return ::_putenv_s(name, value);
}
inline int unsetenv(const char* name) {
    return ::_putenv_s(name, "");
}
#else
// A new empty folder under /tmp whose name starts with prefix.
inline std::string MakeTempDir(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (!::mkdtemp(&pattern[0]))
        return std::string();
    RemoveTempDirAtExit(pattern);
    return pattern;
}
#endif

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

// Text as the program writes it into a text file on this platform: CR LF line ends on
// Windows.
inline std::string PlatformLines(const std::string& text) {
#ifdef _WIN32
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
#else
    return text;
#endif
}

// The names in a folder, sorted, one per line.
inline std::string FolderListing(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(dir), ec))
        names.push_back(entry.path().filename().u8string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& name : names)
        out += name + "\n";
    return out;
}

#ifndef _WIN32
// Permission checks as an ordinary user meets them while this object lives: root passes every
// one, so a test run as root takes the effective user id of "nobody" (65534) and gets its own
// back afterwards. Active() is false when the id could not be changed.
class AsOrdinaryUser {
public:
    AsOrdinaryUser() : switched_(::geteuid() == 0 && ::seteuid(65534) == 0) {}
    ~AsOrdinaryUser() {
        if (switched_ && ::seteuid(0) != 0)
            std::abort();
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;
    bool Active() const { return ::geteuid() != 0; }

private:
    bool switched_;
};
#endif

#ifdef PULVANE_TEST_DATA
// The path of a file in tests/data.
inline std::string TestDataFile(const std::string& name) {
    return std::string(PULVANE_TEST_DATA) + "/" + name;
}
#endif
