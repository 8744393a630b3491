// Starting a program in front of the virtual logger on Windows. There is no preloading: the
// library (pulvane-vlog.dll) is loaded into the running program, and the USB layer hands
// every call to it from then on.
#define WIN32_LEAN_AND_MEAN
#include "settings/Launch.h"

#include <windows.h>

#include <string>

namespace vlog {

namespace {

std::wstring Wide(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &out[0], n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

std::string Utf8(const std::wstring& wide) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &out[0], n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

bool IsFile(const std::string& path) {
    const DWORD a = GetFileAttributesW(Wide(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string Folder(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string SelfPath() {
    std::wstring buf(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, &buf[0], static_cast<DWORD>(buf.size()));
    if (n == 0 || n >= buf.size())
        return std::string();
    buf.resize(n);
    return Utf8(buf);
}

std::string LastError() {
    wchar_t* text = nullptr;
    const DWORD code = GetLastError();
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = text ? Utf8(text) : "error " + std::to_string(code);
    if (text)
        LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.'))
        out.pop_back();
    return out;
}

} // namespace

std::string FindPreloadLibrary(const std::string& exePath, const std::string& installDir) {
    const std::string dir = Folder(exePath);
    std::string candidates[] = {
        installDir.empty() ? std::string() : dir + "/" + installDir + "/" + kPreloadLibraryName,
        dir + "/tools/virtual-logger/" + kPreloadLibraryName,
        dir + "/../virtual-logger/" + kPreloadLibraryName,
    };
    for (const std::string& path : candidates)
        if (!path.empty() && IsFile(path))
            return path;
    return std::string();
}

bool PreloadLibraryLoaded() {
    return GetModuleHandleW(L"pulvane-vlog.dll") != nullptr;
}

std::string PreloadValue(const std::string& library, const char* current) {
    if (current == nullptr || *current == '\0')
        return library;
    return library + ":" + current;
}

std::string RestartWithPreload(char**) {
    const std::string self = SelfPath();
    if (self.empty())
        return "cannot find this program's file: " + LastError();
    const std::string library = FindPreloadLibrary(self, PULVANE_VLOG_FROM_BINDIR);
    if (library.empty())
        return std::string("the virtual logger library ") + kPreloadLibraryName +
               " is not installed beside " + self;
    if (!LoadLibraryW(Wide(library).c_str()))
        return "cannot load " + library + ": " + LastError();
    return std::string();
}

void ForgetRestart() {}

} // namespace vlog
