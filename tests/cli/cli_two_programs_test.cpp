// Two pulvane-cli processes and one logger: the built binary twice, each with the virtual
// logger preloaded in shared mode, so that both reach the same memory. The first is caught in
// the middle of its command (the logger pauses it at a transfer until the test lets it go);
// the second must be refused at once, and the first must end as if it had been alone.
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Process {
    pid_t pid = -1;
    int ready = -1; // the logger reached the pause: one byte
    int go = -1;    // one byte lets it answer
};

class TwoProgramsTest : public testing::Test {
protected:
    void SetUp() override {
#ifdef PULVANE_NO_PRELOAD
        GTEST_SKIP() << "the virtual logger cannot be preloaded in this build";
#endif
        dir = MakeTempDir("pulvane-two");
        ASSERT_FALSE(dir.empty());
        state = dir + "/logger.state";
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Starts pulvane-cli with `args`; with pauseAt > 0 its logger stops before answering that
    // transfer until Release(). Its stdout and stderr go to <name>.out and <name>.err.
    // stdoutFd >= 0 takes the place of <name>.out.
    Process Start(const std::string& name, const std::vector<std::string>& args, int pauseAt,
                  int stdoutFd = -1) {
        int ready[2] = {-1, -1}, go[2] = {-1, -1};
        if (pauseAt > 0 && (::pipe(ready) != 0 || ::pipe(go) != 0))
            return {};
        const std::string pause = pauseAt > 0
                                      ? std::to_string(pauseAt) + ":" + std::to_string(ready[1]) +
                                            ":" + std::to_string(go[0])
                                      : std::string();
        std::vector<std::string> env = {"LD_PRELOAD=" PULVANE_VLOG_LIBRARY,
                                        "XDG_RUNTIME_DIR=" + dir,
                                        "LC_ALL=C",
                                        "LANGUAGE=",
                                        "PATH=/usr/bin:/bin",
                                        "HOME=" + dir};
        if (shared)
            env.push_back("PULVANE_VLOG_SHARED=" + state);
        if (!pause.empty())
            env.push_back("PULVANE_VLOG_PAUSE=" + pause);
        std::vector<std::string> argv = {PULVANE_CLI_BINARY, "--settings", "none"};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string out = dir + "/" + name + ".out", err = dir + "/" + name + ".err";

        Process p;
        p.pid = ::fork();
        if (p.pid == 0) {
            if (::chdir(dir.c_str()) != 0)
                ::_exit(126);
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(stdoutFd >= 0 ? stdoutFd : o, 1);
            ::dup2(e, 2);
            if (pauseAt > 0) {
                ::close(ready[0]);
                ::close(go[1]);
            }
            std::vector<char*> a, v;
            for (std::string& s : argv)
                a.push_back(s.data());
            a.push_back(nullptr);
            for (std::string& s : env)
                v.push_back(s.data());
            v.push_back(nullptr);
            ::execve(a[0], a.data(), v.data());
            ::_exit(127);
        }
        if (pauseAt > 0) {
            ::close(ready[1]);
            ::close(go[0]);
            p.ready = ready[0];
            p.go = go[1];
        }
        return p;
    }

    // Blocks until the process's logger is paused; false when it ended without getting there.
    static bool WaitUntilPaused(const Process& p) {
        char byte = 0;
        ssize_t n;
        while ((n = ::read(p.ready, &byte, 1)) < 0 && errno == EINTR) {
        }
        return n == 1;
    }

    static int Finish(Process& p) {
        if (p.go >= 0) {
            // A program that ended already has closed its end: that write must not end the test.
            struct sigaction ignore = {}, before = {};
            ignore.sa_handler = SIG_IGN;
            ::sigaction(SIGPIPE, &ignore, &before);
            const char byte = 'g';
            if (::write(p.go, &byte, 1) != 1) {
                // It ended already; its status says how.
            }
            ::sigaction(SIGPIPE, &before, nullptr);
            ::close(p.go);
            ::close(p.ready);
        }
        int status = 0;
        while (::waitpid(p.pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    int Run(const std::string& name, const std::vector<std::string>& args) {
        Process p = Start(name, args, 0);
        return Finish(p);
    }

    std::string Err(const std::string& name) const {
        return ReadAll(dir + "/" + name + ".err");
    }
    std::string Out(const std::string& name) const {
        return ReadAll(dir + "/" + name + ".out");
    }

    std::string dir;
    std::string state;
    bool shared = true; // false: each program has a virtual logger of its own
};

struct Contest {
    const char* name;
    std::vector<std::string> first;
    std::vector<std::string> second;
    const char* firstSays; // in the first one's standard output
};

TEST_F(TwoProgramsTest, TheSecondProgramIsRefusedAtOnceAndTheFirstEndsAsIfAlone) {
    const std::vector<Contest> contests = {
        {"download + erase",
         {"download", "-o", "first.zorq"},
         {"erase", "--yes"},
         "Wrote first.zorq: 3 recordings"},
        {"download + download",
         {"download", "-o", "first.zorq"},
         {"download", "-o", "second.zorq"},
         "Wrote first.zorq: 3 recordings"},
        {"live + download",
         {"live", "--duration", "1", "-o", "first.zorq"},
         {"download", "-o", "second.zorq"},
         "Wrote first.zorq: recording"},
    };
    for (const Contest& c : contests) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(state);
        std::filesystem::remove(dir + "/first.zorq");
        // The first is paused at its third transfer: it holds the logger by then.
        Process first = Start("first", c.first, 3);
        ASSERT_TRUE(WaitUntilPaused(first)) << Err("first");
        EXPECT_EQ(Run("second", c.second), 1);
        EXPECT_EQ(Err("second"), "pulvane-cli: the logger is in use by pulvane-cli, process " +
                                     std::to_string(first.pid) + "\n");
        EXPECT_EQ(Out("second"), "");
        EXPECT_FALSE(std::filesystem::exists(dir + "/second.zorq"));

        EXPECT_EQ(Finish(first), 0) << Err("first");
        EXPECT_NE(Out("first").find(c.firstSays), std::string::npos) << Out("first");
        // The logger still holds its incidents: the refused erase sent nothing.
        EXPECT_EQ(Run("after", {"download", "-o", "after.zorq"}), 0) << Err("after");
        EXPECT_NE(Out("after").find("Wrote after.zorq: 3 recordings"), std::string::npos);
    }
}

// Each program with a virtual logger of its own holds it while the other holds its own, in the
// same lock folder; two programs on the shared logger refuse each other.
TEST_F(TwoProgramsTest, OnlyProgramsOfOneSharedLoggerRefuseEachOther) {
    for (const bool oneLogger : {false, true}) {
        SCOPED_TRACE(oneLogger ? "one shared logger" : "a logger each");
        shared = oneLogger;
        std::filesystem::remove(state);
        std::filesystem::remove(dir + "/second.zorq");
        Process first = Start("first", {"download", "-o", "first.zorq"}, 3);
        ASSERT_TRUE(WaitUntilPaused(first)) << Err("first");
        const int second = Run("second", {"download", "-o", "second.zorq"});
        if (oneLogger) {
            EXPECT_EQ(second, 1);
            EXPECT_EQ(Err("second"), "pulvane-cli: the logger is in use by pulvane-cli, process " +
                                         std::to_string(first.pid) + "\n");
            EXPECT_FALSE(std::filesystem::exists(dir + "/second.zorq"));
        } else {
            EXPECT_EQ(second, 0) << Err("second");
            EXPECT_NE(Out("second").find("Wrote second.zorq: 3 recordings"), std::string::npos)
                << Out("second");
        }
        EXPECT_EQ(Finish(first), 0) << Err("first");
        EXPECT_NE(Out("first").find("Wrote first.zorq: 3 recordings"), std::string::npos)
            << Out("first");
    }
}

TEST_F(TwoProgramsTest, TheSharedLoggerIsOneLogger) {
    // An erase in one process is seen by the next one, and a lock left by a killed program
    // does not keep the logger taken.
    Process killed = Start("killed", {"download", "-o", "killed.zorq"}, 3);
    ASSERT_TRUE(WaitUntilPaused(killed));
    ::kill(killed.pid, SIGKILL);
    EXPECT_EQ(Finish(killed), 128 + SIGKILL);
    EXPECT_EQ(Run("erase", {"erase", "--yes"}), 0) << Err("erase");
    EXPECT_EQ(Run("info", {"info"}), 0) << Err("info");
    EXPECT_NE(Out("info").find("Incidents:          0"), std::string::npos) << Out("info");
}

// download --erase | true: the reader of standard output is gone before the result is told.
// The program neither dies of SIGPIPE nor erases: it says why and fails.
TEST_F(TwoProgramsTest, AClosedStandardOutputStopsTheEraseOfADownload) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ::close(pipeFds[0]);
    Process p = Start("closed", {"download", "-o", "kept.zorq", "--erase"}, 0, pipeFds[1]);
    ::close(pipeFds[1]);
    EXPECT_EQ(Finish(p), 1);
    EXPECT_EQ(Err("closed"), "pulvane-cli: cannot write the standard output: Broken pipe: the "
                             "logger's memory was not erased\n");
    EXPECT_TRUE(std::filesystem::exists(dir + "/kept.zorq"));
    EXPECT_EQ(Run("info", {"info"}), 0) << Err("info");
    EXPECT_NE(Out("info").find("Incidents:          3"), std::string::npos) << Out("info");
}

} // namespace
