// pulvane-cli's own commands in a process of their own, against the virtual logger linked in
// and on its manual clock, for tests that kill the process in the middle of a live run. Live
// sample n has flow n + 1.
//
//   live_run_child DIR waits ARGS...      each wait of the run writes "w <samples handed out>\n"
//                                         to fd 3 and waits for one byte on fd 0
//   live_run_child DIR transfer K ARGS... each wait writes its line and goes on; at transfer K
//                                         the logger writes "r" to fd 3 and waits on fd 0
//
// The logger's locks and the data folder are in DIR.
#include "Cli.h"
#include "device/LoggerLock.h"

#include <VirtualLogger.h>
#include <wx/init.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kReportFd = 3;
constexpr int kGoFd = 0;

void Report(const std::string& line) {
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(kReportFd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void WaitForGo() {
    char byte = 0;
    while (::read(kGoFd, &byte, 1) < 0 && errno == EINTR) {
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: live_run_child DIR waits|transfer [K] ARGS...\n");
        return 2;
    }
    const std::string dir = argv[1];
    const bool blockWaits = std::strcmp(argv[2], "waits") == 0;
    int first = 3;
    vlog::Reset();
    if (!blockWaits) {
        vlog::PauseAtTransfer(std::strtoull(argv[3], nullptr, 10), kReportFd, kGoFd);
        first = 4;
    }
    vlog::Device().logger().SetLiveSource([](uint64_t n, uint32_t) {
        return vlog::Sample{static_cast<uint16_t>(n + 1), 400};
    });
    LoggerLock::SetFolder(dir + "/locks");

    wxInitializer wx;
    CliEnvironment env;
    env.settingsPath = dir + "/ktxv48.ini";
    env.dataDir = dir + "/data";
    env.monotonicMs = [] { return vlog::NowMs(); };
    env.waitMs = [blockWaits](int64_t ms) {
        Report("w " + std::to_string(vlog::Device().logger().LiveDelivered()) + "\n");
        if (blockWaits)
            WaitForGo();
        vlog::AdvanceTime(ms);
    };
    env.now = [] { return wxDateTime(29, wxDateTime::Feb, 2024, 13, 5, 9); };
    std::vector<const char*> args{"pulvane-cli"};
    for (int i = first; i < argc; ++i)
        args.push_back(argv[i]);
    return RunCli(static_cast<int>(args.size()), args.data(), std::cout, std::cerr, env);
}
