// Which catalogue the environment asks for.
#include "i18n/Language.h"
#include "i18n/Translate.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/translation.h>

#include <map>
#include <string>

namespace {

TEST(Language, ComesFromTheLocaleVariablesAsTheCLibraryReadsThem) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string language;
    } cases[] = {
        {{}, ""},
        {{{"LANG", "C"}}, ""},
        {{{"LANG", "POSIX"}}, ""},
        {{{"LANG", "C.UTF-8"}}, ""},
        {{{"LANG", "cs_CZ.UTF-8"}}, "cs"},
        {{{"LANG", "cs_CZ"}}, "cs"},
        {{{"LANG", "cs"}}, "cs"},
        {{{"LANG", "en_US.UTF-8"}}, "en"},
        {{{"LANG", "en_GB@euro"}}, "en"},
        {{{"LANG", "de_DE.UTF-8"}}, ""}, // no German catalogue: the program's own texts
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "cs_CZ.UTF-8"}}, "cs"},
        {{{"LANG", "cs_CZ.UTF-8"}, {"LC_MESSAGES", "C"}}, ""},
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}, {"LC_ALL", "cs_CZ.UTF-8"}},
         "cs"},
        {{{"LANG", "cs_CZ.UTF-8"}, {"LC_ALL", ""}}, "cs"}, // empty means unset
        // LANGUAGE is a list tried in order, in place of the locale's own language...
        {{{"LANG", "cs_CZ.UTF-8"}, {"LANGUAGE", "en_GB:cs"}}, "en"},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "de:sk::cs"}}, "cs"},
        {{{"LANG", "cs_CZ.UTF-8"}, {"LANGUAGE", "de"}}, ""},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", ""}}, ""},
        // ...but not when the locale is C: there the program's own texts show.
        {{{"LANG", "C"}, {"LANGUAGE", "cs"}}, ""},
        {{{"LANGUAGE", "cs"}}, ""},
    };
    for (const Case& c : cases) {
        auto getenv = [&](const char* name) -> const char* {
            auto found = c.env.find(name);
            return found == c.env.end() ? nullptr : found->second.c_str();
        };
        std::string described;
        for (const auto& [name, value] : c.env)
            described += name + "=" + value + " ";
        EXPECT_EQ(LanguageFromEnvironment(getenv), c.language) << described;
    }
}

TEST(Language, OnlyLanguagesWithACatalogueAreChosen) {
    auto getenv = [](const char* name) -> const char* {
        return std::string(name) == "LANG" ? "cs_CZ.UTF-8" : nullptr;
    };
    EXPECT_EQ(LanguageFromEnvironment(getenv, {"en"}), "");
    EXPECT_EQ(LanguageFromEnvironment(getenv, {"en", "cs"}), "cs");
}

} // namespace

namespace {

// The installed program finds its catalogues beside it (<prefix>/bin -> <prefix>/share/locale),
// and a program run from the build tree finds the ones the build compiled.
TEST(Language, CataloguesAreLookedForBesideTheProgramAndInTheBuildTree) {
    const std::vector<std::string> folders = CatalogueFolders();
    ASSERT_GE(folders.size(), 2u);
#ifdef _WIN32
    // Installed on Windows, the catalogues are in a folder beside the program; the cross-built
    // tests run from a Windows path, which is never the build tree's.
    EXPECT_EQ(folders.front().substr(folders.front().size() - 6), "locale") << folders.front();
    return;
#endif
    EXPECT_NE(folders.front().find("/share/locale"), std::string::npos) << folders.front();
    bool buildTree = false;
    for (const std::string& folder : folders)
        buildTree = buildTree || folder == std::string(PULVANE_TEST_BUILD_DIR) + "/locale";
    EXPECT_TRUE(buildTree);
}

// The toolkit's own texts (stock buttons, file dialogs) come from wxWidgets' catalogue: found
// in the system's folder, beside the program's own.
TEST(Language, TheToolkitsCatalogueIsFound) {
    if (!wxFileName::FileExists("/usr/share/locale/cs/LC_MESSAGES/wxstd-3.2.mo"))
        GTEST_SKIP() << "no wxWidgets Czech catalogue on this machine";
    const std::string before = CurrentLanguage();
    UseLanguage("cs");
    const wxString cancel = wxGetTranslation("&Cancel");
    const wxString own = wxGetTranslation(wxString::FromUTF8("Merení prutoku"));
    UseLanguage(before);
    EXPECT_EQ(cancel, "&Storno");
    EXPECT_EQ(own, wxString::FromUTF8("Měření průtoku"));
}

// Counts take the catalogue's plural forms: Czech has three (1, 2 to 4, 5 and more), English two.
TEST(Language, CountsTakeTheCataloguesPluralForms) {
    const std::string before = CurrentLanguage();
    auto shown = [](size_t n) {
        return wxString::Format(wxPLURAL(": the %zu complete recording before it is shown",
                                         ": the %zu complete recordings before it are shown", n),
                                n);
    };
    UseLanguage("cs");
    const wxString cs1 = shown(1), cs3 = shown(3), cs5 = shown(5);
    UseLanguage("en");
    const wxString en1 = shown(1), en3 = shown(3);
    UseLanguage(before);
    EXPECT_EQ(cs1, wxString::FromUTF8(": zobrazuje se 1 úplný záznam před ním"));
    EXPECT_EQ(cs3, wxString::FromUTF8(": zobrazují se 3 úplné záznamy před ním"));
    EXPECT_EQ(cs5, wxString::FromUTF8(": zobrazuje se 5 úplných záznamů před ním"));
    EXPECT_EQ(en1, ": the 1 complete recording before it is shown");
    EXPECT_EQ(en3, ": the 3 complete recordings before it are shown");
}

} // namespace
