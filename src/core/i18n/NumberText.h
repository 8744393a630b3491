#pragma once
// Numbers as the window shows them: with the decimal separator of the program's language, as
// its catalogue gives it ("1,5" in Czech, "1.5" in English). Files keep their own format and
// never use this.

#include <wx/string.h>

// The separator of the language UseLanguage installed.
wxChar ShownDecimalSeparator();
// `value` with `decimals` digits after the separator ("%.*f" with the shown separator).
wxString ShownNumber(double value, int decimals);
// A text made with '.' as its separator (e.g. a printf format's output) shown with the
// language's separator: "1.5 s" -> "1,5 s". For texts of numbers only (a date "6.6.2024"
// would change too).
wxString ShownDecimals(const wxString& text);
