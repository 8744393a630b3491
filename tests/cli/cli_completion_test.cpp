// The bash completion offers what each place on the command line takes, and nothing after an
// option whose value is free text or a number; it and the manual page know every command and
// every option the program's own help names.
#include "CliTestSupport.h"
#include "PdfTools.h"
#include "TestFiles.h"
#include "formats/Formats.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The words bash's completion offers for `line` (the cursor at its end), one line.
std::string Offered(const std::string& line) {
    const std::string script =
        "source /usr/share/bash-completion/bash_completion 2>/dev/null || exit 3\n"
        "source " PULVANE_TEST_DATA "/../../packaging/bash-completion/pulvane-cli\n"
        "cd /nonexistent 2>/dev/null || cd /\n"
        "read -ra COMP_WORDS <<< \"$LINE\"\n"
        "[[ $LINE == *' ' ]] && COMP_WORDS+=('')\n"
        "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMP_LINE=$LINE; COMP_POINT=${#LINE}\n"
        "_pulvane_cli; echo \"${COMPREPLY[*]}\"\n";
    const std::string out = pdftools::Run("LINE=" + pdftools::Quote(line) + " bash -c " +
                                          pdftools::Quote(script));
    return out.empty() || out.back() != '\n' ? out : out.substr(0, out.size() - 1);
}

std::set<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::set<std::string> words;
    for (std::string w; in >> w;)
        words.insert(w);
    return words;
}

// The lines of a help's section ("Options:", "Subcommands:") up to the blank line ending it.
std::vector<std::string> HelpSection(const std::string& help, const std::string& heading) {
    std::istringstream in(help);
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (inside && line.empty())
            break;
        if (inside)
            lines.push_back(line);
        inside = inside || line == heading;
    }
    return lines;
}

// A command as its help shows it: the words that name it after "pulvane-cli", its long options
// (--help only for the program itself: every command has it), and the commands below it.
struct HelpCommand {
    std::vector<std::string> path;
    std::set<std::string> options;
    std::set<std::string> commands;
};

// The program's account of itself, walked from `pulvane-cli --help` down through the help of
// every command it lists. The first entry is the program with its global options.
std::vector<HelpCommand> CommandsOfTheProgram() {
    std::vector<HelpCommand> found;
    std::vector<std::vector<std::string>> pending{{}};
    while (!pending.empty()) {
        HelpCommand c{pending.front(), {}, {}};
        pending.erase(pending.begin());
        std::vector<std::string> args = c.path;
        args.push_back("--help");
        const clitest::CliRun r = clitest::RunWith(args, clitest::TestEnvironment("none"));
        EXPECT_EQ(r.status, kCliOk) << r.err;
        // "  -o,--output FILE.zorq   The ..." (a description below a long name is indented more).
        for (const std::string& line : HelpSection(r.out, "Options:")) {
            if (line.compare(0, 3, "  -") != 0)
                continue;
            std::istringstream names(line.substr(2, line.find(' ', 2) - 2));
            for (std::string name; std::getline(names, name, ',');)
                if (name.compare(0, 2, "--") == 0 && (name != "--help" || c.path.empty()))
                    c.options.insert(name);
        }
        for (const std::string& line : HelpSection(r.out, "Subcommands:")) {
            std::istringstream words(line);
            std::string name;
            words >> name;
            c.commands.insert(name);
            std::vector<std::string> sub = c.path;
            sub.push_back(name);
            pending.push_back(sub);
        }
        found.push_back(c);
    }
    return found;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string s;
    for (const std::string& w : words)
        s += (s.empty() ? "" : " ") + w;
    return s;
}

// The manual page's text in sections: the heading of each .SH and .SS (without its quotes) and
// what follows it, with troff's \- read as a dash.
std::vector<std::pair<std::string, std::string>> ManSections() {
    std::ifstream in(PULVANE_TEST_DATA "/../../packaging/man/pulvane-cli.1.in");
    std::vector<std::pair<std::string, std::string>> sections;
    for (std::string line; std::getline(in, line);) {
        for (size_t at; (at = line.find("\\-")) != std::string::npos;)
            line.replace(at, 2, "-");
        if (line.compare(0, 4, ".SH ") == 0 || line.compare(0, 4, ".SS ") == 0) {
            std::string heading = line.substr(4);
            if (heading.size() >= 2 && heading.front() == '"' && heading.back() == '"')
                heading = heading.substr(1, heading.size() - 2);
            sections.push_back({heading, heading + "\n"});
        } else if (!sections.empty()) {
            sections.back().second += line + "\n";
        }
    }
    return sections;
}

bool NamesOption(const std::string& text, const std::string& option) {
    return std::regex_search(text, std::regex("(^|[^a-z0-9-])" + option + "($|[^a-z0-9-])"));
}

} // namespace

TEST(CliCompletion, OffersWhatEachPlaceTakes) {
    if (Offered("pulvane-cli ").empty())
        GTEST_SKIP() << "bash-completion is not installed";
    struct Case {
        const char* line;
        const char* offered;
    };
    const Case cases[] = {
        {"pulvane-cli fl", "flowtest"},
        {"pulvane-cli flowtest --residual ", ""}, // a number: nothing to offer
        {"pulvane-cli flowtest --residual 1.5 ", "psi bar kpa mpa mh2o"},
        {"pulvane-cli flowtest --residual 1.5 m", "mpa mh2o"},
        {"pulvane-cli flowtest a.zorq --residual 20 psi --j", "--json"},
        {"pulvane-cli flowtest --static-span ", ""},
        {"pulvane-cli export --flow-unit ", "lmin ls m3h gpm"},
        {"pulvane-cli settings --rate ", ""},
        {"pulvane-cli re", "register"},
        {"pulvane-cli register ",
         "list history add report export check verify move-old edit delete-test delete audit"},
        {"pulvane-cli register --db x.db ",
         "list history add report export check verify move-old edit delete-test delete audit"},
        {"pulvane-cli register edit H-1 --reason ", ""},
        {"pulvane-cli register add --residual ", ""},
        {"pulvane-cli register add --residual 20 ", "psi bar kpa mpa mh2o"},
        {"pulvane-cli register add --hydrant ", ""},
        {"pulvane-cli register list --", "--json --due --never-tested --help"},
        {"pulvane-cli summary --c", "--csv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Offered(c.line), c.offered) << c.line;
}

// Every command and option the program's help names, found by walking the help itself: the
// completion offers exactly those, and the manual page has a section for every command naming
// each of its options.
TEST(CliCompletion, CompletionAndManualPageKnowEveryCommandAndOption) {
    const std::vector<HelpCommand> commands = CommandsOfTheProgram();
    ASSERT_GT(commands.size(), 12u);
    ASSERT_EQ(commands[0].options.count("--virtual-logger"), 1u);
    ASSERT_EQ(commands[0].commands.count("register"), 1u);
    const bool haveCompletion = !Offered("pulvane-cli ").empty();
    const std::vector<std::pair<std::string, std::string>> man = ManSections();
    ASSERT_FALSE(man.empty());
    for (const HelpCommand& c : commands) {
        const std::string name = Joined(c.path);
        SCOPED_TRACE(name.empty() ? "pulvane-cli" : name);
        const std::string line = "pulvane-cli " + name + (name.empty() ? "" : " ");
        if (haveCompletion) {
            std::set<std::string> options = c.options;
            options.insert("--help");
            EXPECT_EQ(Words(Offered(line + "--")), options);
            if (!c.commands.empty()) {
                EXPECT_EQ(Words(Offered(line)), c.commands);
            }
        }
        // The program's own options are told under OPTIONS, a command's in the first section
        // whose heading starts with its name.
        const std::string heading = name.empty() ? "OPTIONS" : name;
        const std::pair<std::string, std::string>* section = nullptr;
        for (const auto& s : man) {
            if (s.first == heading || s.first.compare(0, heading.size() + 1, heading + " ") == 0) {
                section = &s;
                break;
            }
        }
        if (!section) {
            ADD_FAILURE() << "the manual page has no section for it";
            continue;
        }
        for (const std::string& option : c.options)
            EXPECT_TRUE(NamesOption(section->second, option))
                << option << " is not in the manual page's section \"" << section->first << "\"";
    }
}

// The completion's lists of formats are the names of the core's tables, in their order.
TEST(CliCompletion, FormatsAreTheTablesNames) {
    auto names = [](const auto& formats) {
        std::string list;
        for (const auto* f : formats)
            list += (list.empty() ? "" : " ") + std::string(f->name);
        return list;
    };
    const std::string script =
        ReadAll(PULVANE_TEST_DATA "/../../packaging/bash-completion/pulvane-cli");
    EXPECT_NE(script.find("local formats=\"" + names(RecordingFormats()) + "\"\n"),
              std::string::npos);
    EXPECT_NE(script.find("local registerFormats=\"" + names(RegisterFormats()) + "\"\n"),
              std::string::npos);
    if (Offered("pulvane-cli ").empty())
        GTEST_SKIP() << "bash-completion is not installed";
    EXPECT_EQ(Offered("pulvane-cli export a.zorq --format "), names(RecordingFormats()));
    std::string options;
    for (const RegisterFormat* f : RegisterFormats())
        options += std::string("--") + f->name + " ";
    EXPECT_EQ(Offered("pulvane-cli register export --"), options + "--help");
    EXPECT_EQ(Offered("pulvane-cli export --fo"), "--format");
}
