// The logger lock's bookkeeping, the same on every platform: the folder, the file's name, the
// note the holder leaves in it. The locking calls themselves are in LoggerLockPlatform.h.
#include "device/LoggerLock.h"
#include "device/LoggerLockPlatform.h"

#include <cstdio>
#include <mutex>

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

} // namespace

std::string LoggerLock::Folder() {
    {
        std::lock_guard<std::mutex> lock(FolderMutex());
        if (!FolderOverride().empty())
            return FolderOverride();
    }
    return lockfile::DefaultFolder();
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
    : handle(other.handle), removedOnRelease(std::move(other.removedOnRelease)),
      holder(std::move(other.holder)), error(std::move(other.error)) {
    other.handle = kNoHandle;
}

LoggerLock& LoggerLock::operator=(LoggerLock&& other) noexcept {
    if (this != &other) {
        Release();
        handle = other.handle;
        removedOnRelease = std::move(other.removedOnRelease);
        holder = std::move(other.holder);
        error = std::move(other.error);
        other.handle = kNoHandle;
    }
    return *this;
}

LoggerLock::Result LoggerLock::Take(const std::string& key, const std::string& program, bool brief,
                                    Reach reach) {
    Release();
    holder = LoggerHolder();
    error.clear();
    if (!lockfile::MakeFolder(Folder(), error))
        return Result::Failed;
    std::string note;
    intptr_t h = kNoHandle;
    const std::string file = FileFor(key);
    switch (lockfile::OpenAndLock(file, h, note, error)) {
    case lockfile::Outcome::Busy: holder = ParseHolder(note); return Result::Busy;
    case lockfile::Outcome::Failed: return Result::Failed;
    case lockfile::Outcome::Locked: break;
    }
    // Ours now: whatever a dead holder left in the file goes. Should the note not be
    // written, the lock holds all the same and others hear of "another program".
    const long pid = lockfile::CurrentPid();
    char text[96];
    std::snprintf(text, sizeof text, "%s %ld %d\n", program.c_str(), pid, brief ? 1 : 0);
    lockfile::WriteNote(h, text);
    handle = h;
    // A program started again and again with a virtual logger of its own would otherwise
    // leave a file for each of its runs.
    if (reach == Reach::ThisProcess)
        removedOnRelease = file;
    holder.program = program;
    holder.pid = pid;
    holder.brief = brief;
    return Result::Taken;
}

void LoggerLock::Release() {
    if (handle == kNoHandle)
        return;
    // An old note in an unlocked file is never read as a holder: only a failed lock is.
    lockfile::WriteNote(handle, std::string());
    if (!removedOnRelease.empty())
        lockfile::RemoveLocked(removedOnRelease);
    removedOnRelease.clear();
    lockfile::Close(handle);
    handle = kNoHandle;
}
