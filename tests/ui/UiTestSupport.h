#pragma once
// Helpers shared by the window tests.

#include "recordings/Storage.h"

#include <wx/log.h>
#include <wx/string.h>

#include <string>
#include <vector>

// Private XDG_CONFIG_HOME and HOME, an assert handler that fails the test instead of
// blocking on a dialog.
void PrepareUiTestEnvironment();

// Closes the splash windows and lets the windows under them paint again. A grab of a window's
// pixels off the screen would otherwise show the splash, which a new main window puts in front
// of itself for its first seconds.
void CloseSplashScreens();

// Path of the settings file the program uses in the tests.
std::string TestSettingsPath();
// Writes the settings file with the given lines (e.g. {"1","98","0","0","0","0","0"}).
void WriteTestSettings(const std::vector<std::string>& lines);

// The recordings a download makes of the virtual logger's default scenario (three hydrant
// tests, newest first), decoded in the given flow unit.
Workspace ScenarioRecordings(int32_t flowUnit = 0);

// The window in Czech while it is alive (the catalogue and the numbers' decimal comma), in the
// tests' usual English after.
struct CzechWindow {
    CzechWindow();
    ~CzechWindow();
};

// Collects what wxLogError reports while it is alive.
class LogCatcher : public wxLog {
public:
    LogCatcher();
    ~LogCatcher() override;
    std::vector<wxString> errors;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    wxLog* previous;
};
