// The logger lock on POSIX systems: flock() on a file in the user's runtime folder. flock
// belongs to the open file, not to the process, so two commands of one program exclude each
// other too, and the kernel drops it when the holder's process ends.
#include "device/LoggerLock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set by tests, possibly from a static constructor that runs before this file's globals
// would be: kept in function statics, made on first use.
std::mutex& FolderMutex() {
    static std::mutex mutex;
    return mutex;
}
std::string& FolderOverride() { // empty means the default
    static std::string folder;
    return folder;
}

// The folder exists (made if need be), is a real folder and belongs to this user: a folder
// in a shared temporary folder made by someone else must not receive our lock files.
bool PrivateFolder(const std::string& path, std::string& error) {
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

LoggerHolder ParseHolder(const std::string& text) {
    LoggerHolder h;
    char name[64] = {};
    long pid = 0;
    int brief = 0;
    if (std::sscanf(text.c_str(), "%63s %ld %d", name, &pid, &brief) >= 2 && pid > 0) {
        h.program = name;
        h.pid = pid;
        h.brief = brief != 0;
    }
    return h;
}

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

std::string LoggerLock::Folder() {
    {
        std::lock_guard<std::mutex> lock(FolderMutex());
        if (!FolderOverride().empty())
            return FolderOverride();
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return std::string(runtime) + "/pulvane";
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    return base + "/pulvane-" + std::to_string(static_cast<long>(::getuid()));
}

void LoggerLock::SetFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(FolderMutex());
    FolderOverride() = folder;
}

std::string LoggerLock::FileFor(const std::string& key) {
    std::string name;
    for (char ch : key) {
        const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                           (ch >= '0' && ch <= '9') || ch == '-' || ch == '_' || ch == '.';
        name += plain ? ch : '_';
    }
    return Folder() + "/logger-" + name + ".lock";
}

LoggerLock::~LoggerLock() {
    Release();
}

LoggerLock::LoggerLock(LoggerLock&& other) noexcept
    : handle(other.handle), holder(std::move(other.holder)), error(std::move(other.error)) {
    other.handle = kNoHandle;
}

LoggerLock& LoggerLock::operator=(LoggerLock&& other) noexcept {
    if (this != &other) {
        Release();
        handle = other.handle;
        holder = std::move(other.holder);
        error = std::move(other.error);
        other.handle = kNoHandle;
    }
    return *this;
}

LoggerLock::Result LoggerLock::Take(const std::string& key, const std::string& program,
                                    bool brief) {
    Release();
    holder = LoggerHolder();
    error.clear();
    const std::string folder = Folder();
    if (!PrivateFolder(folder, error))
        return Result::Failed;
    const std::string path = FileFor(key);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return Result::Failed;
    }
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int cause = errno;
        if (cause == EWOULDBLOCK)
            holder = ParseHolder(ReadAll(fd));
        else
            error = path + ": " + std::strerror(cause);
        ::close(fd);
        return cause == EWOULDBLOCK ? Result::Busy : Result::Failed;
    }
    // Ours now: whatever a dead holder left in the file goes.
    char text[96];
    const int n = std::snprintf(text, sizeof text, "%s %ld %d\n", program.c_str(),
                                static_cast<long>(::getpid()), brief ? 1 : 0);
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text, static_cast<size_t>(n), 0) != n) {
        // The lock holds without the note; others then hear of "another program".
    }
    handle = fd;
    holder.program = program;
    holder.pid = static_cast<long>(::getpid());
    holder.brief = brief;
    return Result::Taken;
}

void LoggerLock::Release() {
    if (handle == kNoHandle)
        return;
    const int fd = static_cast<int>(handle);
    if (::ftruncate(fd, 0) != 0) {
        // An old note in an unlocked file is never read as a holder: only a failed lock is.
    }
    ::close(fd); // drops the lock
    handle = kNoHandle;
}
