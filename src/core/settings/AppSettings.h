#pragma once
// Program-wide preferences and facts about the logger last read, kept in a seven-line text
// file in the user's configuration directory.

#include "units/Units.h"

#include <cstdint>
#include <string>

struct AppSettings {
    uint8_t metric = 1;                     // 1 litres / cubic metres, 0 US gallons
    uint8_t pressureUnit = PressureUnitBar; // a PressureUnit code
    int32_t firmwareVersion = 0;
    int32_t serialNumber = 0; // not stored
    bool showTips = true;
    uint8_t flowUnit = FlowUnitLitresPerMinute; // a FlowUnit code
    bool loggerFixesFlowUnit = false;
    bool absoluteTime = false;

    // The units of the settings, as the units module takes them.
    RecordingUnits Units() const {
        return {metric, FlowUnitOfCode(flowUnit), PressureUnitOfCode(pressureUnit)};
    }
};

// How far a settings file was read: the number of lines taken and, when reading stopped
// before the seventh line, the line where it stopped and why.
struct SettingsReadResult {
    bool opened = false;
    int linesRead = 0;
    std::string description;
};

// Reads the file at path into settings; fields whose lines are missing or unreadable (and all
// after them) get their defaults, and so does a field whose value the program cannot use (a
// flow unit outside 0 to 3, an unknown pressure unit, a number past 64 bits), the other lines
// being kept. Only a regular file is read: anything else (a FIFO, a device) gives the
// defaults at once. serialNumber is reset to 0.
SettingsReadResult LoadSettingsFile(const std::string& path, AppSettings& settings);
// Parses settings text as held in memory (the same rules as LoadSettingsFile).
SettingsReadResult ParseSettings(const char* data, size_t size, AppSettings& settings);
// Creates the folder that holds path, with its parents, when it is missing (an account may
// have no ~/.config yet). False, with the reason in *error, when it cannot be made.
bool MakeSettingsFolder(const std::string& path, std::string* error = nullptr);
// Writes the seven lines to a temporary file beside path and renames it over path, so that a
// failed write leaves the previous file whole; the folder is created first when missing.
// Returns false, with the reason in *error, when nothing was replaced.
bool SaveSettingsFile(const std::string& path, const AppSettings& settings,
                      std::string* error = nullptr);
// The seven lines as the file holds them.
std::string FormatSettings(const AppSettings& settings);

// "<user config dir>/ktxv48.ini" (~/.config/ktxv48.ini on Linux).
std::string SettingsFilePath();

// The one instance the program shares.
AppSettings& TheSettings();
