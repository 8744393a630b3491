/*
 * Turns the program's arguments into a ProgramStart and supplies the texts that its Help and
 * Version actions stand for. The parser walks the arguments once, left to right, and the first
 * help, version or faulty argument ends the walk. Nothing is printed here: the result and the
 * texts go back to the caller as values, the translated ones as UTF-8.
 */
#include "settings/CommandLine.h"
#include "i18n/Translate.h"

#ifndef PULVANE_VERSION
#define PULVANE_VERSION "?"
#endif

namespace {
std::string Utf8(const wxString& text) {
    return std::string(text.utf8_str());
}
} // namespace

// Because the walk stops early, order decides: `--help --bogus` gives Help, `--bogus --help` gives
// Error.
ProgramStart ParseProgramCommandLine(const std::vector<std::string>& args) {
    ProgramStart start;
    auto fail = [&start](const std::string& why) {
        start.action = ProgramStart::Action::Error;
        start.error = why;
        return start;
    };
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        if (!optionsEnded && arg == "--") {
            // From here on a leading dash has no meaning, so `-- -x.zorq` opens -x.zorq and a
            // second `--` is itself taken as a file name.
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            start.action = ProgramStart::Action::Help;
            return start;
        } else if (!optionsEnded && arg == "--version") {
            start.action = ProgramStart::Action::Version;
            return start;
        } else if (!optionsEnded && arg == "--virtual-logger") {
            // A single "-" is too short to count as an option and falls through to be the file
            // name.
            start.virtualLogger = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return fail(Utf8(wxString::Format(_("unknown option %s"), wxString::FromUTF8(arg))));
        } else if (arg.empty()) {
            return fail(Utf8(_("an empty file name")));
        } else if (!start.file.empty()) {
            // start.file being non-empty is the only record that a file was seen, which is why
            // empty names are refused before this test.
            return fail(Utf8(_("one workspace file at a time")));
        } else {
            start.file = arg;
        }
    }
    return start;
}

std::string ProgramUsage() {
    return Utf8(
        _("Usage: pulvane [--virtual-logger] [FILE.zorq]\n"
          "       pulvane --help | --version\n"
          "\n"
          "The Pulvane flow and pressure logger program: live recording over USB, download of\n"
          "the logger's memory, graphs, workspace files, CSV export and printing.\n"
          "\n"
          "  FILE.zorq          open this workspace file at start\n"
          "  --virtual-logger   talk to the virtual logger, a simulated logger with three\n"
          "                     recorded hydrant tests, instead of one on USB\n"
          "  -h, --help         show this help and exit\n"
          "  --version          show the program's version and exit\n"
          "\n"
          "Exit status: 0 success, 1 the program could not start, 2 wrong command line.\n"));
}

std::string ProgramVersion() {
    return std::string("pulvane ") + PULVANE_VERSION + "\n";
}
