#pragma once
// Running pulvane-cli in-process: its arguments, its two streams and an environment whose
// clock is the virtual logger's manual clock, so that nothing waits for real time.

#include "Cli.h"
#include "TestFiles.h"
#include "settings/AppSettings.h"

#include <VirtualLogger.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace clitest {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline bool Exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

inline std::string Fixture(const std::string& name) {
    return TestDataFile(name);
}

// A settings file of the program with this flow-unit setting.
inline std::string SettingsFileWithFlowUnit(const std::string& dir, int flowUnit) {
    AppSettings s;
    s.flowUnit = static_cast<uint8_t>(flowUnit);
    const std::string path = dir + "/ktxv48.ini";
    WriteAll(path, FormatSettings(s));
    return path;
}

// The virtual logger's manual clock drives the live run; "now" is a fixed local time.
inline CliEnvironment TestEnvironment(const std::string& settingsPath) {
    CliEnvironment env;
    env.settingsPath = settingsPath;
    env.monotonicMs = [] { return vlog::NowMs(); };
    env.waitMs = [](int64_t ms) { vlog::AdvanceTime(ms); };
    env.now = [] { return wxDateTime(29, wxDateTime::Feb, 2024, 13, 5, 9); };
    // Recovery files and live journals of the user's data folder stay in the test's folder.
    env.dataDir = std::filesystem::path(settingsPath).parent_path().string() + "/data";
    return env;
}

inline CliRun RunWith(const std::vector<std::string>& args, const CliEnvironment& env) {
    std::vector<const char*> argv{"pulvane-cli"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    CliRun r;
    r.status = RunCli(static_cast<int>(argv.size()), argv.data(), out, err, env);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// A failure is one line on stderr.
inline void ExpectOneLineFailure(const CliRun& r, int status, const std::string& message) {
    EXPECT_EQ(r.status, status) << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

// Fixture base: a temporary folder (removed afterwards) with a settings file (flow unit L/min)
// and a fresh virtual logger.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        vlog::Reset();
        dir = MakeTempDir("pulvane-cli");
        settings = SettingsFileWithFlowUnit(dir, 0);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    CliRun Cli(const std::vector<std::string>& args) { return RunWith(args, Env()); }
    CliEnvironment Env() const { return TestEnvironment(settings); }
    std::string Path(const std::string& name) const { return dir + "/" + name; }

    std::string dir;
    std::string settings;
};

} // namespace clitest
