/*
 * Keeps the program's settings as seven integers, one per line, in a file in the user's
 * configuration folder. LoadSettingsFile reads the bytes and hands them to ParseSettings, which
 * fills the fields in line order; SaveSettingsFile goes the other way through FormatSettings, so
 * both must keep the same order. Reading starts from the defaults, so a short or damaged file
 * still leaves usable settings. TheSettings holds the one instance that callers share.
 */
#include "app/AppSettings.h"

#include "recordings/SafeFile.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

// Created on the first call and shared by reference, so a change made by one caller is seen by the
// others.
AppSettings& TheSettings() {
    static AppSettings settings;
    return settings;
}

std::string SettingsFilePath() {
    wxStandardPaths& paths = wxStandardPaths::Get();
    // The layout decides what GetUserConfigDir returns, so it has to be set before the path is
    // built.
    paths.SetFileLayout(wxStandardPaths::FileLayout_XDG);
    wxFileName name(paths.GetUserConfigDir(), "ktxv48.ini");
    return std::string(name.GetFullPath().fn_str());
}

namespace {

// One decimal integer: leading white space skipped, optional sign, digits. Returns false when
// the text at pos is not a number; pos moves past the number and the rest of its line.
bool ReadLineInteger(const char* data, size_t size, size_t& pos, long long& value) {
    // Line breaks count as white space here, so blank lines are skipped and a caller's line number
    // counts values, not physical lines.
    while (pos < size && (data[pos] == ' ' || data[pos] == '\t' || data[pos] == '\r' ||
                          data[pos] == '\n' || data[pos] == '\v' || data[pos] == '\f'))
        ++pos;
    size_t p = pos;
    bool negative = false;
    if (p < size && (data[p] == '-' || data[p] == '+')) {
        negative = data[p] == '-';
        ++p;
    }
    size_t digitsStart = p;
    unsigned long long magnitude = 0;
    while (p < size && data[p] >= '0' && data[p] <= '9') {
        if (magnitude < (1ULL << 62))
            magnitude = magnitude * 10 + static_cast<unsigned>(data[p] - '0');
        ++p;
    }
    // A lone sign ends here too. pos then stands on the offending text, or at size when only white
    // space was left, which is how ParseSettings tells the two cases apart.
    if (p == digitsStart)
        return false;
    value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    // Text after the number is dropped: "1 metric" reads as 1. The line break itself stays for the
    // next call to skip.
    while (p < size && data[p] != '\n')
        ++p;
    pos = p;
    return true;
}

} // namespace

SettingsReadResult ParseSettings(const char* data, size_t size, AppSettings& settings) {
    settings = AppSettings();
    SettingsReadResult result;
    result.opened = true;
    size_t pos = 0;
    for (int line = 1; line <= 7; ++line) {
        long long v = 0;
        if (!ReadLineInteger(data, size, pos, v)) {
            // This field and every later one keep the defaults set above.
            result.description = pos >= size ? "file ends before line " + std::to_string(line)
                                             : "line " + std::to_string(line) + " is not a number";
            return result;
        }
        // The byte fields keep only the low eight bits, so 256 becomes 0 and -1 becomes 255; for
        // the switches, nonzero means on.
        switch (line) {
        case 1: settings.metric = static_cast<uint8_t>(v & 0xFF); break;
        case 2: settings.pressureUnit = static_cast<uint8_t>(v & 0xFF); break;
        case 3: settings.firmwareVersion = static_cast<int32_t>(v); break;
        case 4: settings.showTips = v != 0; break;
        case 5: settings.flowUnit = static_cast<uint8_t>(v & 0xFF); break;
        case 6: settings.loggerFixesFlowUnit = v != 0; break;
        case 7: settings.absoluteTime = v != 0; break;
        }
        result.linesRead = line;
    }
    return result;
}

SettingsReadResult LoadSettingsFile(const std::string& path, AppSettings& settings) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        settings = AppSettings();
        return SettingsReadResult();
    }
    // A settings file is seven short lines; anything past a few kilobytes is not ours.
    std::string text;
    text.resize(4096);
    in.read(&text[0], static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer makes read fail, yet gcount still tells how many bytes
    // arrived.
    text.resize(static_cast<size_t>(in.gcount()));
    return ParseSettings(text.data(), text.size(), settings);
}

std::string FormatSettings(const AppSettings& s) {
    char text[160];
    // Seven integers of at most 11 characters, their line breaks and the final zero take 85 bytes,
    // so the buffer is not exceeded.
    std::snprintf(text, sizeof text, "%d\n%d\n%d\n%d\n%d\n%d\n%d\n", s.metric, s.pressureUnit,
                  s.firmwareVersion, s.showTips ? 1 : 0, s.flowUnit,
                  s.loggerFixesFlowUnit ? 1 : 0, s.absoluteTime ? 1 : 0);
    return text;
}

bool MakeSettingsFolder(const std::string& path, std::string* error) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has no parent folder, so there is nothing to create.
    if (folder.empty())
        return true;
    std::error_code failure;
    if (std::filesystem::is_directory(folder, failure))
        return true;
    std::filesystem::create_directories(folder, failure);
    if (failure || !std::filesystem::is_directory(folder)) {
        if (error)
            *error = folder.string() + ": " +
                     (failure ? failure.message() : std::string("not a folder"));
        return false;
    }
    return true;
}

bool SaveSettingsFile(const std::string& path, const AppSettings& settings, std::string* error) {
    // MakeSettingsFolder has already filled in error when it fails.
    if (!MakeSettingsFolder(path, error))
        return false;
    SafeFile file(path);
    bool ok = file.Open();
    if (ok) {
        const std::string text = FormatSettings(settings);
        file.Write(text.data(), text.size());
        ok = file.Commit();
    }
    if (!ok && error)
        *error = path + ": " + file.Error();
    return ok;
}
