// The files download, convert and export write are the bytes kept in tests/data/reference:
// a change anywhere in the chain from the logger's bytes to the file shows here.
#include "CliTestSupport.h"

using namespace clitest;

namespace {

std::string Reference(const std::string& name) {
    return ReadAll(Fixture("reference/" + name));
}

// The CSV's first line names the file it was written to; the rest must match byte for byte.
void ExpectCsvMatches(const std::string& written, const std::string& path,
                      const std::string& reference) {
    const std::string text = ReadAll(path);
    ASSERT_EQ(text.substr(0, text.find('\n')), "File Name," + written);
    EXPECT_EQ(text.substr(text.find('\n')), reference.substr(reference.find('\n')));
}

struct WriteRun {
    std::vector<std::string> args; // "@" is replaced by the output path
    const char* reference;
};

} // namespace

TEST_F(CliTest, WrittenFilesMatchTheReferenceBytes) {
    const std::string data = Fixture("");
    const WriteRun runs[] = {
        {{"--virtual-logger", "download", "-o", "@"}, "dl.zorq"},
        {{"--virtual-logger", "download", "--flow-unit", "gpm", "-o", "@"}, "dl_gpm.zorq"},
        {{"convert", data + "workspace_410000.zorq", "-o", "@"}, "conv_410000.zorq"},
        {{"convert", data + "workspace_430000.zorq", "-o", "@"}, "conv_430000.zorq"},
        {{"convert", data + "workspace_460000.zorq", "-o", "@"}, "conv_460000.zorq"},
        {{"convert", data + "workspace_nomark.zorq", "-o", "@"}, "conv_nomark.zorq"},
        {{"convert", data + "workspace_cp1250.zorq", "-o", "@"}, "conv_cp1250.zorq"},
        {{"export", data + "reference/dl.zorq", "-r", "2", "-o", "@"}, "exp_dl_r2.csv"},
        {{"export", data + "reference/dl_gpm.zorq", "-r", "1", "-o", "@"}, "exp_gpm_r1.csv"},
        {{"export", data + "workspace_430000.zorq", "--flow-unit", "m3h", "-o", "@"},
         "exp_430000_m3h.csv"},
    };
    for (const WriteRun& run : runs) {
        SCOPED_TRACE(run.reference);
        // The logger the binary's --virtual-logger talks to.
        vlog::ResetToDefaultScenario();
        const std::string out = Path(run.reference);
        std::vector<std::string> args{"--settings", "none"};
        for (const std::string& a : run.args)
            args.push_back(a == "@" ? out : a);
        const CliRun r = Cli(args);
        ASSERT_EQ(r.status, kCliOk) << r.err;
        const std::string reference = Reference(run.reference);
        ASSERT_FALSE(reference.empty());
        if (out.size() > 4 && out.compare(out.size() - 4, 4, ".csv") == 0)
            ExpectCsvMatches(out, out, reference);
        else
            EXPECT_TRUE(ReadAll(out) == reference);
    }
}
