#pragma once
// The main window's keyboard shortcuts and its About box.

#include <wx/accel.h>
#include <wx/aboutdlg.h>

#include <vector>

// Ctrl+O open, Ctrl+S save, Ctrl+Shift+S save as, Ctrl+P print, Ctrl+E CSV export, Ctrl+Z
// undo, Ctrl+Y and Ctrl+Shift+Z redo,
// Ctrl+Plus / Ctrl+Minus zoom (also on the keypad, and Ctrl+= for a plus without Shift),
// F1 tips, Ctrl+Q quit. Each sends the command of its menu item or button.
std::vector<wxAcceleratorEntry> MainFrameShortcuts();

// What the About box shows: name, version, a one-line description, the licence and the
// folder of the settings file.
wxAboutDialogInfo ProgramAboutInfo();
