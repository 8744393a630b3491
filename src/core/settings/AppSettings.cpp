#include "settings/AppSettings.h"
#include "files/FileNameBytes.h"

#include "files/SafeFile.h"

#include "files/ReadOnlyOpen.h"
#include "i18n/Translate.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

AppSettings& TheSettings() {
    static AppSettings settings;
    return settings;
}

std::string SettingsFilePath() {
    wxStandardPaths& paths = wxStandardPaths::Get();
    paths.SetFileLayout(wxStandardPaths::FileLayout_XDG);
    // Windows names no application data folder for an account without a profile: then there
    // is no settings file (the current folder is not this user's).
    const wxString folder = paths.GetUserConfigDir();
    if (folder.empty())
        return std::string();
    wxFileName name(folder, "ktxv48.ini");
    return FileNameBytes(name.GetFullPath());
}

namespace {

// A settings file is seven short lines; past this many bytes the rest is not read.
constexpr uint64_t kMostBytesRead = 64ull << 20;

// The bytes of the file, from memory or read through a small buffer, so that a huge line
// costs no memory.
class SettingsBytes {
public:
    SettingsBytes(const char* data, size_t size) : next(data), end(data + size) {}
    explicit SettingsBytes(int fd) : fd(fd), buffer(new char[kBuffer]) {}

    // The next byte, or -1 at the end.
    int Peek() {
        if (next == end && !Refill())
            return -1;
        return static_cast<unsigned char>(*next);
    }
    void Skip() { ++next; }

private:
    static constexpr size_t kBuffer = 1 << 16;

    bool Refill() {
        if (fd < 0 || total >= kMostBytesRead)
            return false;
        ssize_t n;
        do
            n = ::read(fd, buffer.get(), kBuffer);
        while (n < 0 && errno == EINTR);
        if (n <= 0)
            return false;
        total += static_cast<uint64_t>(n);
        next = buffer.get();
        end = next + n;
        return true;
    }

    const char* next = nullptr;
    const char* end = nullptr;
    int fd = -1;
    std::unique_ptr<char[]> buffer;
    uint64_t total = 0;
};

enum class LineRead { Number, NotANumber, EndOfFile };

bool IsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// One decimal integer: leading white space (blank lines too) skipped, an optional sign, digits,
// then the rest of its line. value is empty when the number does not fit in 64 bits.
LineRead ReadLineInteger(SettingsBytes& in, std::optional<int64_t>& value) {
    while (IsSpace(in.Peek()))
        in.Skip();
    int c = in.Peek();
    if (c < 0)
        return LineRead::EndOfFile;
    bool negative = false;
    if (c == '-' || c == '+') {
        negative = c == '-';
        in.Skip();
        c = in.Peek();
    }
    if (c < '0' || c > '9')
        return LineRead::NotANumber;
    // The magnitude stops at kPastRange + 1 once it is past any 64-bit value; the digits are
    // still read.
    constexpr uint64_t kPastRange = uint64_t{1} << 63;
    uint64_t magnitude = 0;
    for (; c >= '0' && c <= '9'; c = in.Peek()) {
        magnitude = magnitude <= kPastRange / 10 ? magnitude * 10 + static_cast<uint64_t>(c - '0')
                                                 : kPastRange + 1;
        in.Skip();
    }
    while (c >= 0 && c != '\n') {
        in.Skip();
        c = in.Peek();
    }
    // The smallest 64-bit value has no positive counterpart: build it without negating it.
    if (negative && magnitude == kPastRange)
        value = std::numeric_limits<int64_t>::min();
    else if (magnitude < kPastRange)
        value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    else
        value.reset();
    return LineRead::Number;
}

bool IsPressureUnit(int64_t v) {
    return v == PressureUnitBar || v == PressureUnitPsi || v == PressureUnitMetresOfWater ||
           v == PressureUnitKilopascal;
}

// Puts line `line`'s value into its field when the program can use it; otherwise the field
// keeps its default.
void TakeLine(int line, const std::optional<int64_t>& value, AppSettings& settings) {
    if (!value)
        return;
    const int64_t v = *value;
    switch (line) {
    case 1:
        if (v == 0 || v == 1)
            settings.metric = static_cast<uint8_t>(v);
        break;
    case 2:
        if (IsPressureUnit(v))
            settings.pressureUnit = static_cast<uint8_t>(v);
        break;
    case 3:
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
            settings.firmwareVersion = static_cast<int32_t>(v);
        break;
    case 4:
        settings.showTips = v != 0;
        break;
    case 5:
        if (v >= 0 && v < kFlowUnitCount)
            settings.flowUnit = static_cast<uint8_t>(v);
        break;
    case 6:
        settings.loggerFixesFlowUnit = v != 0;
        break;
    case 7:
        settings.absoluteTime = v != 0;
        break;
    }
}

SettingsReadResult Parse(SettingsBytes& in, AppSettings& settings) {
    settings = AppSettings();
    SettingsReadResult result;
    result.opened = true;
    for (int line = 1; line <= 7; ++line) {
        std::optional<int64_t> value;
        const LineRead read = ReadLineInteger(in, value);
        if (read != LineRead::Number) {
            // This field and every later one keep the defaults set above.
            result.description = read == LineRead::EndOfFile
                                     ? "file ends before line " + std::to_string(line)
                                     : "line " + std::to_string(line) + " is not a number";
            return result;
        }
        TakeLine(line, value, settings);
        result.linesRead = line;
    }
    return result;
}

} // namespace

SettingsReadResult ParseSettings(const char* data, size_t size, AppSettings& settings) {
    SettingsBytes in(data, size);
    return Parse(in, settings);
}

SettingsReadResult LoadSettingsFile(const std::string& path, AppSettings& settings) {
    // A FIFO is not waited for (it is refused below).
    const int fd = OpenForReading(path);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        settings = AppSettings();
        return SettingsReadResult();
    }
    SettingsBytes in(fd);
    SettingsReadResult result = Parse(in, settings);
    ::close(fd);
    return result;
}

std::string FormatSettings(const AppSettings& s) {
    char text[160];
    std::snprintf(text, sizeof text, "%d\n%d\n%d\n%d\n%d\n%d\n%d\n", s.metric, s.pressureUnit,
                  s.firmwareVersion, s.showTips ? 1 : 0, s.flowUnit, s.loggerFixesFlowUnit ? 1 : 0,
                  s.absoluteTime ? 1 : 0);
    return text;
}

bool MakeSettingsFolder(const std::string& path, std::string* error) {
    if (path.empty()) {
        if (error)
            *error = std::string(_("No folder for the settings").utf8_str());
        return false;
    }
    // u8path: on Windows the narrow names are UTF-8 (a Czech user name in %APPDATA%), not the
    // ANSI code page.
    const std::filesystem::path folder = std::filesystem::u8path(path).parent_path();
    if (folder.empty())
        return true;
    std::error_code failure;
    if (std::filesystem::is_directory(folder, failure))
        return true;
    std::filesystem::create_directories(folder, failure);
    if (failure || !std::filesystem::is_directory(folder)) {
        if (error)
            *error = folder.u8string() + ": " +
                     (failure ? failure.message() : std::string("not a folder"));
        return false;
    }
    return true;
}

bool SaveSettingsFile(const std::string& path, const AppSettings& settings, std::string* error) {
    if (!MakeSettingsFolder(path, error))
        return false;
    SafeFile file(path, SafeFile::Lines::Platform);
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
