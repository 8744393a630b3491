// SafeFile on Windows: the temporary file beside the target, flushed to the disk
// (FlushFileBuffers) and moved over the target with MoveFileEx, which replaces an existing
// file, unlike rename() in Windows' C library. Paths are UTF-8, turned into wide characters
// for every call, so that Czech names work whatever the ANSI code page is.
#define WIN32_LEAN_AND_MEAN
#include "files/SafeFile.h"
#include "files/SafeFilePlatform.h"
#include "i18n/WideText.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>

namespace {

// errno for the last Windows error, so that Error() reads as on Linux.
int ErrnoOf(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND: return ENOENT;
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_SHARING_VIOLATION: return EACCES;
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_DISK_FULL: return ENOSPC;
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILE_EXISTS: return EEXIST;
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_INVALID_NAME: return EINVAL;
    case ERROR_DIRECTORY: return ENOTDIR;
    default: return EIO;
    }
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return std::string();
    return path.substr(0, slash == 0 || (slash == 2 && path[1] == ':') ? slash + 1 : slash);
}

} // namespace

namespace safefile {

// What Open may write: the path itself when it names a regular file or nothing yet. A folder
// or a device (NUL, COM1) is refused with the reason.
bool WritableTarget(const std::string& path, std::string& target, std::string& why, int& code) {
    const std::wstring wide = WideFromUtf8(path);
    if (wide.empty()) {
        code = ENOENT;
        why = std::strerror(code);
        return false;
    }
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = GetLastError();
        // A new name (a missing folder shows when the file is made).
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            target = path;
            return true;
        }
        code = ErrnoOf(error);
        why = std::strerror(code);
        return false;
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        code = EISDIR;
        why = std::strerror(code);
        return false;
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
        code = SafeFile::kNotRegularFile;
        why = "not a regular file";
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
        DeleteFileW(WideFromUtf8(tempPath).c_str());
}

bool SafeFile::Open() {
    std::string why;
    int code = 0;
    if (!WritableTarget(path, target, why, code)) {
        Fail(why, code);
        return false;
    }
    const std::string folder = FolderOf(target);
    const std::string prefix = folder.empty() ? std::string()
                               : (folder.back() == '/' || folder.back() == '\\') ? folder
                                                                                 : folder + "/";
    // A new name of the ".pulvane-XXXXXX" pattern, made with CREATE_NEW so that it is ours.
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    HANDLE h = INVALID_HANDLE_VALUE;
    std::string candidate;
    ULONGLONG seed = GetTickCount64() ^ (static_cast<ULONGLONG>(GetCurrentProcessId()) << 20) ^
                     reinterpret_cast<uintptr_t>(this);
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        std::string name = ".pulvane-";
        for (int i = 0; i < 6; ++i) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            name += kLetters[(seed >> 33) % (sizeof kLetters - 1)];
        }
        candidate = prefix + name;
        h = CreateFileW(WideFromUtf8(candidate).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (h == INVALID_HANDLE_VALUE) {
        const int code = ErrnoOf(GetLastError());
        if (code == ENOENT)
            Fail("the folder " + (folder.empty() ? std::string(".") : folder) + " does not exist",
                 ENOENT);
        else
            Fail(std::strerror(code), code);
        return false;
    }
    tempPath = candidate;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | _O_WRONLY);
    file = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (!file) {
        Fail();
        if (fd >= 0)
            _close(fd);
        else
            CloseHandle(h);
        return false;
    }
    static const size_t kBuffer = 1 << 16;
    std::setvbuf(file, nullptr, _IOFBF, kBuffer);
    return true;
}

void SafeFile::Committed() {}

namespace safefile {

FILE* Reopen(const std::string& path) {
    return _wfopen(WideFromUtf8(path).c_str(), L"r+b");
}

bool FlushToDisk(FILE* file) {
    if (std::fflush(file) != 0)
        return false;
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (h == INVALID_HANDLE_VALUE || !FlushFileBuffers(h)) {
        errno = ErrnoOf(GetLastError());
        return false;
    }
    return true;
}

// MoveFileEx replaces an existing target, which rename() in Windows' C library refuses.
bool Replace(const std::string& temporary, const std::string& target) {
    if (MoveFileExW(WideFromUtf8(temporary).c_str(), WideFromUtf8(target).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    errno = ErrnoOf(GetLastError());
    return false;
}

} // namespace safefile

// Windows has no handle on a folder to flush: MoveFileEx with MOVEFILE_WRITE_THROUGH has
// written the folder entry by the time Commit returns, so the file's own data is what is left.
bool SyncFileAndFolder(const std::string& path, std::string* error) {
    const HANDLE h = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE || !FlushFileBuffers(h)) {
        if (error)
            *error = std::strerror(ErrnoOf(GetLastError()));
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        return false;
    }
    CloseHandle(h);
    return true;
}
