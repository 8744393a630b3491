// The headless tests run as the command-line tool does, with the toolkit's console
// application set up. A toolkit assertion fails the test in which it fires: on Windows it
// would otherwise open a message box and wait for a click that never comes.
#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/init.h>
#include <wx/string.h>

#include <cstdio>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer toolkit(argc, argv);
    if (!toolkit.IsOk()) {
        std::fprintf(stderr, "the toolkit could not be set up\n");
        return 1;
    }
    wxSetAssertHandler([](const wxString& file, int line, const wxString& function,
                          const wxString& condition, const wxString& message) {
        ADD_FAILURE_AT(file.utf8_str().data(), line)
            << "toolkit assertion \"" << condition.utf8_str().data() << "\" in "
            << function.utf8_str().data() << ": " << message.utf8_str().data();
    });
    return RUN_ALL_TESTS();
}
