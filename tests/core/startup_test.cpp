// The program's command line and the search for the virtual logger library that
// --virtual-logger preloads.
#include "settings/CommandLine.h"

#include "settings/Launch.h"
#include "TestFiles.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Action = ProgramStart::Action;

// The virtualLogger and file fields are compared only when the action is Run; in the other rows
// they are fillers.
struct CommandLineCase {
    std::vector<std::string> args;
    Action action;
    bool virtualLogger;
    std::string file;
};

} // namespace

TEST(ProgramCommandLine, Cases) {
    // After "--" an argument is a file even if it looks like an option, and a lone "-" is a file
    // too. Help and version win over a file before them or an unknown option after them, as the
    // rows show. Two files, or an empty argument, are errors.
    const CommandLineCase cases[] = {
        {{}, Action::Run, false, ""},
        {{"site12.zorq"}, Action::Run, false, "site12.zorq"},
        {{"/home/a b/Měření.zorq"}, Action::Run, false, "/home/a b/Měření.zorq"},
        {{"--virtual-logger"}, Action::Run, true, ""},
        {{"--virtual-logger", "x.zorq"}, Action::Run, true, "x.zorq"},
        {{"x.zorq", "--virtual-logger"}, Action::Run, true, "x.zorq"},
        {{"--", "--virtual-logger"}, Action::Run, false, "--virtual-logger"},
        {{"-"}, Action::Run, false, "-"},
        {{"--help"}, Action::Help, false, ""},
        {{"-h"}, Action::Help, false, ""},
        {{"x.zorq", "--help"}, Action::Help, false, ""},
        {{"--version"}, Action::Version, false, ""},
        {{"--version", "--bogus"}, Action::Version, false, ""},
        {{"--bogus"}, Action::Error, false, ""},
        {{"-v"}, Action::Error, false, ""},
        {{"a.zorq", "b.zorq"}, Action::Error, false, ""},
        {{""}, Action::Error, false, ""},
    };
    for (const CommandLineCase& c : cases) {
        std::string line;
        // The brackets make an empty argument visible: {""} is traced as "[] ", while no arguments
        // give an empty line.
        for (const std::string& a : c.args)
            line += "[" + a + "] ";
        SCOPED_TRACE(line);
        const ProgramStart start = ParseProgramCommandLine(c.args);
        EXPECT_EQ(start.action, c.action);
        if (c.action == Action::Run) {
            EXPECT_EQ(start.virtualLogger, c.virtualLogger);
            EXPECT_EQ(start.file, c.file);
        }
        // An error text must be present exactly when the action is Error.
        EXPECT_EQ(start.error.empty(), c.action != Action::Error) << start.error;
    }
}

TEST(ProgramCommandLine, VersionAndHelpNameTheProgram) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The next check rules out a bare "?" as version, which the prefix alone would let through.
    EXPECT_EQ(ProgramVersion().rfind("pulvane ", 0), 0u);
    EXPECT_NE(ProgramVersion(), "pulvane ?\n");
    EXPECT_NE(ProgramUsage().find("--virtual-logger"), std::string::npos);
}

// Installed (/usr/bin beside /usr/lib/<triplet>/pulvane) and build-tree layouts.
TEST(VirtualLoggerLibrary, FoundFromTheProgramsFolder) {
    namespace fs = std::filesystem;
    const std::string root = MakeTempDir("pulvane-launch");
    ASSERT_FALSE(root.empty());
    // Makes an empty file together with its parent folders. Empty is enough, since the search
    // looks for the library without loading it.
    auto touch = [&](const std::string& rel) {
        fs::create_directories(fs::path(root + "/" + rel).parent_path());
        WriteAll(root + "/" + rel, "");
    };
    const std::string installDir = "../lib/x86_64-linux-gnu/pulvane";
    const std::string name = vlog::kPreloadLibraryName;
    touch("usr/lib/x86_64-linux-gnu/pulvane/" + name);
    touch("build/tools/virtual-logger/" + name);
    // Here the folder itself carries the library's name, for the last case below.
    fs::create_directories(root + "/odd/lib/x86_64-linux-gnu/pulvane/" + name);

    // All paths are relative to root, except dir, which is relative to the program's own folder.
    // An empty expected means that no library is found.
    struct Case {
        std::string exe, dir, expected;
    } cases[] = {
        {"usr/bin/pulvane", installDir, "usr/bin/../lib/x86_64-linux-gnu/pulvane"},
        {"usr/bin/pulvane", "../lib/elsewhere", ""},
        {"build/pulvane", installDir, "build/tools/virtual-logger"},
        {"build/tools/cli/pulvane-cli", installDir, "build/tools/cli/../virtual-logger"},
        {"empty/bin/pulvane", installDir, ""},
        {"odd/bin/pulvane", installDir, ""}, // a folder of that name is no library
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exe + " with " + c.dir);
        // The program file itself is never created, but its folder must exist: on POSIX a path
        // such as usr/bin/../lib resolves only if usr/bin is there.
        fs::create_directories(fs::path(root + "/" + c.exe).parent_path());
        const std::string found = vlog::FindPreloadLibrary(root + "/" + c.exe, c.dir);
        // The result is compared as text, so the ".." parts must come back as they were joined,
        // not normalised.
        EXPECT_EQ(found, c.expected.empty() ? std::string() : root + "/" + c.expected + "/" + name);
    }
    fs::remove_all(root);
}

TEST(VirtualLoggerLibrary, PreloadKeepsWhatWasPreloadedBefore) {
    // The new library goes first and the earlier ones follow after a colon. With null or empty
    // there is no trailing colon.
    EXPECT_EQ(vlog::PreloadValue("/v.so", nullptr), "/v.so");
    EXPECT_EQ(vlog::PreloadValue("/v.so", ""), "/v.so");
    EXPECT_EQ(vlog::PreloadValue("/v.so", "/a.so:/b.so"), "/v.so:/a.so:/b.so");
    // The headless tests link the virtual logger statically: the library is not loaded.
    EXPECT_FALSE(vlog::PreloadLibraryLoaded());
}

#ifndef _WIN32 // Windows loads the library in place: there is no restart to undo
// The restarted program gives LD_PRELOAD back as it was; a restart whose library did not load
// is refused instead of repeated for ever.
TEST(VirtualLoggerLibrary, RestartIsUndoneAndNeverRepeated) {
    ::setenv("PULVANE_VLOG_RESTARTED", "/a.so", 1);
    ::setenv("LD_PRELOAD", "/v.so:/a.so", 1);
    // The argument list is writable and ends with a null pointer, the form the exec functions
    // take.
    char name[] = "core_tests";
    char* argv[] = {name, nullptr};
    // The variable set above marks this process as already restarted, yet the library is not
    // loaded. The call must therefore return a message; another restart would replace the test
    // program.
    EXPECT_NE(vlog::RestartWithPreload(argv).find("did not load"), std::string::npos);

    // The marker's value is the earlier LD_PRELOAD, which is put back before the marker is
    // removed.
    vlog::ForgetRestart();
    EXPECT_STREQ(std::getenv("LD_PRELOAD"), "/a.so");
    EXPECT_EQ(std::getenv("PULVANE_VLOG_RESTARTED"), nullptr);

    ::setenv("PULVANE_VLOG_RESTARTED", "", 1);
    // An empty marker means nothing was preloaded before, so LD_PRELOAD is removed, not set to an
    // empty text.
    vlog::ForgetRestart();
    EXPECT_EQ(std::getenv("LD_PRELOAD"), nullptr);
}
#endif
