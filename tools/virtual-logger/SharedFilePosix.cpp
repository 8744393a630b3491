// The shared logger state on POSIX: pread/pwrite and flock.
#include "SharedFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlog::detail {

// Keeps the state in one file that cooperating processes open separately, creating it readable and
// writable for its owner only. SharedTransfer locks, reads, later writes and unlocks; the lock is
// advisory, so reading or writing without it is not prevented. Reads and writes carry their own
// offsets and do not depend on a file position.
StateFile OpenStateFile(const std::string& path, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        why = std::strerror(errno);
    return fd;
}

void CloseStateFile(StateFile file) {
    ::close(static_cast<int>(file));
}

namespace {
// A signal can interrupt the wait for the lock, so it is tried again; other errors end the loop.
void Flock(int fd, int op) {
    while (::flock(fd, op) != 0 && errno == EINTR) {
    }
}
} // namespace

void LockStateFile(StateFile file) {
    Flock(static_cast<int>(file), LOCK_EX);
}

void UnlockStateFile(StateFile file) {
    Flock(static_cast<int>(file), LOCK_UN);
}

std::vector<uint8_t> ReadStateFile(StateFile file) {
    const int fd = static_cast<int>(file);
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file. A newly created file gives an empty vector, which
        // SharedTransfer takes as no state yet.
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
        at += n;
    }
    return bytes;
}

void WriteStateFile(StateFile file, const std::vector<uint8_t>& bytes) {
    const int fd = static_cast<int>(file);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        // pwrite may take only part of the bytes; the next round continues after them.
        done += static_cast<size_t>(n);
    }
    // Cuts off the tail of a longer earlier state, as LoadState() accepts only the exact size.
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        return;
}

void SignalAndWait(int readyFd, int goFd) {
    const char byte = 'r';
    if (::write(readyFd, &byte, 1) == 1) {
        char go = 0;
        // End of file returns 0 and so ends the wait as well.
        while (::read(goFd, &go, 1) < 0 && errno == EINTR) {
        }
    }
}

std::string FileIdentity(StateFile file) {
    struct stat st = {};
    if (::fstat(static_cast<int>(file), &st) != 0)
        return std::string();
    char text[64];
    std::snprintf(text, sizeof text, "%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return text;
}

long ProcessId() {
    return static_cast<long>(::getpid());
}

} // namespace vlog::detail
