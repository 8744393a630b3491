#include "files/DataFolder.h"

#include <cstdlib>

#ifdef _WIN32
#include "i18n/WideText.h"
#endif

std::string DataFolder(std::string* why) {
#ifdef _WIN32
    // The user's own, not roaming: what is kept belongs to this computer's runs.
    if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local && *local)
        return Utf8FromWide(local) + "\\Pulvane";
    if (why)
        *why = "LOCALAPPDATA is not set";
    return {};
#else
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG rules say.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/pulvane";
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::string(home) + "/.local/share/pulvane";
    if (why)
        *why = "neither XDG_DATA_HOME nor HOME is set";
    return {};
#endif
}
