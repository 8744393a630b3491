// pulvane-cli's help: every command has one that names all its options and fits a terminal,
// and a wrong command line is one line on stderr with status 2.
#include "CliTestSupport.h"

using namespace clitest;

TEST_F(CliTest, EveryHelpFitsATerminalAndNamesItsOptions) {
    struct Case {
        std::vector<std::string> args;
        std::vector<const char*> mentions;
    } cases[] = {
        {{"--help"},
         {"info", "download", "show", "export", "convert", "live", "set-clock", "erase", "summary",
          "flowtest", "--settings", "Exit status"}},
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
        EXPECT_EQ(r.err, "");
        for (const char* m : c.mentions)
            EXPECT_NE(r.out.find(m), std::string::npos) << m << "\nin:\n" << r.out;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(wxString::FromUTF8(line).length(), 90u) << line;
        // A subcommand's help does not repeat the overview's footer.
        if (c.args[0] != "--help") {
            EXPECT_EQ(r.out.find("Exit status"), std::string::npos);
        }
    }
}

TEST_F(CliTest, AWrongCommandLineIsAUsageError) {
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
        ExpectOneLineFailure(r, kCliUsage, "--help)");
        EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(vlog::Log().empty());
}
