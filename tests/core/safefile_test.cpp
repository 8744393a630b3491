// Where a save may write and what it leaves behind: the target's kind, long names, and an
// interrupt in the middle of writing.
#ifndef _WIN32 // these are POSIX file kinds and signals; safefile_windows_test.cpp has Windows'
#include "files/SafeFile.h"

#include "TestFiles.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool Save(const std::string& path, const std::string& text, std::string* error = nullptr) {
    SafeFile file(path);
    if (file.Open()) {
        file.Write(text);
        if (file.Commit())
            return true;
    }
    if (error)
        *error = file.Error();
    return false;
}

mode_t Kind(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

} // namespace

// Only a regular file or a new name is written; anything else stays what it was.
TEST(SafeFile, WritesOnlyRegularFilesAndNewNames) {
    const std::string dir = MakeTempDir("pulvane-safefile");
    WriteAll(dir + "/file", "old");
    ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((dir + "/folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((dir + "/file").c_str(), (dir + "/to-file").c_str()), 0);
    ASSERT_EQ(::symlink("file", (dir + "/relative-to-file").c_str()), 0);
    ASSERT_EQ(::symlink((dir + "/fifo").c_str(), (dir + "/to-fifo").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", (dir + "/to-device").c_str()), 0);
    ASSERT_EQ(::symlink((dir + "/nothing").c_str(), (dir + "/dangling").c_str()), 0);
    ASSERT_EQ(::symlink((dir + "/folder").c_str(), (dir + "/to-folder").c_str()), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir + "/socket";
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Case {
        const char* name;
        bool written;
        const char* reason;   // part of the error when refused
        const char* readBack; // what name now reads as, when written
    } cases[] = {
        {"new", true, "", "new"},
        {"file", true, "", "file"},
        {"to-file", true, "", "to-file"}, // through the link: the link stays a link
        {"relative-to-file", true, "", "relative-to-file"},
        {"fifo", false, "not a regular file", nullptr},
        {"socket", false, "not a regular file", nullptr},
        {"to-fifo", false, "not a regular file", nullptr},
        {"to-device", false, "not a regular file", nullptr},
        {"dangling", false, "not a regular file", nullptr},
        {"folder", false, "Is a directory", nullptr},
        {"to-folder", false, "not a regular file", nullptr},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.name;
        const mode_t before = Kind(path);
        std::string error;
        EXPECT_EQ(Save(path, c.name, &error), c.written) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        if (c.written) {
            EXPECT_EQ(ReadAll(path), c.readBack) << c.name;
        }
        if (before != 0) {
            EXPECT_EQ(Kind(path), before) << c.name << " is still what it was";
        }
    }
    EXPECT_EQ(Kind(dir + "/to-file"), S_IFLNK);
    EXPECT_EQ(ReadAll(dir + "/file"), "relative-to-file");
    EXPECT_EQ(Kind("/dev/null"), S_IFCHR);
    ::close(sock);
    for (const std::string& name : Listing(dir))
        EXPECT_NE(name.rfind(".pulvane-", 0), 0u) << "temporary file left: " << name;
}

// The temporary file has a short name of its own, so that a target name of NAME_MAX bytes
// is written; a longer one fails with the system's reason.
TEST(SafeFile, AcceptsANameOfTheLongestLength) {
    const std::string dir = MakeTempDir("pulvane-safefile");
    const long longest = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 16);
    for (const char* suffix : {".csv", ".zorq", ""}) {
        const std::string name =
            std::string(static_cast<size_t>(longest) - std::strlen(suffix), 'n') + suffix;
        const std::string path = dir + "/" + name;
        ASSERT_TRUE(Save(path, "long")) << suffix;
        EXPECT_EQ(ReadAll(path), "long");
        ASSERT_TRUE(Save(path, "replaced")) << suffix;
        EXPECT_EQ(ReadAll(path), "replaced");
        ::unlink(path.c_str());
    }
    std::string error;
    EXPECT_FALSE(Save(dir + "/" + std::string(static_cast<size_t>(longest) + 1, 'n'), "", &error));
    EXPECT_EQ(error, std::strerror(ENAMETOOLONG));
    EXPECT_TRUE(Listing(dir).empty());
}

// A missing folder is named in the reason, and a full disk gives the system's own text.
TEST(SafeFile, TellsTheCauseOfAFailure) {
    const std::string dir = MakeTempDir("pulvane-safefile");
    std::string error;
    EXPECT_FALSE(Save(dir + "/missing/out.csv", "x", &error));
    EXPECT_EQ(error, "the folder " + dir + "/missing does not exist");
    SafeFile::SimulateFullDiskAfter(1);
    EXPECT_FALSE(Save(dir + "/out.csv", "xyz", &error));
    SafeFile::SimulateFullDiskAfter(-1);
    EXPECT_EQ(error, std::strerror(ENOSPC));
    EXPECT_TRUE(Listing(dir).empty());
}

TEST(SafeFile, SyncingASavedFileAndItsFolderFailsOnlyWhenThereIsNoFile) {
    const std::string dir = MakeTempDir("pulvane-sync");
    WriteAll(dir + "/saved.zorq", "480000\n0\n");
    std::string error;
    EXPECT_TRUE(SyncFileAndFolder(dir + "/saved.zorq", &error)) << error;
    EXPECT_FALSE(SyncFileAndFolder(dir + "/gone.zorq", &error));
    EXPECT_EQ(error, std::strerror(ENOENT));
    std::remove((dir + "/saved.zorq").c_str());
    ::rmdir(dir.c_str());
}

// The file's entry in its folder must reach the disk too: a folder that cannot be opened
// fails the sync although the file itself could be synced.
TEST(SafeFile, SyncingFailsWhenTheFolderCannotBeOpened) {
    const std::string dir = MakeTempDir("pulvane-sync");
    const std::string folder = dir + "/unlisted";
    const std::string file = folder + "/saved.zorq";
    ASSERT_EQ(::chmod(dir.c_str(), 0711), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    WriteAll(file, "480000\n0\n");
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0311), 0); // passed through and written, not listed
    bool fileOpens = false, folderOpens = true, synced = true;
    std::string error;
    {
        AsOrdinaryUser user;
        if (!user.Active())
            GTEST_SKIP() << "cannot check permissions as an ordinary user";
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        fileOpens = fd >= 0;
        if (fd >= 0)
            ::close(fd);
        const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folderOpens = folderFd >= 0;
        if (folderFd >= 0)
            ::close(folderFd);
        synced = SyncFileAndFolder(file, &error);
    }
    ::chmod(folder.c_str(), 0700);
    ASSERT_TRUE(fileOpens);
    ASSERT_FALSE(folderOpens);
    EXPECT_FALSE(synced);
    EXPECT_EQ(error, std::strerror(EACCES));
}

// SIGINT or SIGTERM while a save is under way ends the program as before, and removes the
// temporary file; the previous file stays whole. A program that handles the signal itself
// keeps its handler.
TEST(SafeFile, AnInterruptDuringASaveLeavesNoTemporaryFile) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        const std::string dir = MakeTempDir("pulvane-safefile");
        const std::string path = dir + "/run.zorq";
        WriteAll(path, "previous");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(sig, SIG_DFL);
            SafeFile file(path);
            if (!file.Open())
                ::_exit(3);
            file.Write(std::string(100000, 'x'));
            file.Flush();
            const char one = 1;
            if (::write(ready[1], &one, 1) != 1)
                ::_exit(4);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char got = 0;
        ASSERT_EQ(::read(ready[0], &got, 1), 1) << "the child did not start its save";
        ::close(ready[0]);
        bool temporaryThere = false;
        for (const std::string& name : Listing(dir))
            temporaryThere |= name.rfind(".pulvane-", 0) == 0;
        EXPECT_TRUE(temporaryThere);
        ::kill(child, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig;
        EXPECT_EQ(Listing(dir), std::vector<std::string>{"run.zorq"}) << "signal " << sig;
        EXPECT_EQ(ReadAll(path), "previous");
    }

    // A handler of the program's own is left in place.
    struct sigaction own = {}, before = {}, after = {};
    own.sa_handler = [](int) {};
    sigemptyset(&own.sa_mask);
    ASSERT_EQ(::sigaction(SIGINT, &own, &before), 0);
    {
        const std::string dir = MakeTempDir("pulvane-safefile");
        SafeFile file(dir + "/x");
        ASSERT_TRUE(file.Open());
    }
    ::sigaction(SIGINT, &before, &after);
    EXPECT_EQ(after.sa_handler, own.sa_handler);
}

// What a killed save leaves (SIGKILL gives no handler a chance) goes with the next save into
// that folder; a save still under way holds its file, and a file just made is not yet locked.
TEST(SafeFile, TheNextSaveRemovesTemporaryFilesNoOneHolds) {
    const std::string dir = MakeTempDir("pulvane-safefile");
    const auto make = [&](const std::string& name, bool old) {
        const std::string path = dir + "/" + name;
        WriteAll(path, "partial");
        if (old) {
            struct timeval times[2] = {{1, 0}, {1, 0}};
            ::utimes(path.c_str(), times);
        }
        return path;
    };
    make(".pulvane-abc123", true);                          // killed long ago
    const std::string held = make(".pulvane-def456", true); // another save writing
    make(".pulvane-ghi789", false);                         // another save just begun
    make(".pulvane-x", true);                               // not a name a save makes
    make("notes.txt", true);
    const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    {
        SafeFile file(dir + "/run.zorq");
        ASSERT_TRUE(file.Open());
        // Its own temporary file is held from the start.
        const int probe = ::open(file.TemporaryPath().c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
        ::close(probe);
        file.Write(std::string("new"));
        ASSERT_TRUE(file.Commit());
    }
    ::close(holder);
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{".pulvane-def456", ".pulvane-ghi789",
                                                      ".pulvane-x", "notes.txt", "run.zorq"}));
    EXPECT_EQ(ReadAll(dir + "/run.zorq"), "new");
}
#endif
