/*
 * Hands on the folder ProgramDataFolder chose, touching *why only when none was found.
 */
#include "files/DataFolder.h"

#include "files/UserFolders.h"

std::string DataFolder(std::string* why) {
    const FolderChoice choice = ProgramDataFolder();
    if (!choice.Found() && why)
        *why = choice.reason;
    return choice.folder;
}
