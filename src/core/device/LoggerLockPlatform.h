#pragma once
// The operating system's part of the logger lock (LoggerLockPosix.cpp, LoggerLockWindows.cpp);
// LoggerLock.cpp holds everything else.
#include <cstdint>
#include <string>

namespace lockfile {

// Where lock files go when no test chose a folder.
std::string DefaultFolder();
// The folder exists (made if need be) and is fit for this user's lock files.
bool MakeFolder(const std::string& path, std::string& error);
long CurrentPid();

enum class Outcome { Locked, Busy, Failed };
// Opens (creating) `path` and takes its exclusive lock without waiting. Locked: `handle` is
// the open file. Busy: `note` is what the holder wrote. Failed: `error` says why.
Outcome OpenAndLock(const std::string& path, intptr_t& handle, std::string& note,
                    std::string& error);
// Replaces the file's content by `note`.
void WriteNote(intptr_t handle, const std::string& note);
// Closes the file, which drops the lock.
void Close(intptr_t handle);
// Removes the locked file at `path` before it is closed; a taker that opened it meanwhile
// finds it gone once it has its lock, and opens the path afresh. Windows keeps the file (a
// file to be deleted cannot be opened there until its last handle closes).
void RemoveLocked(const std::string& path);

} // namespace lockfile
