#pragma once
// One status line on stderr, redrawn in place, for a terminal only: scripts that capture
// stderr get the one-line messages and nothing else.

#include <ostream>
#include <string>

class TerminalProgress {
public:
    TerminalProgress(std::ostream& err, bool terminal) : err(err), terminal(terminal) {}
    ~TerminalProgress() { Finish(); }
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    // "[#########           ]  45% label"
    void Bar(double fraction, const std::string& label);
    // Any text on the line.
    void Line(const std::string& text);
    // Clears the line, so that what follows starts on an empty one.
    void Finish();

private:
    std::ostream& err;
    bool terminal;
    bool shown = false;
};
