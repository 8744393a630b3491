#pragma once
// The folder where the program keeps this user's data (the hydrant register, a live run's
// recovery files): the user's local application data on Windows, the XDG data folder
// elsewhere. Never the current folder: without a home or profile folder there is none, and
// the caller says why.

#include <functional>
#include <string>

enum class FolderPlatform { Posix, Windows };

// The value of an environment variable, empty when it is not set.
using EnvironmentValue = std::function<std::string(const char* name)>;

struct FolderChoice {
    std::string folder; // UTF-8, absolute; empty when there is none
    std::string reason; // why there is none, translated ("HOME is not set")
    bool Found() const { return !folder.empty(); }
};

// Windows: %LOCALAPPDATA%\Pulvane, else knownLocalAppData\Pulvane (what the shell names
// FOLDERID_LocalAppData; empty when it names none). Elsewhere: $XDG_DATA_HOME/pulvane when it
// is an absolute path, else $HOME/.local/share/pulvane. A relative value counts as none.
FolderChoice ChooseDataFolder(FolderPlatform platform, const EnvironmentValue& environment,
                              const std::string& knownLocalAppData = std::string());

// The same for this process: its platform, its environment and, on Windows, the shell's folder.
FolderChoice ProgramDataFolder();

// `name` in `folder`, with the separator of the platform.
std::string PathInFolder(FolderPlatform platform, const std::string& folder,
                         const std::string& name);

// The platform this program was built for.
FolderPlatform ThisPlatform();
