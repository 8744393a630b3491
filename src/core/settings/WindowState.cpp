/*
 * Turns the window's place and recent workspaces into lines of text and back, and carries that
 * text to and from disk. Loading reads the whole file into memory before parsing it; saving
 * formats first and hands the finished text to WriteFileSafely. Parser and formatter share the
 * line prefixes and the order of the fields, so a change to one needs the same change in the
 * other.
 */
#include "settings/WindowState.h"

#include "files/SafeFile.h"

#include <fstream>
#include <sstream>

WindowState ParseWindowState(const std::string& text) {
    WindowState state;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Comparing from position 0 accepts a line shorter than the prefix, so an empty line
        // simply fails to match.
        if (line.compare(0, 7, "window ") == 0) {
            std::istringstream fields(line.substr(7));
            int x, y, w, h, maximised;
            // All five numbers must read and both sizes be positive before anything is stored, so
            // a damaged line leaves the state as it was. A later good line replaces an earlier
            // one.
            if (fields >> x >> y >> w >> h >> maximised && w > 0 && h > 0) {
                state.placed = true;
                state.x = x, state.y = y, state.width = w, state.height = h;
                state.maximised = maximised != 0;
            }
        } else if (line.compare(0, 7, "recent ") == 0 && line.size() > 7 &&
                   state.recentFiles.size() < kRecentFiles) {
            state.recentFiles.push_back(line.substr(7));
        }
    }
    return state;
}

std::string FormatWindowState(const WindowState& state) {
    std::string text;
    if (state.placed)
        text += "window " + std::to_string(state.x) + " " + std::to_string(state.y) + " " +
                std::to_string(state.width) + " " + std::to_string(state.height) + " " +
                (state.maximised ? "1" : "0") + "\n";
    for (size_t i = 0; i < state.recentFiles.size() && i < kRecentFiles; ++i) {
        const std::string& path = state.recentFiles[i];
        // A line break in a name would split its line: such a file is not remembered.
        if (!path.empty() && path.find_first_of("\r\n") == std::string::npos)
            text += "recent " + path + "\n";
    }
    return text;
}

std::string WindowStatePath(const std::string& settingsPath) {
    if (settingsPath.empty())
        return std::string();
    const size_t slash = settingsPath.find_last_of("/\\");
    // Keeps the separator: "/a/b.ini" gives "/a/pulvane-window.ini". Without one the folder is
    // empty and the name stays relative.
    const std::string folder =
        slash == std::string::npos ? std::string() : settingsPath.substr(0, slash + 1);
    return folder + "pulvane-window.ini";
}

WindowState LoadWindowState(const std::string& path) {
    if (path.empty())
        return WindowState();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return WindowState();
    std::ostringstream text;
    text << in.rdbuf();
    return ParseWindowState(text.str());
}

bool SaveWindowState(const std::string& path, const WindowState& state, std::string* error) {
    if (path.empty())
        return false;
    return WriteFileSafely(path, FormatWindowState(state), error);
}
