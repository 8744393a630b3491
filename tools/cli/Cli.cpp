// The command line: CLI11 parses it into the options of one subcommand, then the subcommand
// runs with the settings the program's settings file holds. The global options are here; each
// subcommand adds its own in its file (Subcommand.h), through the table below.
#include "Cli.h"
#include "Commands.h"
#include "Subcommand.h"
#include "i18n/Translate.h"

#include <CLI/CLI.hpp>

#include <climits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#ifndef PULVANE_VERSION
// A build that passes no version still compiles; --version then prints "pulvane-cli ?".
#define PULVANE_VERSION "?"
#endif

namespace {

// wxTRANSLATE only marks the text for the catalogue and leaves it in English. The lookup happens
// in RunCli through _(), because this constant is initialised before main() can have chosen a
// language.
const char* kDescription = wxTRANSLATE(
    "pulvane-cli: the Pulvane logger program's downloads, exports and checks for scripts.\n"
    "It reads and writes the program's own files (.zorq workspaces, CSV exports) and talks\n"
    "to a logger on USB exactly as the program does. It reads the program's settings file\n"
    "for the flow-unit setting and never writes it.\n");

// The whole joined literal is one catalogue key: a change to any character in it, a line break
// included, makes the lookup miss the translation and show the English text.
const char* kFooter =
    wxTRANSLATE("Exit status: 0 success, 1 failure (one line on stderr), 2 wrong command line.\n"
                "Results that cannot be written to the standard output (a full disk, a closed\n"
                "pipe) are a failure (1); download --erase then erases nothing. A command that\n"
                "finds the logger in use by another program fails (1) at once.\n"
                "\n"
                "Examples:\n"
                "  pulvane-cli info\n"
                "  pulvane-cli download -o site12.zorq --erase\n"
                "  pulvane-cli show site12.zorq --json\n"
                "  pulvane-cli export site12.zorq --recording 2 -o hydrant.csv\n"
                "  pulvane-cli live --duration 600 -o pump.zorq\n"
                "  pulvane-cli --virtual-logger info\n"

                "  pulvane-cli summary *.zorq --csv > summary.csv\n"
                "  pulvane-cli flowtest site12.zorq --recording 3 --residual 1.5 bar\n"
                "\n"
                "Run 'pulvane-cli COMMAND --help' for the options of one command.");

// CLI11's own headings of the help in the user's language. Before any option or command is
// added: they take the group of the options' defaults.
void TranslateHelpHeadings(CLI::App& app) {
    // The commands added later share this formatter with app, so labels set here reach their help
    // as well.
    CLI::FormatterBase& f = *app.get_formatter();
    // CLI11 looks its headings up by these English words, so each one must stay spelled as CLI11
    // spells it. The word serves twice: as CLI11's key and, through _(), as the catalogue key.
    for (const char* label :
         {wxTRANSLATE("Usage"), wxTRANSLATE("OPTIONS"), wxTRANSLATE("SUBCOMMAND"),
          wxTRANSLATE("SUBCOMMANDS"), wxTRANSLATE("REQUIRED"), wxTRANSLATE("Positionals"),
          wxTRANSLATE("Excludes"), wxTRANSLATE("Needs")})
        f.label(label, Utf8(_(label)));
    // "Options" alone is the window's menu.
    app.option_defaults()->group(Utf8(wxGETTEXT_IN_CONTEXT("command line", "Options")));
    // Replaces the help flag that the App constructor made, which had CLI11's English description
    // and was created before the group above was set.
    app.set_help_flag("-h,--help", Utf8(_("Print this help message and exit")));
}

// The commands' headings, once they are all added: each took its help flag before the options'
// defaults.
void TranslateCommandHeadings(CLI::App& app) {
    // The empty filter makes CLI11 return the commands that were added. Without an argument it
    // would return the commands found while parsing, and there are none at this point.
    for (CLI::App* cmd : app.get_subcommands({})) {
        cmd->group(Utf8(_("Subcommands")));
        cmd->set_help_flag("-h,--help", Utf8(_("Print this help message and exit")));
    }
}

// --flow-unit takes the units module's names of the flow units.
const CLI::Validator kFlowUnitName(
    [](std::string& value) {
        // CLI11 takes an empty string from a validator as acceptance and any other string as the
        // error message. The value is left as typed, so the option's callback looks up the same
        // name again. The message is translated when the check runs, not when this constant is set
        // up.
        if (!FlowUnitFromOptionName(value))
            return Utf8(wxString::Format(_("\"%s\" is none of %s"), wxString::FromUTF8(value),
                                         wxString::FromUTF8(FlowUnitOptionNames())));
        return std::string();
    },
    "", "flow unit");

// Results that did not reach standard output (a full disk, a closed pipe) are a failure of
// the command, told on stderr, even when the command itself succeeded.
int CheckOutput(CliContext& c, int status) {
    // A stream may hold the results in its buffer until now, so a full disk or closed pipe can
    // first show on this flush. Testing good() before it would miss that.
    c.out.flush();
    if (c.out.good())
        return status;
    // Only a command that thought it had succeeded gets the message about the output. One that
    // returned another status gets no second message here, but its status still becomes
    // kCliFailure.
    if (status == kCliOk)
        c.Fail(StandardOutputFailure(c));
    return kCliFailure;
}

} // namespace

// The subcommands, in the order the overview lists them. Each is added, with its options and
// help, by the function at the end of its own file.
CliCommand AddInfoCommand(CLI::App& app);
CliCommand AddDownloadCommand(CLI::App& app);
CliCommand AddShowCommand(CLI::App& app);
CliCommand AddExportCommand(CLI::App& app);
CliCommand AddConvertCommand(CLI::App& app);
CliCommand AddLiveCommand(CLI::App& app);
CliCommand AddSetClockCommand(CLI::App& app);
CliCommand AddEraseCommand(CLI::App& app);
CliCommand AddSettingsCommand(CLI::App& app);
CliCommand AddSummaryCommand(CLI::App& app);
CliCommand AddFlowTestCommand(CLI::App& app);
CliCommand AddRegisterCommand(CLI::App& app);

CliCommand (*const kSubcommands[])(CLI::App&) = {
    AddInfoCommand,     // LoggerCommands.cpp
    AddDownloadCommand, // DownloadCommand.cpp
    AddShowCommand,     // ShowCommand.cpp
    AddExportCommand,   // FileCommands.cpp
    AddConvertCommand,  // FileCommands.cpp
    AddLiveCommand,     // LiveCommand.cpp
    AddSetClockCommand, // LoggerCommands.cpp
    AddEraseCommand,    // LoggerCommands.cpp
    AddSettingsCommand, // LoggerCommands.cpp
    AddSummaryCommand,  // SummaryCommand.cpp
    AddFlowTestCommand, // FlowTestCommand.cpp
    AddRegisterCommand, // RegisterCommand.cpp
};

const CLI::Validator kRecordingNumber(
    [](std::string& value) {
        long long n = 0;
        // Reading into a long long first lets the range test catch numbers an int cannot hold:
        // 3000000000 converts, is above INT_MAX and is refused. 0 and negative numbers fail the
        // lower bound, and text that does not convert fails before n is looked at.
        if (!CLI::detail::lexical_cast(value, n) || n < 1 || n > INT_MAX)
            return Utf8(wxString::Format(_("\"%s\" is no recording number (1, 2, ...)"),
                                         wxString::FromUTF8(value)));
        return std::string();
    },
    "", "recording number");

// First paragraph of the footers of download, export and live, the commands that take --flow-unit;
// each adds a blank line and its own text after it.
std::string FlowUnitsFooter() {
    return "UNIT: " + FlowUnitOptionHelp() + ".";
}

CLI::Option* AddSerial(CLI::App* cmd, std::optional<uint16_t>& target) {
    return cmd
        ->add_option_function<int>(
            "--serial", [&target](const int& n) { target = static_cast<uint16_t>(n); },
            Utf8(_("The logger with this serial number, where several are attached")))
        ->option_text("N")
        ->check(CLI::Range(0, 65535));
}

// Adds --flow-unit to one command. The callback keeps a reference to target, so target must live
// until parsing is over; the callers pass members of option structs that are locals of RunCli. The
// check runs before the callback, so an unknown name never gets as far as target, and without the
// option target is not touched. The callers mark the text in what with wxTRANSLATE, and it is
// looked up here.
CLI::Option* AddFlowUnit(CLI::App* cmd, std::optional<FlowUnit>& target, const char* what) {
    return cmd
        ->add_option_function<std::string>(
            "--flow-unit",
            [&target](const std::string& name) { target = FlowUnitFromOptionName(name); },
            Utf8(_(what)))
        ->option_text("UNIT")
        ->check(kFlowUnitName);
}

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           const CliEnvironment& env) {
    CLI::App app{Utf8(_(kDescription)), "pulvane-cli"};
    app.footer(Utf8(_(kFooter)));
    app.require_subcommand(1);
    app.fallthrough();
    app.get_formatter()->column_width(26);
    TranslateHelpHeadings(app);
    app.set_version_flag("--version", std::string("pulvane-cli ") + PULVANE_VERSION,
                         Utf8(_("Display program version information and exit")));

    std::string settingsPath;
    app.add_option("--settings", settingsPath,
                   Utf8(_("Program settings file (default ~/.config/ktxv48.ini)")))
        ->option_text("FILE");
    // Acted on in main(), which restarts the program in front of the virtual logger.
    app.add_flag("--virtual-logger")
        ->description(Utf8(_("Talk to the virtual logger (a simulated logger), not one on USB")));

    std::optional<uint16_t> serial;
    AddSerial(&app, serial);

    std::vector<CliCommand> commands;
    for (CliCommand (*add)(CLI::App&) : kSubcommands)
        commands.push_back(add(app));
    TranslateCommandHeadings(app);

    const CliCommand* chosen = nullptr;
    try {
        app.parse(argc, argv);
        for (const CliCommand& command : commands)
            if (app.got_subcommand(command.app))
                chosen = &command;
        if (chosen && chosen->check)
            chosen->check();
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForVersion&) {
        out << "pulvane-cli " << PULVANE_VERSION << "\n";
        return kCliOk;
    } catch (const CLI::ParseError& e) {
        std::string hint = "pulvane-cli --help";
        for (const CLI::App* sub : app.get_subcommands())
            hint = "pulvane-cli " + sub->get_name() + " --help";
        std::string what = e.what();
        // CLI11 calls a misspelt command a missing one.
        if (app.get_subcommands().empty()) {
            for (int i = 1; i < argc; ++i) {
                if (argv[i][0] != '-' && (i == 1 || std::string(argv[i - 1]) != "--settings")) {
                    what = Utf8(wxString::Format(_("\"%s\" is not a command"),
                                                 wxString::FromUTF8(argv[i])));
                    break;
                }
            }
        }
        err << "pulvane-cli: "
            << Utf8(wxString::Format(_("%s (see %s)"), wxString::FromUTF8(what),
                                     wxString::FromUTF8(hint)))
            << "\n";
        return kCliUsage;
    } catch (const CliUsageError& e) {
        err << "pulvane-cli: " << e.what() << "\n";
        return kCliUsage;
    }

    CliContext c{out, err, env, AppSettings(), {}, serial};
    // Nothing may escape as an exception: a failure of the libraries (memory, JSON) is one
    // more failure message.
    try {
        if (settingsPath.empty())
            settingsPath = env.settingsPath.empty() ? SettingsFilePath() : env.settingsPath;
        // A missing or short settings file leaves the program's defaults, as the program starts.
        LoadSettingsFile(settingsPath, c.settings);
        c.settingsPath = settingsPath;

        int status = kCliUsage;
        if (chosen)
            status = chosen->run(c);
        return CheckOutput(c, status);
    } catch (const std::exception& e) {
        return c.Fail(wxString::FromUTF8(e.what()));
    }
}
