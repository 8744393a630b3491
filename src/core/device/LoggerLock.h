#pragma once
// One program at a time per logger: an exclusive lock on a small file named after the logger
// in the user's runtime folder, shared by the window and pulvane-cli. The operating system
// drops the lock when its holder ends, however it ends, so a lock left by a killed program
// is simply taken over. The holder writes its name and process id into the file, so that the
// program that finds the logger taken can say who has it.
//
// The platform's calls live in LoggerLockPosix.cpp and LoggerLockWindows.cpp; this interface
// holds no platform type.

#include <cstdint>
#include <string>

struct LoggerHolder {
    std::string program; // "pulvane", "pulvane-cli"; empty when the file did not say
    long pid = 0;
    bool brief = false; // a status poll: gone again within a moment
};

class LoggerLock {
public:
    enum class Result {
        Taken,  // this object holds the lock now
        Busy,   // another program (or another command of this one) holds it: see Holder()
        Failed, // the lock file could not be made: see Error()
    };

    // Who can reach the logger: any program on this machine, or this process alone (its own
    // virtual logger), whose lock file goes again when the lock is released.
    enum class Reach { Machine, ThisProcess };

    LoggerLock() = default;
    ~LoggerLock();
    LoggerLock(LoggerLock&& other) noexcept;
    LoggerLock& operator=(LoggerLock&& other) noexcept;
    LoggerLock(const LoggerLock&) = delete;
    LoggerLock& operator=(const LoggerLock&) = delete;

    // Takes the lock of `key` (any text; characters unfit for a file name are replaced)
    // without waiting, and writes `program`, this process id and `brief` into it.
    Result Take(const std::string& key, const std::string& program, bool brief = false,
                Reach reach = Reach::Machine);
    void Release();
    bool Held() const { return handle != kNoHandle; }
    const LoggerHolder& Holder() const { return holder; }
    const std::string& Error() const { return error; }

    // The folder of the lock files: $XDG_RUNTIME_DIR/pulvane, else a private folder of the
    // user's in the temporary folder. Tests give each test process its own.
    static std::string Folder();
    static void SetFolder(const std::string& folder);
    static std::string FileFor(const std::string& key);

private:
    static constexpr intptr_t kNoHandle = -1;
    intptr_t handle = kNoHandle;
    std::string removedOnRelease; // the file of a lock of Reach::ThisProcess
    LoggerHolder holder;
    std::string error;
};
