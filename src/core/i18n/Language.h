#pragma once
// Which catalogue the program speaks, and installing it.
//
// The language comes from the environment as the C library reads it (LC_ALL, LC_MESSAGES,
// LANG, and LANGUAGE's list unless the locale is C or POSIX). It is chosen here, not by
// setlocale(), so that a Czech desktop whose Czech locale is not generated on the machine
// still gets the Czech texts.

#include <wx/chartype.h>

#include <functional>
#include <string>
#include <vector>

// The languages the program has catalogues for, as two-letter codes: those of po/LINGUAS.
const std::vector<std::string>& CatalogueLanguages();

// The catalogue language the environment asks for, from `available`: "cs", "en", or "" for
// the program's own texts (C or POSIX locale, nothing set, or no catalogue for the language).
std::string
LanguageFromEnvironment(const std::function<const char*(const char*)>& getenv,
                        const std::vector<std::string>& available = CatalogueLanguages());

// Installs the catalogue of `language` ("" for none) as the program's translation lookup,
// together with wxWidgets' own catalogue for its standard dialogs unless `toolkit` is false.
// Returns false when the catalogue was asked for but not found (the texts then stay as they
// are).
bool UseLanguage(const std::string& language, bool toolkit = true);

// The language UseLanguage last installed ("" for none).
std::string CurrentLanguage();
// The decimal separator of that language, as its catalogue gives it ('.' without one).
wxChar LanguageDecimalSeparator();

// UseLanguage(LanguageFromEnvironment(real environment)); returns the language chosen.
std::string SetUpTranslations();

// The folders searched for <lang>/LC_MESSAGES/pulvane.mo, in order: beside the installed
// program (<prefix>/share/locale), the build tree when the program runs from it, and the
// prefix the build was configured with.
std::vector<std::string> CatalogueFolders();

// The language the window speaks: the environment's, or English where the environment asks
// for none the program has (C locale, a language without a catalogue): the message ids are
// the developers' texts, not the users'.
std::string WindowLanguage(const std::string& fromEnvironment);
// UseLanguage(WindowLanguage(LanguageFromEnvironment(real environment))).
std::string SetUpWindowTranslations();
// The same for pulvane-cli, which shows no dialog: without wxWidgets' own catalogue, which it
// never shows and would read at every start.
std::string SetUpCommandLineTranslations();
