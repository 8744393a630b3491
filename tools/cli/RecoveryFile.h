#pragma once
// Where a live run's samples go when its workspace file cannot be written: a new file beside
// the target, else in the user's data folder, never over an existing file.

#include "recordings/Storage.h"

#include <string>

// Writes the workspace to the first recovery file that can be written: "<target stem>
// .recovered.zorq" beside the target (then "-2", "-3" … when taken), else the same name in
// dataDir. Returns its path, or an empty string when neither could be written.
std::string SaveRecoveryFile(const std::string& target, const std::string& dataDir,
                             const Workspace& workspace);

// The user's data folder for such files (files/UserFolders.h): %LOCALAPPDATA%\Pulvane on
// Windows, $XDG_DATA_HOME/pulvane or ~/.local/share/pulvane elsewhere; empty when none.
std::string UserDataFolder();
