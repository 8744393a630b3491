// Starting a program in front of the virtual logger on Windows. There is no preloading: the
// library (pulvane-vlog.dll) is loaded into the running program, and the USB layer hands
// every call to it from then on.
#define WIN32_LEAN_AND_MEAN
#include "settings/Launch.h"
#include "i18n/WideText.h"

#include <windows.h>

#include <string>

namespace vlog {

namespace {

std::string SelfPath() {
    std::wstring buf(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, &buf[0], static_cast<DWORD>(buf.size()));
    if (n == 0 || n >= buf.size())
        return std::string();
    buf.resize(n);
    return Utf8FromWide(buf);
}

} // namespace

bool PreloadLibraryLoaded() {
    return GetModuleHandleW(L"pulvane-vlog.dll") != nullptr;
}

std::string RestartWithPreload(char**) {
    const std::string self = SelfPath();
    if (self.empty())
        return "cannot find this program's file: " + SystemErrorText(GetLastError());
    const std::string library = FindPreloadLibrary(self, PULVANE_VLOG_FROM_BINDIR);
    if (library.empty())
        return std::string("the virtual logger library ") + kPreloadLibraryName +
               " is not installed beside " + self;
    if (!LoadLibraryW(WideFromUtf8(library).c_str()))
        return "cannot load " + library + ": " + SystemErrorText(GetLastError());
    return std::string();
}

void ForgetRestart() {}

} // namespace vlog
