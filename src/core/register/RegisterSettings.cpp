#include "register/RegisterSettings.h"

#include "files/SafeFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

std::string RegisterSettingsPathBeside(const std::string& settingsFilePath) {
    return (fs::path(settingsFilePath).parent_path() / "pulvane-register.ini").string();
}

RegisterSettings LoadRegisterSettings(const std::string& path) {
    RegisterSettings s;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return s;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "database") {
            s.database = value;
        } else if (key == "due-interval-months") {
            char* end = nullptr;
            const long months = std::strtol(value.c_str(), &end, 10);
            if (end != value.c_str() && *end == '\0' && months >= 1 && months <= 120)
                s.dueIntervalMonths = static_cast<int>(months);
        }
    }
    return s;
}

bool SaveRegisterSettings(const std::string& path, const RegisterSettings& settings,
                          std::string* error) {
    SafeFile file(path);
    if (file.Open()) {
        file.Write("database=" + settings.database + "\n");
        file.Write("due-interval-months=" + std::to_string(settings.dueIntervalMonths) + "\n");
        if (file.Commit())
            return true;
    }
    if (error)
        *error = file.Error();
    return false;
}

std::string DefaultRegisterPath() {
    fs::path folder;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        folder = fs::path(xdg) / "pulvane";
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = fs::path(home) / ".local" / "share" / "pulvane";
    else
        folder = ".";
    return (folder / "hydrants.sqlite").string();
}

std::string RegisterLocation(const RegisterSettings& settings) {
    return settings.database.empty() ? DefaultRegisterPath() : settings.database;
}
