// pulvane-cli on a disk that fills while a workbook is written (a file-size limit on the
// program: the workbook meets it as it would a full folder): exit 1 with the cause, the file
// that was there left as it was, nothing left beside it. (The register's workbook, whose
// library writes scratch files, meets the same in the core's tests: its database needs the
// room too.)
#include "CliTestSupport.h"
#include "recordings/WorkspaceFile.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

using namespace clitest;

namespace {

struct Program {
    int status;
    std::string err;
};

// The program under `ulimit -f blocks` (512-byte blocks), SIGXFSZ ignored so that a write past
// the limit fails with EFBIG as on a full disk; folder is its working folder.
Program RunLimited(const std::string& folder, const std::string& settings,
                   const std::string& arguments, int blocks) {
    const std::string err = folder + "/stderr.txt";
    const std::string command = "cd '" + folder + "' && trap '' XFSZ && ulimit -f " +
                                std::to_string(blocks) + " && LC_ALL=C LANGUAGE= '" +
                                PULVANE_CLI_BINARY + "' --settings '" + settings + "' " +
                                arguments + " >/dev/null 2>'" + err + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(err)};
}

bool TemporaryFilesLeft(const std::string& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind(".pulvane-", 0) == 0)
            return true;
    return false;
}

} // namespace

TEST_F(CliTest, AWorkbookThatMeetsAFullDiskIsRefusedAndTheOldFileStays) {
    Storage s("16/04/2024 9:12:30", 1000, 1, false, 0, 1);
    for (int k = 0; k < 3000; ++k)
        s.AddSample(0.5f * k, static_cast<float>(k % 300), 2.5f, 0.1f * k);
    s.SetTitle("Pamet");
    ASSERT_TRUE(WriteWorkspaceFile(Path("in.zorq"), {s}));

    struct Case {
        const char* name;
        std::string arguments;
        int blocks;
    } cases[] = {
        // The parts before the sheet fit, the sheet does not.
        {"recordings, a cut sheet", "export --xlsx in.zorq -o out.xlsx", 8},
        {"recordings, nothing fits", "export --xlsx in.zorq -o out.xlsx", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Path("out.xlsx"), "the workbook of yesterday");
        const Program r = RunLimited(dir, settings, c.arguments, c.blocks);
        EXPECT_EQ(r.status, kCliFailure) << r.err;
        // pulvane-cli's line comes last.
        const size_t last = r.err.rfind('\n', r.err.size() - 2);
        const std::string line = r.err.substr(last == std::string::npos ? 0 : last + 1);
        // Under LANG=C the tool speaks English (the catalogue's), not the message ids.
        EXPECT_EQ(line.rfind("pulvane-cli: Cannot write the file out.xlsx: ", 0), 0u) << r.err;
        EXPECT_EQ(ReadAll(Path("out.xlsx")), "the workbook of yesterday");
        EXPECT_FALSE(TemporaryFilesLeft(dir));
    }
    // The failed write is named as the cause.
    const Program cut = RunLimited(dir, settings, cases[0].arguments, cases[0].blocks);
    EXPECT_NE(cut.err.find(": File too large"), std::string::npos) << cut.err;

    // With room, the samples the workbook holds as read back.
    const CliRun whole = Cli({"export", "--xlsx", Path("in.zorq"), "-o", Path("out.xlsx")});
    ASSERT_EQ(whole.status, kCliOk) << whole.err;
    EXPECT_EQ(whole.out,
              "Wrote " + Path("out.xlsx") + ": 1 recordings, 3000 samples, one sheet each\n");
}
