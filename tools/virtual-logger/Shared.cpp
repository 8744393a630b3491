// One logger for several processes: its state in a file, taken under an exclusive lock for each
// transfer, and the pause that lets a test catch a program in the middle of its command.
#include "WorldInternal.h"

#include "SharedFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vlog {

namespace {
struct Sharing {
    detail::StateFile file = -1;
    uint64_t pauseAt = 0;
    int readyFd = -1;
    int goFd = -1;
    uint64_t transfers = 0;
    std::string fileIdentity; // of the state file
};
Sharing& S() {
    static Sharing s;
    return s;
}
} // namespace

bool ShareStateThrough(const std::string& stateFile, std::string& message) {
    std::string why;
    const detail::StateFile file = detail::OpenStateFile(stateFile, why);
    if (file == -1) {
        message = "virtual logger: cannot open the shared state '" + stateFile + "': " + why +
                  "\n";
        return false;
    }
    if (S().file != -1)
        detail::CloseStateFile(S().file);
    S().file = file;
    S().fileIdentity = detail::FileIdentity(file);
    return true;
}

void PauseAtTransfer(uint64_t k, int readyFd, int goFd) {
    S().pauseAt = k;
    S().readyFd = readyFd;
    S().goFd = goFd;
    S().transfers = 0;
}

bool LoadSharingFromEnvironment(std::string& message) {
    bool ok = true;
    if (const char* path = std::getenv("PULVANE_VLOG_SHARED"); path && *path)
        ok = ShareStateThrough(path, message);
    if (const char* pause = std::getenv("PULVANE_VLOG_PAUSE"); pause && *pause) {
        unsigned long long k = 0;
        int ready = -1, go = -1;
        if (std::sscanf(pause, "%llu:%d:%d", &k, &ready, &go) == 3 && k > 0 && ready >= 0 &&
            go >= 0) {
            PauseAtTransfer(k, ready, go);
        } else {
            message += std::string("virtual logger: PULVANE_VLOG_PAUSE '") + pause +
                       "' is not K:READY_FD:GO_FD\n";
            ok = false;
        }
    }
    return ok;
}

namespace detail {

// A logger of this process alone is this process's; a shared one is its state file's, so that
// the programs sharing one file hold one logger and all others keep theirs.
std::string LockIdentity(bool& thisProcessOnly) {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    thisProcessOnly = S().file == -1;
    if (thisProcessOnly)
        return "vlog-" + std::to_string(ProcessId());
    return "vlog-shared-" + S().fileIdentity;
}

SharedTransfer::SharedTransfer(VirtualDevice& device) : device(device) {
    Sharing& s = S();
    if (s.pauseAt != 0 && ++s.transfers == s.pauseAt) {
        // Told before the pause, answered after it; a test that went away lets it run on.
        detail::SignalAndWait(s.readyFd, s.goFd);
    }
    if (s.file == -1)
        return;
    detail::LockStateFile(s.file);
    const std::vector<uint8_t> state = detail::ReadStateFile(s.file);
    if (!state.empty())
        device.logger().LoadState(state);
    shared = true;
}

SharedTransfer::~SharedTransfer() {
    if (!shared)
        return;
    detail::WriteStateFile(S().file, device.logger().SaveState());
    detail::UnlockStateFile(S().file);
}

} // namespace detail
} // namespace vlog
