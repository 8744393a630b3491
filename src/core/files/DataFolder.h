#pragma once
// The user's folder for the program's own data (live journals, the register), as
// files/UserFolders.h chooses it for this process: never the current folder.

#include <string>

// The folder (UTF-8 on Windows, the system's bytes elsewhere), or empty with the reason in
// *why when the environment names none (no HOME).
std::string DataFolder(std::string* why = nullptr);
