/*
 * Replaces a file in one step. Open creates a temporary file beside the target, Write fills it,
 * and Commit syncs it and renames it over the target. The first failure is remembered and blocks
 * later writes, so a caller can check Commit alone after its writes.
 */
#include "recordings/SafeFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
long g_fullDiskAfter = -1;
}

void SafeFile::SimulateFullDiskAfter(long bytes) {
    g_fullDiskAfter = bytes;
}

SafeFile::SafeFile(std::string p) : path(std::move(p)) {}

SafeFile::~SafeFile() {
    if (file)
        std::fclose(file);
    // Anything not committed is removed here, and the target stays as it was.
    if (!committed && !tempPath.empty())
        ::unlink(tempPath.c_str());
}

void SafeFile::Fail() {
    // Keeps the first error, as later ones are often mere consequences.
    if (!failed)
        error = std::strerror(errno);
    failed = true;
}

bool SafeFile::Open() {
    // Being in the target's directory keeps both names on one file system, which rename requires.
    std::string pattern = path + ".XXXXXX";
    int fd = ::mkstemp(&pattern[0]);
    if (fd < 0) {
        Fail();
        return false;
    }
    tempPath = pattern;
    // mkstemp creates 0600; give the new file the permissions an ordinary create would.
    mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st;
    ::fchmod(fd, ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~mask));
    file = ::fdopen(fd, "wb");
    if (!file) {
        // Fail reads errno, so it runs before close can change it.
        Fail();
        ::close(fd);
        return false;
    }
    static const size_t kBuffer = 1 << 16;
    std::setvbuf(file, nullptr, _IOFBF, kBuffer);
    return true;
}

void SafeFile::Write(const char* data, size_t size) {
    if (!file || failed || size == 0)
        return;
    if (g_fullDiskAfter >= 0 && written + static_cast<long>(size) > g_fullDiskAfter) {
        errno = ENOSPC;
        Fail();
        return;
    }
    if (std::fwrite(data, 1, size, file) != size)
        Fail();
    written += static_cast<long>(size);
}

bool SafeFile::Flush() {
    if (!file || failed)
        return false;
    if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) {
        Fail();
        return false;
    }
    return true;
}

bool SafeFile::Commit() {
    if (!file || failed)
        return false;
    // The data must reach the disk before the rename, or a crash could leave the target name on an
    // incomplete file.
    if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) {
        Fail();
        return false;
    }
    if (std::fclose(file) != 0) {
        // The stream is gone even when fclose fails; the null keeps the destructor from closing it
        // again.
        file = nullptr;
        Fail();
        return false;
    }
    file = nullptr;
    if (::rename(tempPath.c_str(), path.c_str()) != 0) {
        Fail();
        return false;
    }
    committed = true;
    return true;
}
