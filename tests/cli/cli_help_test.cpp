// pulvane-cli's help: every command has one that names all its options and fits a terminal,
// and a wrong command line is one line on stderr with status 2.
#include "CliTestSupport.h"

#include <cstdio>
#include <sstream>
#include <sys/wait.h>

using namespace clitest;

TEST_F(CliTest, EveryHelpFitsATerminalAndNamesItsOptions) {
    struct Case {
        // Arguments as they would follow the program name. The mentions are searched for one by
        // one in stdout, so neither their order nor their place in the help matters.
        std::vector<std::string> args;
        std::vector<const char*> mentions;
    } cases[] = {
        {{"--help"},
         {"info", "download", "show", "export", "convert", "live", "set-clock", "erase", "settings",
          "summary", "flowtest", "register", "--settings", "Exit status"}},
        {{"info", "--help"}, {"--json"}},
        {{"download", "--help"}, {"--output FILE.zorq", "--flow-unit UNIT", "--erase", "m3h"}},
        {{"show", "--help"}, {"FILE", "--json", "[time, flow, pressure, volume]"}},
        {{"export", "-h"}, {"FILE", "--output OUT.csv", "--recording N", "--flow-unit UNIT"}},
        {{"convert", "--help"}, {"IN", "--output OUT.zorq", "480000"}},
        {{"live", "--help"}, {"--duration SECONDS", "--output FILE.zorq", "Ctrl-C"}},
        {{"set-clock", "--help"}, {"--now", "--time \"YYYY-MM-DD HH:MM:SS\""}},
        {{"erase", "--help"}, {"--yes"}},
        {{"summary", "--help"}, {"FILE", "--json", "--csv", "--jobs N"}},
        {{"flowtest", "--help"},
         {"FILE", "--recording N", "--residual VALUE UNIT", "--static-span T0:T1",
          "--flow-span T0:T1", "--json", "mh2o", "0.54"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.status, kCliOk);
        // Help that was asked for is ordinary output: it belongs on stdout, and stderr has to stay
        // empty.
        EXPECT_EQ(r.err, "");
        for (const char* m : c.mentions)
            EXPECT_NE(r.out.find(m), std::string::npos) << m << "\nin:\n" << r.out;
        std::istringstream lines(r.out);
        // The width is counted in characters, not bytes, so a letter such as ž, two bytes in
        // UTF-8, takes one column. A line of 90 passes and one of 91 fails.
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(wxString::FromUTF8(line).length(), 90u) << line;
        // A subcommand's help does not repeat the overview's footer.
        if (c.args[0] != "--help") {
            EXPECT_EQ(r.out.find("Exit status"), std::string::npos);
        }
    }
}

TEST_F(CliTest, AWrongCommandLineIsAUsageError) {
    // Command lines with a missing, unknown, contradictory or malformed part: "--residual 20"
    // lacks its unit, "1,5" has a decimal comma, "-j 0" and "--recording 0" are below the first
    // usable value. The test creates none of the files named, so the usage error has to be found
    // before a file's absence is.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"bogus"},
        {"show"},
        {"show", "a.zorq", "--bogus"},
        {"export", "a.zorq"},
        {"export", "a.zorq", "-o", "b.csv", "--flow-unit", "litres"},
        {"download"},
        {"live", "-o", "x.zorq"},
        {"live", "-o", "x.zorq", "-d", "0"},
        {"summary"},
        {"summary", "a.zorq", "--json", "--csv"},
        {"summary", "a.zorq", "-j", "0"},
        {"summary", "a.zorq", "-j", "many"},
        {"flowtest"},
        {"flowtest", "a.zorq", "--residual", "20"},
        {"flowtest", "a.zorq", "--residual", "20", "atm"},
        {"flowtest", "a.zorq", "--residual", "-1", "psi"},
        {"flowtest", "a.zorq", "--residual", "1,5", "bar"},
        {"flowtest", "a.zorq", "--static-span", "10"},
        {"flowtest", "a.zorq", "--flow-span", "a:b"},
        {"flowtest", "a.zorq", "--flow-span", "-5:10"},
        {"flowtest", "a.zorq", "--recording", "0"},
    };
    for (const std::vector<std::string>& args : cases) {
        const CliRun r = Cli(args);
        // The text looked for is the end of the hint, as in "(see pulvane-cli --help)", so each of
        // these errors has to point the user to a help page.
        ExpectOneLineFailure(r, kCliUsage, "--help)");
        EXPECT_EQ(r.out, "");
    }
    // Checked once after the loop, which covers all the cases: not even the live and download
    // lines may have reached the logger before their arguments were refused.
    EXPECT_TRUE(vlog::Log().empty());
}

// The built tool, run as a user runs it: the catalogue follows LANG (the Czech one also where
// the Czech locale is not generated), and without one every byte stays the program's own.
TEST_F(CliTest, HelpAndMessagesFollowLang) {
    // The help is only searched for its sentence, but the error is compared whole, with its
    // quotation marks and final newline.
    struct Case {
        const char* lang;
        const char* helpMentions;
        const char* error;
    } cases[] = {
        {"C", "Run 'pulvane-cli COMMAND --help' for the options of one command.",
         "pulvane-cli: \"bogus\" is not a command (see pulvane-cli --help)\n"},
        {"cs_CZ.UTF-8", "Volby jednoho příkazu vypíše 'pulvane-cli PŘÍKAZ --help'.",
         "pulvane-cli: „bogus“ není příkaz (viz pulvane-cli --help)\n"},
        {"en_US.UTF-8", "Run 'pulvane-cli COMMAND --help' for the options of one command.",
         "pulvane-cli: \"bogus\" is not a command (see pulvane-cli --help)\n"},
    };
    // Returns the tool's exit status, or -1 when the pipe could not be opened or the process did
    // not exit normally. Output is appended to out, so the caller passes an empty string.
    auto run = [](const char* lang, const char* args, std::string& out) {
        // LC_ALL, LC_MESSAGES and LANGUAGE take precedence over LANG, so they are removed;
        // otherwise the environment of whoever runs the tests would choose the language. The
        // binary's path is quoted for the shell, while args is not, which lets a caller add a
        // redirection.
        const std::string command = std::string("env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=") +
                                    lang + " '" + PULVANE_CLI_BINARY + "' " + args;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            return -1;
        char buffer[4096];
        // Reads until the end of the output, because closing the pipe earlier could end the tool
        // with SIGPIPE while it is still writing.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        // pclose waits for the command and gives a status in waitpid's form, which has to be
        // decoded before it can be compared with an exit code such as kCliUsage.
        const int status = ::pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string plainHelp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        std::string help, error;
        EXPECT_EQ(run(c.lang, "--help", help), kCliOk);
        EXPECT_NE(help.find(c.helpMentions), std::string::npos) << help;
        std::istringstream lines(help);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(wxString::FromUTF8(line).length(), 90u) << line;
        // popen catches stdout alone, so the error line reaches the string only through 2>&1.
        // Anything on stdout would land there too and break the exact comparison.
        EXPECT_EQ(run(c.lang, "bogus 2>&1", error), kCliUsage);
        EXPECT_EQ(error, c.error);
        // The "C" case has to stay ahead of "en_US.UTF-8" in the table: it fills plainHelp, which
        // the English case and the in-process check at the end compare against.
        if (std::string(c.lang) == "C") {
            plainHelp = help;
        } else if (std::string(c.lang) == "en_US.UTF-8") {
            EXPECT_EQ(help, plainHelp); // the English catalogue is the program's own English
        }
    }
    // The in-process runs of the other tests speak the program's own texts.
    EXPECT_EQ(Cli({"--help"}).out, plainHelp);
}
