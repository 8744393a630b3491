/*
 * Gives window tests a private home and settings file, makes toolkit assertions and logged errors
 * visible to a test, and supplies decoded recordings and a Czech locale. PrepareUiTestEnvironment
 * has to run first, because the settings helpers build their path from the folder it stores.
 * LogCatcher and CzechWindow change process-wide state for as long as they live.
 */
#include "ui/UiTestSupport.h"

#include "TestFiles.h"
#include "VirtualLogger.h"
#include "i18n/Language.h"
#include "recordings/Download.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/splash.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string g_configDir;

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    // ADD_FAILURE is non-fatal: the test is marked failed and runs on, with no assertion dialog to
    // block it.
    ADD_FAILURE() << "wx assertion at " << file << ":" << line << " in " << func << ": " << cond
                  << " " << msg;
}
} // namespace

void CloseSplashScreens() {
    // A window's first paint shows its splash only afterwards, from the event loop: the loop
    // turns first, so that a splash on its way is there to close.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 20; ++i) {
            wxTheApp->ProcessIdle();
            wxYield();
        }
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* splash = dynamic_cast<wxSplashScreen*>(w))
                splash->Destroy();
    }
    // Destroy() on a top-level window only queues it; idle processing deletes it, so these turns
    // come before the repaint.
    for (int i = 0; i < 20; ++i) {
        wxTheApp->ProcessIdle();
        wxYield();
    }
    // What lay under a splash is painted again now, not at the toolkit's next frame.
    for (wxWindow* w : wxTopLevelWindows) {
        w->Refresh();
        w->Update();
    }
}

void PrepareUiTestEnvironment() {
    const std::string dir = MakeTempDir("pulvane-ui");
    if (dir.empty()) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    g_configDir = dir + "/config";
    std::string home = dir + "/home";
    ::mkdir(g_configDir.c_str(), 0700);
    ::mkdir(home.c_str(), 0700);
    ::setenv("XDG_CONFIG_HOME", g_configDir.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
    // The data folder (live journals) too.
    ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    // No tips dialog at start unless a test asks for it.
    WriteTestSettings({"1", "98", "0", "0", "0", "0", "0"});
    wxSetAssertHandler(FailOnAssert);
}

std::string TestSettingsPath() { return g_configDir + "/ktxv48.ini"; }

// Replaces the whole file, one setting per line. The folder must exist, since ofstream creates no
// folders.
void WriteTestSettings(const std::vector<std::string>& lines) {
    std::ofstream out(TestSettingsPath(), std::ios::trunc);
    for (const auto& line : lines)
        out << line << "\n";
}

Workspace ScenarioRecordings(int32_t flowUnit) {
    const std::vector<uint8_t> image = vlog::DefaultScenarioImage();
    const uint8_t* memory = image.data();
    // The header gives the table's place and the table gives the samples' range, hence two
    // planning steps. The pointers reach into image, which must outlive the decoding.
    DownloadPlan plan = PlanTableRead(memory, vlog::kLongHeader);
    PlanSampleRead(plan, memory + plan.table.address, plan.table.length);
    DownloadResult download =
        DecodeDownload(memory, vlog::kLongHeader, memory + plan.table.address, plan.table.length,
                       memory + plan.samples.address, plan.samples.length, flowUnit);
    EXPECT_EQ(download.status, DownloadStatus::Ok) << download.description;
    EXPECT_FALSE(download.recordings.empty());
    return download.recordings;
}

LogCatcher::LogCatcher() { previous = wxLog::SetActiveTarget(this); }
LogCatcher::~LogCatcher() { wxLog::SetActiveTarget(previous); }

void LogCatcher::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) {
    // Lower wx levels are more severe, so this keeps errors and fatal errors; warnings are
    // dropped, not passed to the previous target.
    if (level <= wxLOG_Error)
        errors.push_back(msg);
}

// LANGUAGE outranks LANG in gettext lookups, so it is cleared before the translations load.
CzechWindow::CzechWindow() {
    ::setenv("LANG", "cs_CZ.UTF-8", 1);
    ::unsetenv("LANGUAGE");
    SetUpWindowTranslations();
}

// Sets LANG to C whatever it was before; LANGUAGE stays unset.
CzechWindow::~CzechWindow() {
    ::setenv("LANG", "C", 1);
    SetUpTranslations();
}
