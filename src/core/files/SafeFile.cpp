#include "files/SafeFile.h"
#include "files/SafeFilePlatform.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---- Temporary files an interrupt must not leave behind

// The handler may only read what is complete: a slot's path is written before it is armed
// and disarmed before it is freed.
enum SlotState : int { kFree, kTaken, kArmed };
struct TempSlot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};
constexpr int kSlots = 32;
TempSlot g_slots[kSlots];
const int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTemporaryFilesAndEnd(int sig) {
    const int savedErrno = errno;
    for (TempSlot& slot : g_slots)
        if (slot.state.load() == kArmed)
            ::unlink(slot.path); // async-signal-safe
    errno = savedErrno;
    // SA_RESETHAND gave the signal its default action back: raised again, it ends the program
    // as it would have ended without us once the handler returns.
    ::raise(sig);
}

// Installs the handler for the signals whose action is still the default one; a program that
// handles them itself (a live run ends its recording on Ctrl-C) keeps its own.
void CleanUpOnSignals() {
    for (int sig : kCleanedSignals) {
        struct sigaction current;
        if (::sigaction(sig, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
            current.sa_handler != SIG_DFL)
            continue;
        struct sigaction action = {};
        action.sa_handler = RemoveTemporaryFilesAndEnd;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(sig, &action, nullptr);
    }
}

int ArmSlot(const std::string& path) {
    if (path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (g_slots[i].state.compare_exchange_strong(expected, kTaken)) {
            std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
            g_slots[i].state.store(kArmed);
            return i;
        }
    }
    return -1; // all in use: the temporary file is still removed on every ordinary path
}

void FreeSlot(int& slot) {
    if (slot < 0)
        return;
    g_slots[slot].state.store(kFree);
    slot = -1;
}

// Blocks the cleaned signals in this thread for its lifetime, so that a temporary file is
// never created without its slot.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : kCleanedSignals)
            sigaddset(&set, sig);
        ::pthread_sigmask(SIG_BLOCK, &set, &previous);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous, nullptr); }

private:
    sigset_t previous;
};

// ---- The target

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// ---- Temporary files of killed saves

// A file is taken for a save by mkstemp and locked a moment later: one that young is left
// alone even when unlocked.
constexpr time_t kAbandonedAfterSeconds = 2;

bool IsTemporaryName(const char* name) {
    static const char kPrefix[] = ".pulvane-";
    const size_t prefix = sizeof kPrefix - 1;
    return std::strncmp(name, kPrefix, prefix) == 0 && std::strlen(name) == prefix + 6;
}

// Removes the temporary files in folder that no save holds: each is locked while written, and
// the lock goes with the process that wrote it.
void RemoveAbandonedTemporaryFiles(const std::string& folder) {
    const std::string dir = folder.empty() ? std::string(".") : folder;
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    const time_t now = std::time(nullptr);
    while (struct dirent* e = ::readdir(d)) {
        if (!IsTemporaryName(e->d_name))
            continue;
        const std::string path = (dir == "/" ? "" : dir) + "/" + e->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            now - st.st_mtime >= kAbandonedAfterSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(d);
}

} // namespace

namespace safefile {

// What Open may write: the path itself when it names a regular file or nothing yet, the file a
// symbolic link names when that is a regular file. Anything else is refused with the reason.
bool WritableTarget(const std::string& path, std::string& target, std::string& why, int& code) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) { // a new name (a missing folder shows when the file is made)
            target = path;
            return true;
        }
        code = errno;
        why = std::strerror(code);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        struct stat linked;
        const bool regular = resolved && ::stat(resolved, &linked) == 0 && S_ISREG(linked.st_mode);
        if (regular)
            target = resolved;
        std::free(resolved);
        if (!regular) {
            why = "not a regular file";
            code = SafeFile::kNotRegularFile;
        }
        return regular;
    }
    if (S_ISDIR(st.st_mode)) {
        why = std::strerror(EISDIR);
        code = EISDIR;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        code = SafeFile::kNotRegularFile;
        return false;
    }
    target = path;
    return true;
}

} // namespace safefile

using safefile::WritableTarget;

SafeFile::SafeFile(std::string p, Lines l) : path(std::move(p)), lines(l) {}

SafeFile::~SafeFile() {
    if (file)
        std::fclose(file);
    if (!committed && !tempPath.empty())
        ::unlink(tempPath.c_str());
    if (lockFd >= 0)
        ::close(lockFd);
    FreeSlot(tempSlot);
}

bool SafeFile::Open() {
    std::string why;
    int code = 0;
    if (!WritableTarget(path, target, why, code)) {
        Fail(why, code);
        return false;
    }
    const std::string folder = FolderOf(target);
    std::string pattern = (folder.empty()  ? ""
                           : folder == "/" ? "/"
                                           : folder + "/") +
                          ".pulvane-XXXXXX";
    RemoveAbandonedTemporaryFiles(folder);
    CleanUpOnSignals();
    int fd;
    {
        SignalsHeld held;
        fd = ::mkstemp(&pattern[0]);
        if (fd >= 0) {
            tempPath = pattern;
            tempSlot = ArmSlot(tempPath);
        }
    }
    if (fd < 0) {
        if (errno == ENOENT)
            Fail("the folder " + (folder.empty() ? std::string(".") : folder) + " does not exist",
                 ENOENT);
        else
            Fail();
        return false;
    }
    // Held through a second descriptor of the same open file, so that the lock outlasts the
    // close before the rename.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    // mkstemp creates 0600; give the new file the permissions an ordinary create would.
    mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st;
    ::fchmod(fd, ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~mask));
    file = ::fdopen(fd, "wb");
    if (!file) {
        Fail();
        ::close(fd);
        return false;
    }
    static const size_t kBuffer = 1 << 16;
    std::setvbuf(file, nullptr, _IOFBF, kBuffer);
    return true;
}

void SafeFile::Committed() {
    FreeSlot(tempSlot);
    if (lockFd >= 0)
        ::close(lockFd);
    lockFd = -1;
}

namespace safefile {

FILE* Reopen(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return nullptr;
    FILE* f = ::fdopen(fd, "wb");
    if (!f)
        ::close(fd);
    return f;
}

bool FlushToDisk(FILE* f) {
    return std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
}

bool Replace(const std::string& temporary, const std::string& target) {
    return ::rename(temporary.c_str(), target.c_str()) == 0;
}

} // namespace safefile

bool SyncFileAndFolder(const std::string& path, std::string* error) {
    auto sync = [&](const std::string& name, int flags) {
        const int fd = ::open(name.c_str(), flags | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) {
            if (error)
                *error = std::strerror(errno);
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        ::close(fd);
        return true;
    };
    const std::string::size_type slash = path.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    return sync(path, O_RDONLY) && sync(folder, O_RDONLY | O_DIRECTORY);
}
