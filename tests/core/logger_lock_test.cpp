// One program at a time per logger: the lock file, who it names, and a lock left behind.
#include "device/ArdoUSB.h"
#include "device/LoggerAccess.h"
#include "device/LoggerLock.h"
#include "TestFiles.h"
#include "VirtualLogger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A released lock of this process's own logger removes its file; Windows keeps it (a file to
// be deleted cannot be opened there until its last handle closes).
#ifdef _WIN32
constexpr bool kOwnLockFileGoes = false;
#else
constexpr bool kOwnLockFileGoes = true;
#endif

TEST(LoggerLockTest, TheSecondTakerHearsWhoHoldsIt) {
    LoggerLock first, second;
    ASSERT_EQ(first.Take("001-002", "pulvane-cli"), LoggerLock::Result::Taken);
    EXPECT_TRUE(first.Held());
    // flock belongs to the open file: a second command of the same process is refused too.
    EXPECT_EQ(second.Take("001-002", "pulvane"), LoggerLock::Result::Busy);
    EXPECT_FALSE(second.Held());
    EXPECT_EQ(second.Holder().program, "pulvane-cli");
    EXPECT_EQ(second.Holder().pid, static_cast<long>(::getpid()));
    EXPECT_FALSE(second.Holder().brief);
    // Another logger is another lock.
    LoggerLock other;
    EXPECT_EQ(other.Take("001-003", "pulvane"), LoggerLock::Result::Taken);

    first.Release();
    EXPECT_EQ(second.Take("001-002", "pulvane"), LoggerLock::Result::Taken);
    LoggerLock moved(std::move(second));
    EXPECT_TRUE(moved.Held());
    EXPECT_EQ(first.Take("001-002", "x"), LoggerLock::Result::Busy);
    EXPECT_EQ(first.Holder().program, "pulvane");
}

TEST(LoggerLockTest, ALockFileOfADeadProcessIsTakenOver) {
    // What a killed holder leaves: its note, but no lock (the kernel dropped it).
    WriteAll(LoggerLock::FileFor("001-009"), "pulvane-cli 999999 0\n");
    LoggerLock lock;
    ASSERT_EQ(lock.Take("001-009", "pulvane"), LoggerLock::Result::Taken);
    std::ifstream in(LoggerLock::FileFor("001-009"));
    std::string name;
    long pid = 0;
    in >> name >> pid;
    EXPECT_EQ(name, "pulvane");
    EXPECT_EQ(pid, static_cast<long>(::getpid()));
}

TEST(LoggerLockTest, KeysBecomePlainFileNames) {
    const std::string file = LoggerLock::FileFor("../usb/001:002");
    EXPECT_EQ(file, LoggerLock::Folder() + "/logger-.._usb_001_002.lock");
}

TEST(LoggerLockTest, ACommandHoldsTheLoggerItFoundAndThePollStepsAside) {
    vlog::ResetToDefaultScenario();
    ArdoUSB window, cli;
    ArdoUSB located;
    ASSERT_TRUE(located.Locate());
    const std::string key = located.DeviceKey();
    // A refused program sends the logger nothing; the holder greets it as a new link does.
    LoggerLock other;
    ASSERT_EQ(other.Take(key, "pulvane"), LoggerLock::Result::Taken);
    EXPECT_TRUE(HoldLogger(cli, kCliProgramName).Refused());
    EXPECT_TRUE(vlog::Log().empty());
    other.Release();
    LoggerHold download = HoldLogger(cli, kCliProgramName);
    ASSERT_EQ(download.status, LoggerHold::Status::Held);
    EXPECT_EQ(cli.DeviceKey(), key);

    // The window's status poll does not wait and does not take it.
    LoggerHold poll = HoldLogger(window, kWindowProgramName, true);
    EXPECT_TRUE(poll.Refused());
    EXPECT_EQ(poll.holder.program, "pulvane-cli");
    const wxString message = LoggerBusyMessage(poll.holder);
    EXPECT_EQ(message, wxString::Format("the logger is in use by pulvane-cli, process %ld",
                                        static_cast<long>(::getpid())));
    EXPECT_EQ(LoggerBusyMessage(LoggerHolder()), "the logger is in use by another program");

    download = LoggerHold();
    EXPECT_EQ(HoldLogger(window, kWindowProgramName).status, LoggerHold::Status::Held);
}

// This process's virtual logger is its own: a program holding the real logger at the same
// place, or its own virtual logger there, does not keep it from this one.
TEST(LoggerLockTest, AVirtualLoggerOfThisProcessIsNoOtherProgramsLogger) {
    vlog::ResetToDefaultScenario();
    ArdoUSB usb;
    ASSERT_TRUE(usb.Locate());
    const std::string key = usb.DeviceKey();
    EXPECT_EQ(key.rfind("001-002-", 0), 0u) << key;
    EXPECT_NE(key.find(std::to_string(::getpid())), std::string::npos) << key;
    EXPECT_TRUE(usb.DeviceOfThisProcessOnly());
    LoggerLock realLogger;
    ASSERT_EQ(realLogger.Take("001-002", "pulvane-cli"), LoggerLock::Result::Taken);
    LoggerHold hold = HoldLogger(usb, kCliProgramName);
    EXPECT_EQ(hold.status, LoggerHold::Status::Held);
    // Its lock file goes with the hold: a program run many times leaves none behind.
    EXPECT_TRUE(std::filesystem::exists(LoggerLock::FileFor(key)));
    hold = LoggerHold();
    EXPECT_NE(std::filesystem::exists(LoggerLock::FileFor(key)), kOwnLockFileGoes);
}

// A lock of this process's own logger excludes as any other while it is held, and its file
// goes when it is released; the next taker makes it anew.
TEST(LoggerLockTest, TheLockOfALoggerOfThisProcessLeavesNoFile) {
    const std::string key = "001-002-own";
    const std::string file = LoggerLock::FileFor(key);
    LoggerLock first, second;
    ASSERT_EQ(first.Take(key, "pulvane", false, LoggerLock::Reach::ThisProcess),
              LoggerLock::Result::Taken);
    EXPECT_EQ(second.Take(key, "pulvane-cli", false, LoggerLock::Reach::ThisProcess),
              LoggerLock::Result::Busy);
    EXPECT_EQ(second.Holder().program, "pulvane");
    LoggerLock moved(std::move(first));
    moved.Release();
    EXPECT_NE(std::filesystem::exists(file), kOwnLockFileGoes);
    ASSERT_EQ(second.Take(key, "pulvane-cli", false, LoggerLock::Reach::ThisProcess),
              LoggerLock::Result::Taken);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(first.Take(key, "pulvane"), LoggerLock::Result::Busy);
    EXPECT_EQ(first.Holder().program, "pulvane-cli");
    second.Release();
    EXPECT_NE(std::filesystem::exists(file), kOwnLockFileGoes);
}

#ifndef _WIN32
// The lock files go only into a real folder of this user: a link in a shared temporary folder,
// or a folder another user made there, would hand the locks to someone else.
TEST(LoggerLockTest, AFolderThatIsNoFolderOfThisUserIsRefused) {
    struct KeepFolder {
        std::string folder = LoggerLock::Folder();
        ~KeepFolder() { LoggerLock::SetFolder(folder); }
    } keep;
    const std::string dir = MakeTempDir("pulvane-lock-folder");
    const std::string real = dir + "/real";
    ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(real.c_str(), (dir + "/link").c_str()), 0);
    WriteAll(dir + "/file", "");
    std::vector<std::string> refused{dir + "/link", dir + "/file"};
    if (::getuid() == 0) { // only root can give a folder to another user
        ASSERT_EQ(::mkdir((dir + "/other").c_str(), 0700), 0);
        ASSERT_EQ(::chown((dir + "/other").c_str(), 65534, 65534), 0);
        refused.push_back(dir + "/other");
    }
    for (const std::string& folder : refused) {
        SCOPED_TRACE(folder);
        LoggerLock::SetFolder(folder);
        LoggerLock lock;
        EXPECT_EQ(lock.Take("001-002", "pulvane"), LoggerLock::Result::Failed);
        EXPECT_FALSE(lock.Held());
        EXPECT_NE(lock.Error().find(folder), std::string::npos) << lock.Error();
    }
    EXPECT_EQ(FolderListing(real), "");
    LoggerLock::SetFolder(real);
    LoggerLock lock;
    EXPECT_EQ(lock.Take("001-002", "pulvane"), LoggerLock::Result::Taken);
}
#endif

TEST(LoggerLockTest, WithNoLoggerThereIsNothingToHold) {
    vlog::Reset();
    vlog::RemoveAllDevices();
    ArdoUSB usb;
    EXPECT_EQ(HoldLogger(usb, kCliProgramName).status, LoggerHold::Status::NoLogger);
    EXPECT_FALSE(usb.HasDevice());
}

} // namespace
