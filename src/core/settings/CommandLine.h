#pragma once
// The program's command line: `pulvane [--virtual-logger] [FILE.zorq]`, `--help`, `--version`.
// Read before the toolkit starts, so that --help and --version need no display.

#include <string>
#include <vector>

struct ProgramStart {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    bool virtualLogger = false; // attached to the virtual logger
    std::string file;           // the workspace file to open at start, or empty
    std::string error;          // what is wrong with the command line (Action::Error)
};

// `args` without the program name.
ProgramStart ParseProgramCommandLine(const std::vector<std::string>& args);

// The text of --help and of --version.
std::string ProgramUsage();
std::string ProgramVersion();

// Exit status of a wrong command line.
constexpr int kCommandLineError = 2;
