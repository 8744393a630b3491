#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/debug.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string g_configDir;

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    ADD_FAILURE() << "wx assertion at " << file << ":" << line << " in " << func << ": " << cond
                  << " " << msg;
}
} // namespace

void PrepareUiTestEnvironment() {
    char pattern[] = "/tmp/pulvane-ui-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (!dir) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    g_configDir = std::string(dir) + "/config";
    std::string home = std::string(dir) + "/home";
    ::mkdir(g_configDir.c_str(), 0700);
    ::mkdir(home.c_str(), 0700);
    ::setenv("XDG_CONFIG_HOME", g_configDir.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
    // No tips dialog at start unless a test asks for it.
    WriteTestSettings({"1", "98", "0", "0", "0", "0", "0"});
    wxSetAssertHandler(FailOnAssert);
}

std::string TestSettingsPath() { return g_configDir + "/ktxv48.ini"; }

void WriteTestSettings(const std::vector<std::string>& lines) {
    std::ofstream out(TestSettingsPath(), std::ios::trunc);
    for (const auto& line : lines)
        out << line << "\n";
}

LogCatcher::LogCatcher() { previous = wxLog::SetActiveTarget(this); }
LogCatcher::~LogCatcher() { wxLog::SetActiveTarget(previous); }

void LogCatcher::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) {
    if (level <= wxLOG_Error)
        errors.push_back(msg);
}
