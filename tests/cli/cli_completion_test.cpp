// The bash completion offers what each place on the command line takes, and nothing after an
// option whose value is free text or a number.
#include "PdfTools.h"
#include "TestFiles.h"
#include "formats/Formats.h"

#include <gtest/gtest.h>

#include <string>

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
        {"pulvane-cli register ", "list history add export check"},
        {"pulvane-cli register --db x.db ", "list history add export check"},
        {"pulvane-cli register add --residual ", ""},
        {"pulvane-cli register add --residual 20 ", "psi bar kpa mpa mh2o"},
        {"pulvane-cli register add --hydrant ", ""},
        {"pulvane-cli register list --", "--json --due --never-tested --help"},
        {"pulvane-cli summary --c", "--csv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Offered(c.line), c.offered) << c.line;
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
