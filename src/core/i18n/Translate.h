#pragma once
// The program's translation lookup. Message ids are the program's own texts, written in UTF-8
// in the sources; `_()` converts them from UTF-8 whatever the C library's locale is, and looks
// them up in the catalogue chosen at start (Language.h). Without a catalogue the text is
// returned as it is.
//
// wxWidgets' own `_()` is switched off for the whole program (WXINTL_NO_GETTEXT_MACRO): it
// converts narrow strings with the C library's locale, which loses every accented letter when
// that locale is "C".

#include <wx/string.h>
#include <wx/translation.h>

inline wxString PulvaneTranslate(const char* utf8) {
    return wxGetTranslation(wxString::FromUTF8(utf8));
}
inline wxString PulvaneTranslate(const wxString& text) {
    return wxGetTranslation(text);
}

// A text with a singular and a plural, chosen for `n` by the catalogue's plural rule.
inline wxString PulvaneTranslatePlural(const char* one, const char* many, unsigned long n) {
    return wxGetTranslation(wxString::FromUTF8(one), wxString::FromUTF8(many),
                            static_cast<unsigned>(n));
}

#ifdef _
#undef _
#endif
#define _(s) PulvaneTranslate(s)
#ifndef wxPLURAL
#define wxPLURAL(one, many, n) PulvaneTranslatePlural(one, many, n)
#endif

// Marks a text for the catalogues without translating it here (tables of texts that are
// translated where they are shown).
#ifndef wxTRANSLATE
#define wxTRANSLATE(s) s
#endif
