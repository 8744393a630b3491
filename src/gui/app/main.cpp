// The program's entry: the command line first (--help and --version need no display), the
// restart in front of the virtual logger, then the toolkit.
#include "app/Application.h"
#include "settings/CommandLine.h"
#include "i18n/Language.h"
#include "i18n/Translate.h"

#include "settings/Launch.h"

#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <wx/msw/wrapwin.h>
#endif

wxIMPLEMENT_APP_NO_MAIN(Application);

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    ProgramStart start = ParseProgramCommandLine(args);
    // What the command line prints is in the user's language, as the window is.
    if (start.action != ProgramStart::Action::Run) {
        // The catalogue's search needs an application object; the window's comes later, with
        // the display that --help does not need.
        wxAppConsole console;
        SetUpWindowTranslations();
        start = ParseProgramCommandLine(args);
    }
#ifdef _WIN32
    // A window program has no console of its own: --help, --version and a wrong command line
    // answer in the console it was started from.
    if (start.action != ProgramStart::Action::Run && AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
#endif
    switch (start.action) {
    case ProgramStart::Action::Help:
        std::fputs(ProgramUsage().c_str(), stdout);
        return 0;
    case ProgramStart::Action::Version:
        std::fputs(ProgramVersion().c_str(), stdout);
        return 0;
    case ProgramStart::Action::Error:
        std::fprintf(stderr, "pulvane: %s\n%s\n", start.error.c_str(),
                     wxString(_("Try 'pulvane --help'.")).utf8_str().data());
        return kCommandLineError;
    case ProgramStart::Action::Run:
        break;
    }
    if (start.virtualLogger) {
        if (!vlog::PreloadLibraryLoaded()) {
            // Returns when it cannot restart; on Windows it loads the library in place.
            const std::string why = vlog::RestartWithPreload(argv);
            if (!vlog::PreloadLibraryLoaded()) {
                std::fprintf(stderr, "pulvane: --virtual-logger: %s\n", why.c_str());
                return 1;
            }
        }
        vlog::ForgetRestart();
    }
    // The status bar names the virtual logger whenever it answers in place of USB, also when
    // it was preloaded by hand.
    ProgramStart run = start;
    run.virtualLogger = vlog::PreloadLibraryLoaded();
    Application::SetStart(run);
    const int code = wxEntry(argc, argv);
    return code < 0 ? 1 : code; // -1: the toolkit could not start (no display)
}
