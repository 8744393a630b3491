#pragma once
// How a subcommand joins pulvane-cli's command line. The file of each command ends in a
// function Add<Name>Command(CLI::App&) that adds it to the parser with its options and help and
// hands back what checks and runs it; the table in Cli.cpp lists those functions in the order
// the overview names the commands.

#include "Commands.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

struct CliCommand {
    CLI::App* app = nullptr; // the subcommand as the parser knows it
    // Runs once the command line parsed, for what CLI11 does not check by itself (values of
    // several words, options that go together): throws CLI::ValidationError, told as CLI11's
    // own errors are, or CliUsageError. May be empty.
    std::function<void()> check;
    // The command itself with the options parsed; returns a CliExit value.
    std::function<int(CliContext&)> run;
};

// A wrong command line whose message is complete, naming the help to see: it is printed as
// "pulvane-cli: <message>" with exit status 2.
class CliUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- option pieces that several commands share (Cli.cpp)

// --flow-unit UNIT with the units module's names, into `target`; `what` is the untranslated
// help text.
CLI::Option* AddFlowUnit(CLI::App* cmd, std::optional<FlowUnit>& target, const char* what);
// "UNIT: ..." naming the flow units, for the footer of a command with --flow-unit.
std::string FlowUnitsFooter();
// A recording number 1, 2, ... (-r, --recording).
extern const CLI::Validator kRecordingNumber;
// --serial N: the logger with this serial number, where several are attached.
CLI::Option* AddSerial(CLI::App* cmd, std::optional<uint16_t>& target);
