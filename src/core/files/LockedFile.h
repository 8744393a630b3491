#pragma once
// A file written in place at known offsets and held under an exclusive lock while it is open
// (flock on POSIX, LockFileEx on Windows): the live journal. The lock goes with the process,
// so a file that no one holds was left by a program that ended. The platform's calls are in
// LockedFilePosix.cpp and LockedFileWindows.cpp.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

class LockedFile {
public:
    enum class Outcome {
        Ok,
        Exists, // Create: the name is taken
        Busy,   // another open file (of this or another process) holds the lock
        Failed, // Error() says why
    };

    LockedFile() = default;
    ~LockedFile(); // closes, which lets go of the lock
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    LockedFile(LockedFile&& other) noexcept
        : handle_(other.handle_), error_(std::move(other.error_)), errorCode_(other.errorCode_) {
        other.handle_ = kClosed;
    }
    LockedFile& operator=(LockedFile&& other) noexcept {
        if (this != &other) {
            Close();
            handle_ = other.handle_;
            error_ = std::move(other.error_);
            errorCode_ = other.errorCode_;
            other.handle_ = kClosed;
        }
        return *this;
    }

    // A new file at `path`, never one that exists, locked before anything is written to it.
    Outcome Create(const std::string& path);
    // An existing regular file, for reading, writing and removing, when no one holds it.
    Outcome OpenExisting(const std::string& path);
    bool IsOpen() const { return handle_ != kClosed; }
    void Close() noexcept;

    // All `size` bytes at `offset`, or false with the reason.
    bool WriteAt(int64_t offset, const void* data, size_t size);
    // The file's data pushed to the disk (fdatasync, FlushFileBuffers).
    bool Sync();
    // The folder entry that names a new file pushed to the disk (nothing to do on Windows).
    bool SyncFolder(const std::string& path);
    // The whole file; false with the reason when it cannot be read or is larger than `limit`.
    bool ReadAll(std::string& bytes, size_t limit);

    // What went wrong last: the system's text, and as an errno value (ENOSPC for a full disk).
    const std::string& Error() const { return error_; }
    int ErrorCode() const { return errorCode_; }

private:
    static constexpr intptr_t kClosed = -1;
    void Failed(int code);
    intptr_t handle_ = kClosed;
    std::string error_;
    int errorCode_ = 0;
};

// Removes a file; false with the system's reason.
bool RemoveFile(const std::string& path, std::string* error = nullptr);
// Renames a file to a name that must not exist yet; false with the system's reason.
bool RenameFileTo(const std::string& from, const std::string& to, std::string* error = nullptr);
// Makes a folder and the folders above it that are missing, new ones for this user only.
bool MakeFolders(const std::string& path, std::string* error = nullptr);
