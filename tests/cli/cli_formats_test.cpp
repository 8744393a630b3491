// export --format and register export take their formats from the core's tables: the help
// names each one, each writes its file, and a name the tables do not have is a usage error.
#include "CliTestSupport.h"
#include "formats/Formats.h"
#include "recordings/WorkspaceFile.h"

#include <string>

using namespace clitest;

TEST_F(CliTest, HelpNamesEveryFormatOfTheTables) {
    const CliRun exportHelp = Cli({"export", "--help"});
    ASSERT_EQ(exportHelp.status, kCliOk);
    EXPECT_NE(exportHelp.out.find("--format NAME           The file's format: " +
                                  RecordingFormatNames() + " (default csv)"),
              std::string::npos)
        << exportHelp.out;
    const CliRun registerHelp = Cli({"register", "export", "--help"});
    ASSERT_EQ(registerHelp.status, kCliOk);
    for (const RegisterFormat* f : RegisterFormats()) {
        // Its line: the option, the file it takes and its help.
        const std::string option = std::string("  --") + f->name + " OUT ";
        const size_t at = registerHelp.out.find(option);
        ASSERT_NE(at, std::string::npos) << option << "\nin:\n" << registerHelp.out;
        const std::string line = registerHelp.out.substr(at, registerHelp.out.find('\n', at) - at);
        EXPECT_NE(line.find(f->cliHelp), std::string::npos) << line;
    }
}

TEST_F(CliTest, ExportWritesEveryFormatByName) {
    const std::string input = Fixture("workspace_480000.zorq");
    Workspace recordings;
    ASSERT_TRUE(ReadWorkspaceFile(input, recordings).Ok());
    const CliRun csv = Cli({"export", input, "-r", "2", "-o", Path("default.csv")});
    ASSERT_EQ(csv.status, kCliOk) << csv.err;
    for (const RecordingFormat* f : RecordingFormats()) {
        SCOPED_TRACE(f->name);
        const std::string out = Path(std::string("out") + f->extension);
        const CliRun r = Cli({"export", input, "-r", "2", "--format", f->name, "-o", out});
        ASSERT_EQ(r.status, kCliOk) << r.err;
        EXPECT_EQ(r.out.rfind("Wrote " + out + ": ", 0), 0u) << r.out;
        EXPECT_FALSE(ReadAll(out).empty());
    }
    // The default is the CSV, the same bytes but for the path on its first line; the workspace
    // file holds every recording.
    const std::string named = ReadAll(Path("out.csv")), plain = ReadAll(Path("default.csv"));
    EXPECT_EQ(named.substr(named.find('\n')), plain.substr(plain.find('\n')));
    Workspace back;
    ASSERT_TRUE(ReadWorkspaceFile(Path("out.zorq"), back).Ok());
    EXPECT_EQ(FormatWorkspace(back), FormatWorkspace(recordings));
    ExpectOneLineFailure(Cli({"export", input, "--format", "pdf", "-o", Path("x.pdf")}), kCliUsage,
                         "\"pdf\" is none of " + RecordingFormatNames());
    ExpectOneLineFailure(Cli({"export", input, "--format", "csv", "--xlsx", "-o", Path("x")}),
                         kCliUsage, "give either --xlsx or --format");
    EXPECT_FALSE(Exists(Path("x.pdf")));
    EXPECT_FALSE(Exists(Path("x")));
}
