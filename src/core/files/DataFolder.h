#pragma once
// The user's folder for the program's own data (live journals): $XDG_DATA_HOME/pulvane, else
// ~/.local/share/pulvane; %LOCALAPPDATA%\Pulvane on Windows. Never the current folder.

#include <string>

// The folder (UTF-8 on Windows, the system's bytes elsewhere), or empty with the reason in
// *why when the environment names none (no HOME).
std::string DataFolder(std::string* why = nullptr);
