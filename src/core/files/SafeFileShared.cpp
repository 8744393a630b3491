// The parts of SafeFile that are the same on every platform: failures remembered once, the
// buffered writes with the platform's line ends, the steps of Flush and Commit with the check
// of what was written, the test seams (a full disk, a failing write, sync or rename). Opening and
// the system calls behind each step are in SafeFile.cpp (POSIX) and SafeFileWindows.cpp.
#include "files/SafeFile.h"
#include "files/SafeFilePlatform.h"

#include <cerrno>
#include <cstring>

namespace {
long g_fullDiskAfter = -1;
SafeFile::Faults g_faults;
#ifdef _WIN32
constexpr bool kCrLf = true;
#else
constexpr bool kCrLf = false;
#endif
} // namespace

void SafeFile::SimulateFullDiskAfter(long bytes) {
    g_fullDiskAfter = bytes;
}

void SafeFile::SimulateFaults(const Faults& faults) {
    g_faults = faults;
}

bool SafeFile::SimulatedWriteFails(long nth) {
    return g_faults.failingWrite > 0 && nth == g_faults.failingWrite;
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
    if (SimulatedWriteFails(++writes)) {
        errno = EIO;
        Fail();
        return;
    }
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
    if (g_faults.failingSync) {
        errno = EIO;
        Fail();
        return false;
    }
    if (!safefile::FlushToDisk(file)) {
        Fail();
        return false;
    }
    return true;
}

bool SafeFile::Commit() {
    return Commit(nullptr);
}

void SafeFile::HandOver() {
    if (file && std::fclose(file) != 0)
        Fail();
    file = nullptr;
    handedOver = !tempPath.empty();
}

bool SafeFile::Commit(const Check& check) {
    if (handedOver && !file && !failed) {
        file = safefile::Reopen(tempPath);
        if (!file) {
            Fail();
            return false;
        }
    }
    if (!Flush())
        return false;
    // A file a library wrote itself meets the simulated full disk here.
    if (g_fullDiskAfter >= 0 && std::fseek(file, 0, SEEK_END) == 0 &&
        std::ftell(file) > g_fullDiskAfter) {
        errno = ENOSPC;
        Fail();
        return false;
    }
    if (std::fclose(file) != 0) {
        file = nullptr;
        Fail();
        return false;
    }
    file = nullptr;
    std::string refused;
    if (check && !check(tempPath, refused)) {
        Fail(refused, kReadBackFailed);
        return false;
    }
    // What stands at the target may have changed while the file was written.
    std::string now, why;
    int code = 0;
    if (!safefile::WritableTarget(target, now, why, code)) {
        Fail(why, code);
        return false;
    }
    if (g_faults.failingRename) {
        errno = EACCES;
        Fail();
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
