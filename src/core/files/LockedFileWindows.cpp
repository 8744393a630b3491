// LockedFile on Windows: a handle opened to be shared for reading and removing, with
// LockFileEx on one byte far past any data, so that other programs can still read the file
// while it is held. Windows drops the lock when the holder's process ends.
#define WIN32_LEAN_AND_MEAN
#include "files/LockedFile.h"
#include "i18n/WideText.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

namespace {

// The high half of the offset, which puts the byte at 2^62. Windows enforces such locks on reads
// and writes, so a locked byte within the data would shut out other readers.
constexpr DWORD kLockOffsetHigh = 0x40000000; // the locked byte: never part of the data
// Sharing for writing lets a second OpenExisting get as far as the lock and answer Busy; without
// it the open itself would fail with a sharing violation. Sharing for removal allows the file to
// be deleted or renamed while it is open.
constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE H(intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// A coarse translation for ErrorCode(), with EIO for the rest. The exact reason is in the text
// callers take from SystemErrorText.
int ErrnoOf(DWORD code) {
    switch (code) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    default:
        return EIO;
    }
}

// Takes the lock; `wait` lets a reader that holds it a moment finish.
bool Lock(HANDLE h, bool wait, DWORD& cause) {
    // Here OVERLAPPED only carries the offset. The handles are opened without
    // FILE_FLAG_OVERLAPPED, so with wait set the call returns once the lock is held.
    OVERLAPPED region = {};
    region.OffsetHigh = kLockOffsetHigh;
    const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (LockFileEx(h, flags, 0, 1, 0, &region))
        return true;
    // Read at once, before the caller's CloseHandle can change it; cause is left alone on success.
    cause = GetLastError();
    return false;
}

} // namespace

LockedFile::~LockedFile() {
    Close();
}

// Sets the C library's text; callers with a Windows code replace it afterwards with the system's,
// so the assignment to error_ must follow this call.
void LockedFile::Failed(int code) {
    errorCode_ = code;
    error_ = std::strerror(code);
}

// Can be called repeatedly and keeps the last error.
void LockedFile::Close() noexcept {
    if (handle_ != kClosed)
        CloseHandle(H(handle_));
    handle_ = kClosed;
}

LockedFile::Outcome LockedFile::Create(const std::string& path) {
    Close();
    // CREATE_NEW tests for the name and creates the file in one step, so two programs cannot both
    // succeed. With null security attributes the handle is not inherited, so a child process
    // cannot keep the file open.
    const HANDLE h = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShare,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD cause = GetLastError();
        Failed(ErrnoOf(cause));
        error_ = SystemErrorText(cause);
        return errorCode_ == EEXIST ? Outcome::Exists : Outcome::Failed;
    }
    DWORD cause = 0;
    if (!Lock(h, true, cause)) {
        Failed(ErrnoOf(cause));
        error_ = SystemErrorText(cause);
        CloseHandle(h);
        return Outcome::Failed;
    }
    // A valid handle cannot be mistaken for kClosed: both it and INVALID_HANDLE_VALUE are -1, and
    // that value was turned away above.
    handle_ = reinterpret_cast<intptr_t>(h);
    return Outcome::Ok;
}

// Asks for write access even if the caller only reads, so a read-only file fails here with EACCES.
// Busy comes only from the lock; a program that opened the file without sharing it leads to
// Failed.
LockedFile::Outcome LockedFile::OpenExisting(const std::string& path) {
    Close();
    const HANDLE h = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShare,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD cause = GetLastError();
        Failed(ErrnoOf(cause));
        error_ = SystemErrorText(cause);
        return Outcome::Failed;
    }
    // Turns away devices and pipes, whose names CreateFileW opens as well.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        Failed(EINVAL);
        CloseHandle(h);
        return Outcome::Failed;
    }
    DWORD cause = 0;
    if (!Lock(h, false, cause)) {
        CloseHandle(h);
        // Another holder's lock shows up as one of these two codes, given that Lock was told not
        // to wait. Busy leaves the error text as it was.
        if (cause == ERROR_LOCK_VIOLATION || cause == ERROR_IO_PENDING)
            return Outcome::Busy;
        Failed(ErrnoOf(cause));
        error_ = SystemErrorText(cause);
        return Outcome::Failed;
    }
    handle_ = reinterpret_cast<intptr_t>(h);
    return Outcome::Ok;
}

bool LockedFile::WriteAt(int64_t offset, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // Each write names its own position, split into two halves: offset 0x100000010 gives
        // Offset 0x10 and OffsetHigh 1.
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        // WriteFile takes a 32-bit count, so large data goes in pieces of at most 1 GiB: 2.5 GiB
        // takes at least three rounds.
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD n = 0;
        if (!WriteFile(H(handle_), p, chunk, &n, &at) || n == 0) {
            const DWORD cause = n == 0 ? ERROR_DISK_FULL : GetLastError();
            Failed(ErrnoOf(cause));
            error_ = SystemErrorText(cause);
            return false;
        }
        p += n;
        size -= n;
        offset += n;
    }
    return true;
}

bool LockedFile::Sync() {
    // FlushFileBuffers needs a handle with write access, which both ways of opening ask for.
    if (FlushFileBuffers(H(handle_)))
        return true;
    const DWORD cause = GetLastError();
    Failed(ErrnoOf(cause));
    error_ = SystemErrorText(cause);
    return false;
}

bool LockedFile::SyncFolder(const std::string&) {
    return true; // NTFS keeps its folder entries in its own journal
}

// Reads up to the size found at the start, in pieces as WriteAt does. The contents of bytes count
// only when the result is true.
bool LockedFile::ReadAll(std::string& bytes, size_t limit) {
    bytes.clear();
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(H(handle_), &size)) {
        const DWORD cause = GetLastError();
        Failed(ErrnoOf(cause));
        error_ = SystemErrorText(cause);
        return false;
    }
    // Tested before the resize, so an oversized file costs no memory.
    if (static_cast<uint64_t>(size.QuadPart) > limit) {
        Failed(EFBIG);
        return false;
    }
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < bytes.size()) {
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(done & 0xFFFFFFFF);
        at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(done) >> 32);
        const size_t left = bytes.size() - done;
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD n = 0;
        if (!ReadFile(H(handle_), &bytes[done], chunk, &n, &at)) {
            const DWORD cause = GetLastError();
            // With a position given through OVERLAPPED, reading at the end of the file fails with
            // this code instead of returning 0 bytes. It means the file has shrunk, which is no
            // error.
            if (cause == ERROR_HANDLE_EOF)
                break;
            Failed(ErrnoOf(cause));
            error_ = SystemErrorText(cause);
            return false;
        }
        if (n == 0)
            break;
        done += n;
    }
    // Drops the zeros resize added for bytes that were not there to read.
    bytes.resize(done);
    return true;
}

bool RemoveFile(const std::string& path, std::string* error) {
    // An open LockedFile does not prevent this, as its handle shares removal.
    if (DeleteFileW(WideFromUtf8(path).c_str()))
        return true;
    if (error)
        *error = SystemErrorText(GetLastError());
    return false;
}

bool RenameFileTo(const std::string& from, const std::string& to, std::string* error) {
    // Without MOVEFILE_REPLACE_EXISTING: a file of that name is never replaced.
    if (MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(), 0))
        return true;
    if (error)
        *error = SystemErrorText(GetLastError());
    return false;
}

bool MakeFolders(const std::string& path, std::string* error) {
    std::string sofar;
    size_t at = 0;
    while (at != std::string::npos) {
        // Either slash separates folders. "C:\a\b" yields "C:", which is skipped, then "C:\a" and
        // at last the whole path.
        const size_t slash = path.find_first_of("/\\", at + 1);
        sofar = path.substr(0, slash);
        at = slash;
        // "C:" and "\\server\share" are not folders to make.
        if (sofar.empty() || sofar.back() == ':' || sofar.rfind("\\\\", 0) == 0 ||
            sofar.rfind("//", 0) == 0)
            continue;
        // A folder that is already there is fine, so the call can be repeated on the same path.
        if (!CreateDirectoryW(WideFromUtf8(sofar).c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            if (error)
                *error = sofar + ": " + SystemErrorText(GetLastError());
            return false;
        }
    }
    // CreateDirectoryW reports a plain file of that name as existing too, so the end result is
    // checked here; this also covers the parts skipped above.
    const DWORD a = GetFileAttributesW(WideFromUtf8(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) {
        if (error)
            *error = path + ": not a folder";
        return false;
    }
    return true;
}
