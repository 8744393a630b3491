#pragma once
// Starting a program in front of the virtual logger: `pulvane --virtual-logger` and
// `pulvane-cli --virtual-logger` run themselves again with libpulvane-vlog.so preloaded in
// front of libusb, so that they talk to the simulated logger without any change to them.
//
// No libusb and no wxWidgets here: this runs first thing in main().

#include <string>

namespace vlog {

#ifdef _WIN32
// Loaded into the running program: Windows has no preloading.
constexpr const char* kPreloadLibraryName = "pulvane-vlog.dll";
#else
constexpr const char* kPreloadLibraryName = "libpulvane-vlog.so";
#endif

// Where the preloadable library is for the program at `exePath`: `installDir` (a folder
// relative to the program's folder, e.g. "../lib/x86_64-linux-gnu/pulvane" for /usr/bin),
// then the places a build tree keeps it (tools/virtual-logger/ beside the program, or the
// sibling folder of tools/cli/). Empty when there is none.
std::string FindPreloadLibrary(const std::string& exePath, const std::string& installDir);

// True when libpulvane-vlog.so is loaded into this process.
bool PreloadLibraryLoaded();

// LD_PRELOAD with `library` first and the entries already there kept after it.
std::string PreloadValue(const std::string& library, const char* current);

// Runs this program again (/proc/self/exe, the same arguments) with the library preloaded,
// found by FindPreloadLibrary with the folder it is installed in. Returns only when that
// cannot be done, with the reason; a second attempt within one run (the loader ignored the
// library) is refused rather than repeated.
std::string RestartWithPreload(char** argv);

// In the restarted program: LD_PRELOAD back to what it was before the restart, so that the
// programs this one starts (a print command, a browser) do not load the virtual logger.
void ForgetRestart();

} // namespace vlog
