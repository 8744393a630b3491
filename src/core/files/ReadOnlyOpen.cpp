/*
 * Opens a path read-only, with a Windows version that converts the path first and a single system
 * call elsewhere.
 */
#include "files/ReadOnlyOpen.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>

int OpenForReading(const std::string& path) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    if (n <= 0) {
        errno = ENOENT;
        return -1;
    }
    // n includes the terminating null because the length passed was -1: "abc" gives 4.
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &wide[0], n);
    const int fd = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0 && errno == EACCES) {
        const DWORD a = GetFileAttributesW(wide.c_str());
        if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
            errno = EISDIR;
    }
    return fd;
}
#else
#include <fcntl.h>

int OpenForReading(const std::string& path) {
    // O_NONBLOCK stays set on the descriptor, so later reads of a FIFO do not wait either.
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}
#endif
