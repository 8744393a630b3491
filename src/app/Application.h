#pragma once
#include <wx/app.h>

class MainFrame;

// The main window as the program opens it: title "Bez názvu", 440 x 440.
MainFrame* CreateMainWindow();

class Application : public wxApp {
public:
    bool OnInit() override;
};
