#include "i18n/Language.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

#ifndef PULVANE_BUILD_DIR
#define PULVANE_BUILD_DIR ""
#endif
#ifndef PULVANE_INSTALL_PREFIX
#define PULVANE_INSTALL_PREFIX "/usr/local"
#endif
// The codes of po/LINGUAS as string literals, from the build.
#ifndef PULVANE_LANGUAGES
#error "PULVANE_LANGUAGES names the languages of po/LINGUAS"
#endif

namespace {
const char* kDomain = "pulvane";

std::string g_language;
wxChar g_decimalSeparator = '.';

// "cs_CZ.UTF-8@euro" -> "cs"; "C.UTF-8" -> "c".
std::string LanguagePart(const std::string& locale) {
    // With none of the three characters present, find_first_of gives npos and substr keeps the
    // whole name, so a bare "cs" passes through.
    std::string code = locale.substr(0, locale.find_first_of("_.@"));
    for (char& ch : code)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return code;
}

// An unset variable becomes an empty string, since std::string must not be built from null;
// callers then treat unset and empty alike.
std::string Value(const std::function<const char*(const char*)>& getenv, const char* name) {
    const char* value = getenv(name);
    return value ? std::string(value) : std::string();
}

bool Exists(const std::string& folder) {
    return !folder.empty() && wxFileName::DirExists(wxString::FromUTF8(folder));
}
} // namespace

const std::vector<std::string>& CatalogueLanguages() {
    static const std::vector<std::string> languages = {PULVANE_LANGUAGES};
    return languages;
}

std::string LanguageFromEnvironment(const std::function<const char*(const char*)>& getenv,
                                    const std::vector<std::string>& available) {
    // The locale of messages, as setlocale(LC_MESSAGES, "") would take it.
    std::string locale;
    // The first variable with text wins: an empty LC_ALL and LC_MESSAGES with LANG=cs_CZ.UTF-8
    // give "cs".
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = Value(getenv, name);
        if (!locale.empty())
            break;
    }
    const std::string language = LanguagePart(locale);
    if (language.empty() || language == "c" || language == "posix")
        return std::string();

    // LANGUAGE, when set, is the list of languages to try instead of the locale's own.
    std::vector<std::string> wanted;
    const std::string list = Value(getenv, "LANGUAGE");
    // Empty entries are skipped: "de::cs" pushes "de" (0 to 2), finds nothing between the colons
    // at 3, pushes "cs" (4 to 6) and ends with start at 7.
    for (size_t start = 0; start < list.size();) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            wanted.push_back(LanguagePart(list.substr(start, end - start)));
        start = end + 1;
    }
    if (wanted.empty())
        wanted.push_back(language);
    // The user's order decides, not that of `available`. A LANGUAGE list without a match gives ""
    // even if the locale's own language has a catalogue.
    for (const std::string& code : wanted)
        if (std::find(available.begin(), available.end(), code) != available.end())
            return code;
    return std::string();
}

std::vector<std::string> CatalogueFolders() {
    std::vector<std::string> folders;
    const wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
#ifdef _WIN32
    // Installed on Windows: <folder>\pulvane.exe beside <folder>\locale.
    wxFileName beside(exe.GetPath(), "");
    beside.AppendDir("locale");
    folders.push_back(beside.GetPath().ToStdString(wxConvUTF8));
#endif
    // <prefix>/bin/pulvane -> <prefix>/share/locale
    wxFileName installed(exe.GetPath(), "");
    // The two-argument wxFileName holds a folder with no file name, so this drops "bin" itself.
    installed.RemoveLastDir();
    installed.AppendDir("share");
    installed.AppendDir("locale");
    folders.push_back(installed.GetPath().ToStdString(wxConvUTF8));

    const std::string build = PULVANE_BUILD_DIR;
    if (!build.empty()) {
        const std::string exePath = exe.GetFullPath().ToStdString(wxConvUTF8);
        // The slash is part of the comparison, so a build folder "/src/build" does not match a
        // program in "/src/build2".
        if (exePath.compare(0, build.size() + 1, build + "/") == 0)
            folders.push_back(build + "/locale");
    }
    folders.push_back(std::string(PULVANE_INSTALL_PREFIX) + "/share/locale");
    return folders;
}

bool UseLanguage(const std::string& language, bool toolkit) {
    static std::set<std::string> added;
    std::vector<std::string> folders = CatalogueFolders();
#ifndef _WIN32
    // wxWidgets' own catalogue (the stock buttons, the file dialogs) is the system's:
    // wxstd-3.2.mo under /usr/share/locale (Debian's wx3.2-i18n), whatever prefix we have.
    folders.push_back("/usr/share/locale");
#endif
    for (const std::string& folder : folders) {
        if (Exists(folder) && added.insert(folder).second)
            wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxString::FromUTF8(folder));
    }

    auto* translations = new wxTranslations;
    wxTranslations::Set(translations); // deletes the previous one
    g_language = language;
    g_decimalSeparator = '.';
    if (language.empty())
        return true;
    translations->SetLanguage(wxString::FromUTF8(language));
    // The message ids are neither Czech nor English as written, so no language is taken for
    // theirs: both catalogues are loaded.
    const bool found = translations->AddCatalog(kDomain, wxLANGUAGE_UNKNOWN);
    if (toolkit)
        translations->AddStdCatalog();
    // TRANSLATORS: the decimal separator of the numbers the window shows in this language:
    // a single character ("," in Czech).
    const wxString separator = wxGETTEXT_IN_CONTEXT("decimal separator", ".");
    if (separator.length() == 1)
        g_decimalSeparator = separator[0];
    return found;
}

std::string CurrentLanguage() {
    return g_language;
}

wxChar LanguageDecimalSeparator() {
    return g_decimalSeparator;
}

namespace {
// The language the user asked for, empty for the program's own texts.
std::string UserLanguage() {
#ifdef _WIN32
    // Windows users choose their language in Windows, not in the environment: its display
    // language decides unless LANG or LC_ALL says otherwise (as the tests do).
    if (std::getenv("LC_ALL") || std::getenv("LC_MESSAGES") || std::getenv("LANG"))
        return LanguageFromEnvironment(std::getenv);
    const wxString name = wxLocale::GetLanguageCanonicalName(wxLocale::GetSystemLanguage());
    // A name such as "cs_CZ" is cut to "cs", the form CatalogueLanguages uses.
    const std::string code = LanguagePart(name.ToStdString(wxConvUTF8));
    const auto& available = CatalogueLanguages();
    return std::find(available.begin(), available.end(), code) != available.end() ? code
                                                                                   : std::string();
#else
    return LanguageFromEnvironment(std::getenv);
#endif
}
} // namespace

std::string SetUpTranslations() {
    const std::string language = UserLanguage();
    UseLanguage(language);
    return language;
}

std::string WindowLanguage(const std::string& fromEnvironment) {
    if (!fromEnvironment.empty())
        return fromEnvironment;
    const std::vector<std::string>& available = CatalogueLanguages();
    return std::find(available.begin(), available.end(), "en") != available.end() ? "en" : "";
}

std::string SetUpWindowTranslations() {
    // With LANG=C, UserLanguage gives "" and the window gets "en", where SetUpTranslations would
    // keep "".
    const std::string language = WindowLanguage(UserLanguage());
    UseLanguage(language);
    return language;
}

std::string SetUpCommandLineTranslations() {
    const std::string language = WindowLanguage(UserLanguage());
    UseLanguage(language, false);
    return language;
}
