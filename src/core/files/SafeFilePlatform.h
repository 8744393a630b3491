#pragma once
// What SafeFile's shared steps (SafeFileShared.cpp) ask of the platform: SafeFile.cpp on
// POSIX, SafeFileWindows.cpp on Windows. Each sets errno when it fails.

#include <cstdio>
#include <string>

namespace safefile {

// What may be written: the path itself when it names a regular file or nothing yet, or the
// regular file a link at it names. Anything else is refused with the reason and its code.
bool WritableTarget(const std::string& path, std::string& target, std::string& why, int& code);

// The temporary file opened again for writing, after SafeFile::HandOver.
FILE* Reopen(const std::string& path);

// The file's buffered bytes handed to the system and written to the disk.
bool FlushToDisk(FILE* file);

// The temporary file moved over the target in one step.
bool Replace(const std::string& temporary, const std::string& target);

} // namespace safefile
