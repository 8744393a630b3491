// LockedFile on POSIX systems: an open file with flock. flock belongs to the open file, not to
// the process, so a second open of the same file in one program is refused too.
#include "files/LockedFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The handle is kept as intptr_t so that one class can hold a descriptor here and a HANDLE on
// Windows.
int Fd(intptr_t handle) {
    return static_cast<int>(handle);
}

// Takes the lock, waiting only for a reader that holds it a moment (another program looking at
// the file it just found).
bool Lock(int fd, bool wait) {
    int r;
    // A signal can interrupt flock before it gets the lock; that is no refusal, so the call is
    // repeated.
    do {
        r = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

// The folder part of a path: "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

LockedFile::~LockedFile() {
    Close();
}

// Takes the code by value, so errno is read before strerror can change it. Call it before any
// close, which may set errno anew.
void LockedFile::Failed(int code) {
    errorCode_ = code;
    error_ = std::strerror(code);
}

// Can be called repeatedly. The last error is kept, so it can still be read after closing.
void LockedFile::Close() noexcept {
    if (handle_ != kClosed)
        ::close(Fd(handle_));
    handle_ = kClosed;
}

LockedFile::Outcome LockedFile::Create(const std::string& path) {
    Close();
    // O_EXCL makes the test for the name and the creation one step, so two programs cannot both
    // create the file. O_CLOEXEC keeps a started program from inheriting the descriptor, and the
    // lock with it. Mode 0600 lets only this user read it.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        Failed(errno);
        return errorCode_ == EEXIST ? Outcome::Exists : Outcome::Failed;
    }
    // A file this young holds nothing yet: whoever opened it in between lets go at once.
    if (!Lock(fd, true)) {
        Failed(errno);
        ::close(fd);
        return Outcome::Failed;
    }
    handle_ = fd;
    return Outcome::Ok;
}

LockedFile::Outcome LockedFile::OpenExisting(const std::string& path) {
    Close();
    // O_NOFOLLOW refuses a symbolic link as the last part of the path. O_NONBLOCK keeps the open
    // from waiting on a special file before the check below turns it away.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        Failed(errno);
        return Outcome::Failed;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Failed(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        ::close(fd);
        return Outcome::Failed;
    }
    if (!Lock(fd, false)) {
        // Saved because close may overwrite errno, which decides between Busy and Failed.
        const int cause = errno;
        ::close(fd);
        // Busy sets no error text, so Error() still holds whatever came before.
        if (cause == EWOULDBLOCK)
            return Outcome::Busy;
        Failed(cause);
        return Outcome::Failed;
    }
    handle_ = fd;
    return Outcome::Ok;
}

// pwrite may take only part of the data: if 60 of 100 bytes go out, the next round writes 40 at
// offset + 60. After a failure the parts already written stay in the file. A size of 0 succeeds at
// once.
bool LockedFile::WriteAt(int64_t offset, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(Fd(handle_), p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that moves nothing sets no errno, so it is reported as a full disk instead
            // of looping for ever.
            Failed(n < 0 ? errno : ENOSPC);
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

bool LockedFile::Sync() {
#if defined(__APPLE__)
    const int r = ::fsync(Fd(handle_));
#else
    // fdatasync leaves out metadata such as the times but still flushes a changed file size.
    const int r = ::fdatasync(Fd(handle_));
#endif
    if (r != 0) {
        Failed(errno);
        return false;
    }
    return true;
}

// Takes the file's path, not the folder's, and uses a descriptor of its own, so the LockedFile
// need not be open.
bool LockedFile::SyncFolder(const std::string& path) {
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        Failed(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

bool LockedFile::ReadAll(std::string& bytes, size_t limit) {
    bytes.clear();
    struct stat st = {};
    if (::fstat(Fd(handle_), &st) != 0) {
        Failed(errno);
        return false;
    }
    // Tested before the resize, so an oversized file costs no memory.
    if (static_cast<uint64_t>(st.st_size) > limit) {
        Failed(EFBIG);
        return false;
    }
    // The size is taken once; what is appended after this point is not read.
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(Fd(handle_), &bytes[done], bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            Failed(errno);
            return false;
        }
        if (n == 0)
            break; // shorter than it was a moment ago
        done += static_cast<size_t>(n);
    }
    // Cuts the zeros resize put in: with 100 bytes expected and 80 read, 80 remain.
    bytes.resize(done);
    return true;
}

bool RemoveFile(const std::string& path, std::string* error) {
    // This works on a file that is still open and locked; only the name goes, and the data lasts
    // until the last descriptor closes.
    if (::unlink(path.c_str()) == 0)
        return true;
    if (error)
        *error = std::strerror(errno);
    return false;
}

bool RenameFileTo(const std::string& from, const std::string& to, std::string* error) {
    // link + unlink: a rename would replace a file of that name.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    // A file system without hard links: the name is checked first instead.
    struct stat st = {};
    // The link's own errno is tested first, since lstat sets it anew. ENOENT from lstat means the
    // name is free; lstat does not follow links, so a dangling link counts as taken.
    if ((errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP) &&
        ::lstat(to.c_str(), &st) != 0 && errno == ENOENT && ::rename(from.c_str(), to.c_str()) == 0)
        return true;
    if (error)
        *error = std::strerror(errno);
    return false;
}

bool MakeFolders(const std::string& path, std::string* error) {
    std::string sofar;
    size_t at = 0;
    while (at != std::string::npos) {
        // Searching from at + 1 skips a leading slash: "/a/b" makes "/a", then "/a/b".
        const size_t slash = path.find('/', at + 1);
        sofar = path.substr(0, slash);
        at = slash;
        if (sofar.empty())
            continue;
        if (::mkdir(sofar.c_str(), 0700) != 0 && errno != EEXIST) {
            if (error)
                *error = sofar + ": " + std::strerror(errno);
            return false;
        }
    }
    // mkdir also reports EEXIST for a plain file, so the end result is checked here. stat follows
    // links, so a link to a folder will do.
    struct stat st = {};
    const int code = ::stat(path.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (code != 0 && error)
        *error = path + ": " + std::strerror(code);
    return code == 0;
}
