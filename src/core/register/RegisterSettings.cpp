/*
 * Keeps the register's settings in a small key=value text file and turns them into the one string
 * that says which database to open. Loading starts from the defaults and replaces only what
 * parses, so it has no failure to report; saving writes all three keys anew. The location is the
 * configured database or, when that is empty, the default file in the data folder. Saving and
 * locating both refuse a connection string with a password, while loading lets it through.
 */
#include "register/RegisterSettings.h"

#include "files/SafeFile.h"
#include "i18n/Translate.h"
#include "register/ConnectionText.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// u8path: on Windows the narrow names are UTF-8 (a Czech user name in %APPDATA%), not the
// ANSI code page.
std::string RegisterSettingsPathBeside(const std::string& settingsFilePath) {
    if (settingsFilePath.empty())
        return std::string(); // no settings folder: nor a file beside it in the current one
    return (fs::u8path(settingsFilePath).parent_path() / "pulvane-register.ini").u8string();
}

RegisterSettings LoadRegisterSettings(const std::string& path) {
    RegisterSettings s;
    std::error_code ec;
    // The error_code overload keeps a failed lookup from throwing; a missing file or a folder of
    // that name gives the defaults.
    if (path.empty() || !fs::is_regular_file(fs::u8path(path), ec))
        return s;
    std::ifstream in(fs::u8path(path));
    std::string line;
    while (std::getline(in, line)) {
        // A file with CRLF line ends may leave the '\r' on the line, where it would become part of
        // the database path and make the numbers fail their end check.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Splits at the first '=' only, since a connection string has its own: "database=host=db"
        // gives the value "host=db".
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "database") {
            s.database = value;
        } else if (key == "due-interval-months") {
            char* end = nullptr;
            const long months = std::strtol(value.c_str(), &end, 10);
            // The whole value must be a number in range: "" stops at its start, "12x" stops at the
            // x, and "121" is too large, so each leaves the earlier value. The range test also
            // makes the cast to int lossless.
            if (end != value.c_str() && *end == '\0' && months >= 1 && months <= 120)
                s.dueIntervalMonths = static_cast<int>(months);
        } else if (key == "flow-fall-percent") {
            char* end = nullptr;
            const long percent = std::strtol(value.c_str(), &end, 10);
            if (end != value.c_str() && *end == '\0' && percent >= 1 && percent <= 100)
                s.flowFallPercent = static_cast<int>(percent);
        }
    }
    return s;
}

bool SaveRegisterSettings(const std::string& path, const RegisterSettings& settings,
                          std::string* error) {
    // A password never goes into the file (libpq's password file holds it).
    if (HasPassword(settings.database)) {
        // Returns before the file is opened, so a refusal leaves the saved settings as they were.
        if (error)
            *error = "the database's connection string carries a password";
        return false;
    }
    SafeFile file(path);
    if (file.Open()) {
        file.Write("database=" + settings.database + "\n");
        file.Write("due-interval-months=" + std::to_string(settings.dueIntervalMonths) + "\n");
        file.Write("flow-fall-percent=" + std::to_string(settings.flowFallPercent) + "\n");
        if (file.Commit())
            return true;
    }
    // Reached when either Open or Commit failed.
    if (error)
        *error = file.Error();
    return false;
}

std::string DefaultRegisterPathIn(FolderPlatform platform, const FolderChoice& dataFolder,
                                  std::string& error) {
    if (!dataFolder.Found()) {
        error = std::string(wxString::Format(_("No folder for the hydrant register: %s"),
                                             wxString::FromUTF8(dataFolder.reason))
                                .utf8_str());
        return std::string();
    }
    return PathInFolder(platform, dataFolder.folder, "hydrants.sqlite");
}

std::string DefaultRegisterPath(std::string& error) {
    return DefaultRegisterPathIn(ThisPlatform(), ProgramDataFolder(), error);
}

std::string RegisterLocation(const RegisterSettings& settings, std::string& error) {
    // Checked again here because a file edited by hand can hold a password that saving would have
    // refused. The message shows the redacted string.
    if (HasPassword(settings.database)) {
        error = std::string(wxString::Format(
            _("The database in pulvane-register.ini (%s) is given with a password, which the "
              "settings do not keep: take the password out of the file and put it into %s, or "
              "let the window ask for it."),
            wxString::FromUTF8(RedactConnectionString(settings.database)),
            wxString::FromUTF8(PasswordFileName()))
                                .utf8_str());
        return std::string();
    }
    // A configured database leaves error untouched, so callers should test for an empty result.
    return settings.database.empty() ? DefaultRegisterPath(error) : settings.database;
}

std::string PasswordFileName() {
#ifdef _WIN32
    return "%APPDATA%\\postgresql\\pgpass.conf";
#else
    return "~/.pgpass";
#endif
}
