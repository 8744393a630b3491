/*
 * Picks the one folder for the user's data from environment values and, on Windows, from the
 * shell's answer. ProgramDataFolder gathers these for the running process and passes them to
 * ChooseDataFolder, which asks the system for nothing itself, so the rules of either platform can
 * be run on both. A candidate counts only when IsAbsolute accepts it, and the first one accepted
 * gets the program's subfolder through PathInFolder. Nothing here creates the folder or looks
 * whether it exists.
 */
#include "files/UserFolders.h"

#include "i18n/Translate.h"

#include <cctype>
#include <cstdlib>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include "i18n/WideText.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>
#endif

namespace {

std::string U8(const wxString& text) {
    return std::string(text.utf8_str());
}

// Judged by the text alone. On Windows "C:data" and "\data" are refused, since the first depends
// on the drive's current folder and the second on the current drive. An empty path is absolute on
// neither platform.
bool IsAbsolute(FolderPlatform platform, const std::string& path) {
    if (platform == FolderPlatform::Posix)
        return !path.empty() && path[0] == '/';
    // C:\… or C:/…, or a network share \\server\…
    const auto slash = [](char c) { return c == '\\' || c == '/'; };
    // isalpha is undefined for negative values, which a UTF-8 byte above 0x7F is where char is
    // signed, hence the cast.
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
        slash(path[2]))
        return true;
    return path.size() >= 3 && slash(path[0]) && slash(path[1]);
}

} // namespace

std::string PathInFolder(FolderPlatform platform, const std::string& folder,
                         const std::string& name) {
    const char separator = platform == FolderPlatform::Windows ? '\\' : '/';
    if (folder.empty())
        return name;
    const char last = folder.back();
    // No second separator after one that is there: "C:\" and "x" give "C:\x".
    if (last == separator || (platform == FolderPlatform::Windows && last == '/'))
        return folder + name;
    return folder + separator + name;
}

FolderChoice ChooseDataFolder(FolderPlatform platform, const EnvironmentValue& environment,
                              const std::string& knownLocalAppData) {
    FolderChoice choice;
    if (platform == FolderPlatform::Windows) {
        // The user's own, not roaming: the register and the recovery files belong to this
        // computer, and roaming profiles copy every file at each logon.
        for (const std::string& local : {environment("LOCALAPPDATA"), knownLocalAppData}) {
            // A relative LOCALAPPDATA is passed over like an unset one, and the shell's folder
            // gets its turn.
            if (IsAbsolute(platform, local)) {
                choice.folder = PathInFolder(platform, local, "Pulvane");
                return choice;
            }
        }
        choice.reason =
            U8(_("LOCALAPPDATA is not set and Windows names no local application data folder"));
        return choice;
    }
    if (const std::string xdg = environment("XDG_DATA_HOME"); IsAbsolute(platform, xdg)) {
        choice.folder = PathInFolder(platform, xdg, "pulvane");
        return choice;
    }
    const std::string home = environment("HOME");
    if (IsAbsolute(platform, home)) {
        choice.folder =
            PathInFolder(platform, PathInFolder(platform, home, ".local/share"), "pulvane");
        return choice;
    }
    // A relative XDG_DATA_HOME is not reported; the reason speaks of HOME, the last candidate
    // tried.
    choice.reason = home.empty() ? U8(_("HOME is not set"))
                                 : U8(wxString::Format(_("HOME (%s) is not an absolute path"),
                                                       wxString::FromUTF8(home)));
    return choice;
}

FolderPlatform ThisPlatform() {
#ifdef _WIN32
    return FolderPlatform::Windows;
#else
    return FolderPlatform::Posix;
#endif
}

FolderChoice ProgramDataFolder() {
#ifdef _WIN32
    // Wide: a Czech user name in the profile's path is not in the ANSI code page.
    const EnvironmentValue environment = [](const char* name) {
        const wchar_t* value = _wgetenv(WideFromUtf8(name).c_str());
        return value ? Utf8FromWide(value) : std::string();
    };
    std::string known;
    PWSTR path = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path)) && path)
        known = Utf8FromWide(path);
    // The caller frees the path whether or not the call succeeded; null is allowed.
    CoTaskMemFree(path);
    return ChooseDataFolder(FolderPlatform::Windows, environment, known);
#else
    return ChooseDataFolder(FolderPlatform::Posix, [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::string(value) : std::string();
    });
#endif
}
