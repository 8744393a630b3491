// The parts of SafeFile that are the same on every platform: failures remembered once, the
// buffered writes with the platform's line ends, the steps of Flush and Commit, the full-disk
// test seam. Opening and the system calls behind each step are in SafeFile.cpp (POSIX) and
// SafeFileWindows.cpp.
#include "files/SafeFile.h"
#include "files/SafeFilePlatform.h"

#include <cerrno>
#include <cstring>

namespace {
long g_fullDiskAfter = -1;
#ifdef _WIN32
constexpr bool kCrLf = true;
#else
constexpr bool kCrLf = false;
#endif
} // namespace

void SafeFile::SimulateFullDiskAfter(long bytes) {
    g_fullDiskAfter = bytes;
}

void SafeFile::Fail() {
    const int code = errno;
    Fail(std::strerror(code), code);
}

void SafeFile::Fail(const std::string& why, int code) {
    if (!failed) {
        error = why;
        errorCode = code;
    }
    failed = true;
}

void SafeFile::Write(const char* data, size_t size) {
    if (!file || failed || size == 0)
        return;
    if (g_fullDiskAfter >= 0 && written + static_cast<long>(size) > g_fullDiskAfter) {
        errno = ENOSPC;
        Fail();
        return;
    }
    if (kCrLf && lines == Lines::Platform) {
        // Each "\n" as CR LF, as Windows' text mode writes it.
        size_t start = 0;
        for (size_t i = 0; i < size; ++i) {
            if (data[i] != '\n')
                continue;
            if (std::fwrite(data + start, 1, i - start, file) != i - start ||
                std::fwrite("\r\n", 1, 2, file) != 2) {
                Fail();
                return;
            }
            written += static_cast<long>(i - start + 2);
            start = i + 1;
        }
        data += start;
        size -= start;
    }
    if (std::fwrite(data, 1, size, file) != size)
        Fail();
    written += static_cast<long>(size);
}

bool SafeFile::Flush() {
    if (!file || failed)
        return false;
    if (!safefile::FlushToDisk(file)) {
        Fail();
        return false;
    }
    return true;
}

bool SafeFile::Commit() {
    if (!Flush())
        return false;
    if (std::fclose(file) != 0) {
        file = nullptr;
        Fail();
        return false;
    }
    file = nullptr;
    // What stands at the target may have changed while the file was written.
    std::string now, why;
    int code = 0;
    if (!safefile::WritableTarget(target, now, why, code)) {
        Fail(why, code);
        return false;
    }
    if (!safefile::Replace(tempPath, target)) {
        Fail();
        return false;
    }
    committed = true;
    tempPath.clear();
    Committed();
    return true;
}
