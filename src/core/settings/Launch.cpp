// Restarting a program with the virtual logger preloaded.
#include "settings/Launch.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <link.h>
#include <unistd.h>

namespace vlog {

namespace {

// Set on the restart to the LD_PRELOAD from before it, so that a library the loader ignored
// cannot start an endless loop.
constexpr const char* kRestartMark = "PULVANE_VLOG_RESTARTED";

std::string SelfPath() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::string();
    // readlink adds no terminating zero, so the string has to be built from the returned length.
    return std::string(buf, static_cast<size_t>(n));
}

} // namespace

bool PreloadLibraryLoaded() {
    // A non-zero return ends the walk over the loaded objects and becomes the result of
    // dl_iterate_phdr. Only the part after the last slash is compared, so the folder the library
    // came from does not matter.
    auto visit = [](struct dl_phdr_info* info, size_t, void*) -> int {
        const char* name = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
        name = name ? name + 1 : info->dlpi_name;
        return name && std::strcmp(name, kPreloadLibraryName) == 0 ? 1 : 0;
    };
    return ::dl_iterate_phdr(visit, nullptr) != 0;
}

std::string RestartWithPreload(char** argv) {
    // The mark counts even when its value is empty, since an empty value is what a restart without
    // an earlier LD_PRELOAD leaves.
    if (std::getenv(kRestartMark) != nullptr)
        return "the virtual logger library did not load (see the message above)";
    const std::string self = SelfPath();
    if (self.empty())
        return std::string("cannot find this program's file: ") + std::strerror(errno);
    const std::string library = FindPreloadLibrary(self, PULVANE_VLOG_FROM_BINDIR);
    if (library.empty())
        return std::string("the virtual logger library ") + kPreloadLibraryName +
               " is not installed beside " + self;
    // The old value goes into the mark before LD_PRELOAD is replaced. With LD_PRELOAD=a.so the
    // mark becomes "a.so" and LD_PRELOAD becomes the library's path followed by ":a.so".
    const char* before = std::getenv("LD_PRELOAD");
    ::setenv(kRestartMark, before ? before : "", 1);
    const std::string preload = PreloadValue(library, before);
    ::setenv("LD_PRELOAD", preload.c_str(), 1);
    ::execv(self.c_str(), argv);
    // A successful execv never returns, so this line is reached only on failure.
    return "cannot restart " + self + ": " + std::strerror(errno);
}

void ForgetRestart() {
    const char* before = std::getenv(kRestartMark);
    if (before == nullptr)
        return;
    // An empty mark stands for an LD_PRELOAD that was unset or empty, and both end up unset.
    if (*before != '\0')
        ::setenv("LD_PRELOAD", before, 1);
    else
        ::unsetenv("LD_PRELOAD");
    ::unsetenv(kRestartMark);
}

} // namespace vlog
