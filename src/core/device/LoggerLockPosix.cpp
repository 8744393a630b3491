// The logger lock on POSIX systems: flock() on a file in the user's runtime folder. flock
// belongs to the open file, not to the process, so two commands of one program exclude each
// other too, and the kernel drops it when the holder's process ends.
#include "device/LoggerLockPlatform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lockfile {

std::string DefaultFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return std::string(runtime) + "/pulvane";
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    return base + "/pulvane-" + std::to_string(static_cast<long>(::getuid()));
}

// A real folder that belongs to this user: a folder in a shared temporary folder made by
// someone else must not receive our lock files.
bool MakeFolder(const std::string& path, std::string& error) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st = {};
    if (::lstat(path.c_str(), &st) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        error = path + ": not a folder of this user";
        return false;
    }
    return true;
}

long CurrentPid() {
    return static_cast<long>(::getpid());
}

namespace {
std::string ReadAll(int fd) {
    std::string text;
    char chunk[128];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
        if (n <= 0 || text.size() > 256)
            break;
        text.append(chunk, static_cast<size_t>(n));
        at += n;
    }
    return text;
}
} // namespace

Outcome OpenAndLock(const std::string& path, intptr_t& handle, std::string& note,
                    std::string& error) {
    // A file that its last holder removed as it let go is no lock any more: the one at the
    // path now is. It is replaced only while it is held, so a few attempts always do.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            error = path + ": " + std::strerror(errno);
            return Outcome::Failed;
        }
        int r;
        do {
            r = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (r != 0 && errno == EINTR);
        if (r != 0) {
            const int cause = errno;
            if (cause == EWOULDBLOCK)
                note = ReadAll(fd);
            else
                error = path + ": " + std::strerror(cause);
            ::close(fd);
            return cause == EWOULDBLOCK ? Outcome::Busy : Outcome::Failed;
        }
        struct stat held = {}, named = {};
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            handle = fd;
            return Outcome::Locked;
        }
        ::close(fd);
    }
    error = path + ": the lock file keeps being replaced";
    return Outcome::Failed;
}

void WriteNote(intptr_t handle, const std::string& note) {
    const int fd = static_cast<int>(handle);
    if (::ftruncate(fd, 0) != 0)
        return;
    if (!note.empty() && ::pwrite(fd, note.data(), note.size(), 0) < 0)
        return;
}

void Close(intptr_t handle) {
    ::close(static_cast<int>(handle));
}

void RemoveLocked(const std::string& path) {
    ::unlink(path.c_str());
}

} // namespace lockfile
