#pragma once
// Where the hydrant register lives and how often a hydrant is due: two lines of their own file
// beside the program's settings file (whose seven lines stay as they are), "database=" (an
// SQLite path or a PostgreSQL connection string; empty for the default file) and
// "due-interval-months=", and "flow-fall-percent=": a hydrant whose flow at 20 psi fell by
// more than this share since its test before is flagged.

#include "files/UserFolders.h"

#include <string>

struct RegisterSettings {
    std::string database;       // empty: the SQLite file in the user's data folder
    int dueIntervalMonths = 12; // 1 to 120
    int flowFallPercent = 20;   // 1 to 100
};

// "<folder of the settings file>/pulvane-register.ini".
std::string RegisterSettingsPathBeside(const std::string& settingsFilePath);
// Missing or unreadable lines keep their defaults.
RegisterSettings LoadRegisterSettings(const std::string& path);
// Refuses a database whose connection string carries a password.
bool SaveRegisterSettings(const std::string& path, const RegisterSettings& settings,
                          std::string* error = nullptr);
// The SQLite file in the user's data folder (files/UserFolders.h): hydrants.sqlite in
// %LOCALAPPDATA%\Pulvane on Windows, in $XDG_DATA_HOME/pulvane or ~/.local/share/pulvane
// elsewhere. Without that folder: empty, and error says why (never the current folder).
std::string DefaultRegisterPathIn(FolderPlatform platform, const FolderChoice& dataFolder,
                                  std::string& error);
std::string DefaultRegisterPath(std::string& error);
// What HydrantRegister::Open takes for these settings; empty, with the reason in error, when
// they name no database and the default file has no folder, or when the database's connection
// string carries a password (which belongs in libpq's password file).
std::string RegisterLocation(const RegisterSettings& settings, std::string& error);
// libpq's password file as the user writes its name: %APPDATA%\postgresql\pgpass.conf, ~/.pgpass.
std::string PasswordFileName();
