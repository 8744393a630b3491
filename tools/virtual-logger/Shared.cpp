// One logger for several processes: its state in a file, taken under flock for each transfer,
// and the pause that lets a test catch a program in the middle of its command.
#include "WorldInternal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlog {

namespace {
struct Sharing {
    int fd = -1;
    uint64_t pauseAt = 0;
    int readyFd = -1;
    int goFd = -1;
    uint64_t transfers = 0;
};
Sharing& S() {
    static Sharing s;
    return s;
}

std::vector<uint8_t> ReadState(int fd) {
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
        at += n;
    }
    return bytes;
}

void WriteState(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        return;
}

void Flock(int fd, int op) {
    while (::flock(fd, op) != 0 && errno == EINTR) {
    }
}
} // namespace

bool ShareStateThrough(const std::string& stateFile, std::string& message) {
    const int fd = ::open(stateFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        message = "virtual logger: cannot open the shared state '" + stateFile +
                  "': " + std::strerror(errno) + "\n";
        return false;
    }
    if (S().fd >= 0)
        ::close(S().fd);
    S().fd = fd;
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

SharedTransfer::SharedTransfer(VirtualDevice& device) : device(device) {
    Sharing& s = S();
    if (s.pauseAt != 0 && ++s.transfers == s.pauseAt) {
        // Told before the pause, answered after it; a test that went away lets it run on.
        const char byte = 'r';
        if (::write(s.readyFd, &byte, 1) == 1) {
            char go = 0;
            while (::read(s.goFd, &go, 1) < 0 && errno == EINTR) {
            }
        }
    }
    if (s.fd < 0)
        return;
    Flock(s.fd, LOCK_EX);
    const std::vector<uint8_t> state = ReadState(s.fd);
    if (!state.empty())
        device.logger().LoadState(state);
    shared = true;
}

SharedTransfer::~SharedTransfer() {
    if (!shared)
        return;
    WriteState(S().fd, device.logger().SaveState());
    Flock(S().fd, LOCK_UN);
}

} // namespace detail
} // namespace vlog
