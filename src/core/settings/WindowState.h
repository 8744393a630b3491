#pragma once
// What the window remembers between runs beside the settings: its place and size, whether it
// was maximised, and the workspaces opened last. Kept in a file of its own next to the
// settings file (whose seven lines older programs read as they are).
#include <string>
#include <vector>

struct WindowState {
    bool placed = false; // a place and size were read
    int x = 0, y = 0, width = 0, height = 0;
    bool maximised = false;
    std::vector<std::string> recentFiles; // the latest first, at most kRecentFiles
};
constexpr size_t kRecentFiles = 8;

// "window X Y WIDTH HEIGHT MAXIMISED" and "recent PATH" lines; lines it does not know are
// skipped, so that a later program can add its own.
WindowState ParseWindowState(const std::string& text);
std::string FormatWindowState(const WindowState& state);
// The file beside settingsPath ("" when there is no settings file).
std::string WindowStatePath(const std::string& settingsPath);
// A missing or unreadable file gives the defaults.
WindowState LoadWindowState(const std::string& path);
bool SaveWindowState(const std::string& path, const WindowState& state,
                     std::string* error = nullptr);
