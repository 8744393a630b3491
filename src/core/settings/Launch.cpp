// Restarting a program with the virtual logger preloaded.
#include "settings/Launch.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlog {

namespace {

// Set on the restart to the LD_PRELOAD from before it, so that a library the loader ignored
// cannot start an endless loop.
constexpr const char* kRestartMark = "PULVANE_VLOG_RESTARTED";

bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Folder(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string SelfPath() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::string();
    return std::string(buf, static_cast<size_t>(n));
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
    auto visit = [](struct dl_phdr_info* info, size_t, void*) -> int {
        const char* name = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
        name = name ? name + 1 : info->dlpi_name;
        return name && std::strcmp(name, kPreloadLibraryName) == 0 ? 1 : 0;
    };
    return ::dl_iterate_phdr(visit, nullptr) != 0;
}

std::string PreloadValue(const std::string& library, const char* current) {
    if (current == nullptr || *current == '\0')
        return library;
    return library + ":" + current;
}

std::string RestartWithPreload(char** argv) {
    if (std::getenv(kRestartMark) != nullptr)
        return "the virtual logger library did not load (see the message above)";
    const std::string self = SelfPath();
    if (self.empty())
        return std::string("cannot find this program's file: ") + std::strerror(errno);
    const std::string library = FindPreloadLibrary(self, PULVANE_VLOG_FROM_BINDIR);
    if (library.empty())
        return std::string("the virtual logger library ") + kPreloadLibraryName +
               " is not installed beside " + self;
    const char* before = std::getenv("LD_PRELOAD");
    ::setenv(kRestartMark, before ? before : "", 1);
    const std::string preload = PreloadValue(library, before);
    ::setenv("LD_PRELOAD", preload.c_str(), 1);
    ::execv(self.c_str(), argv);
    return "cannot restart " + self + ": " + std::strerror(errno);
}

void ForgetRestart() {
    const char* before = std::getenv(kRestartMark);
    if (before == nullptr)
        return;
    if (*before != '\0')
        ::setenv("LD_PRELOAD", before, 1);
    else
        ::unsetenv("LD_PRELOAD");
    ::unsetenv(kRestartMark);
}

} // namespace vlog
