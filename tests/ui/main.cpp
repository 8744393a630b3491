// Runs the window tests inside a wxApp so that windows, timers and dialogs work as in the
// program. The settings file goes to a private folder.
#include "frame/MainFrame.h"
#include "i18n/Language.h"
#include "ui/UiTestSupport.h"

#include <VirtualLogger.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
class TestApp : public wxApp {
public:
    bool OnInit() override {
        SetUpTranslations();
        // Live runs keep time with the virtual logger, whose clock the tests move.
        MainFrame::LiveClockSource() = [] { return vlog::NowMs(); };
        return true;
    }
    int OnRun() override {
        int code = RUN_ALL_TESTS();
        return code;
    }
};
} // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    // The program's own texts, whatever language the machine speaks; tests of the
    // catalogues choose theirs.
    ::setenv("LANG", "C", 1);
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        ::unsetenv(name);
    PrepareUiTestEnvironment();
    return wxEntry(argc, argv);
}
