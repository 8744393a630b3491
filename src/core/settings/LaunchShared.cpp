// The parts of the --virtual-logger start that are the same on every platform: where the
// library is looked for. How it gets into the program is in Launch.cpp (a restart with
// LD_PRELOAD) and LaunchWindows.cpp (loaded into the running program).
#include "settings/Launch.h"

#include <filesystem>
#include <system_error>

namespace vlog {

std::string FindPreloadLibrary(const std::string& exePath, const std::string& installDir) {
    namespace fs = std::filesystem;
    // u8path: on Windows the narrow names are UTF-8, not the ANSI code page.
    const fs::path exe = fs::u8path(exePath);
    const std::string dir = exe.has_parent_path() ? exe.parent_path().u8string() : ".";
    const std::string candidates[] = {
        installDir.empty() ? std::string() : dir + "/" + installDir + "/" + kPreloadLibraryName,
        dir + "/tools/virtual-logger/" + kPreloadLibraryName,
        dir + "/../virtual-logger/" + kPreloadLibraryName,
    };
    for (const std::string& path : candidates) {
        std::error_code ec;
        if (!path.empty() && fs::is_regular_file(fs::u8path(path), ec))
            return path;
    }
    return std::string();
}

std::string PreloadValue(const std::string& library, const char* current) {
    if (current == nullptr || *current == '\0')
        return library;
    return library + ":" + current;
}

} // namespace vlog
