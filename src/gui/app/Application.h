#pragma once
#include "settings/CommandLine.h"

#include <wx/app.h>

class MainFrame;

// The main window as the program opens it: title "Bez názvu", 440 x 440.
MainFrame* CreateMainWindow();

// The main window as the command line asks for it: the workspace file opened (a file that
// cannot be read is reported and leaves the window empty), and the virtual logger named on
// the status bar when the program talks to it.
MainFrame* StartMainWindow(const ProgramStart& start);

class Application : public wxApp {
public:
    // What the command line asked for; main() sets it before the toolkit creates the
    // application object.
    static void SetStart(const ProgramStart& start);
    bool OnInit() override;
};
