#pragma once
// pulvane-cli: the program's downloads, exports, conversions, live runs and logger checks for
// scripts, on the program's own code. Every command is a function of its arguments, two output
// streams and the environment below, so that tests run it in-process against the virtual
// logger; main() only fills the environment from the real world.

#include <wx/datetime.h>

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

enum CliExit {
    kCliOk = 0,
    kCliFailure = 1,
    kCliUsage = 2,
};

// What the tool takes from outside its arguments. Empty members fall back to the real thing.
struct CliEnvironment {
    // The program's settings file (read for the flow-unit setting, never written); empty means
    // SettingsFilePath(). The --settings option overrides it.
    std::string settingsPath;
    // A progress bar and live read-outs go to stderr only when it is a terminal.
    bool stderrIsTerminal = false;
    // erase without --yes asks on stdin only when it is a terminal.
    bool stdinIsTerminal = false;
    std::istream* in = nullptr;
    // The live run's clock and its wait between status reads. The wait may return early when
    // interrupted.
    std::function<int64_t()> monotonicMs;
    std::function<void(int64_t ms)> waitMs;
    // Ctrl-C: the live run asks to be told (arm true) and asks whether it came.
    std::function<void(bool arm)> catchInterrupts;
    std::function<bool()> interrupted;
    // The signal that interrupted (SIGINT, SIGTERM, SIGHUP); empty or 0: Ctrl-C.
    std::function<int()> interruptSignal;
    // Local time now (set-clock --now, the live recording's start text).
    std::function<wxDateTime()> now;
    // Why the first write to the output stream failed (an errno value); empty or 0 when not
    // known, and the message then says only that it failed.
    std::function<int()> outputErrno;
    // Where a live run's samples are kept when neither its file nor a file beside it can be
    // written; empty means the user's data folder.
    std::string dataDir;
};

// Runs one command line (argv[0] is the program name). Results go to out, the one-line
// failure message to err. Returns a CliExit value.
int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           const CliEnvironment& env = {});
