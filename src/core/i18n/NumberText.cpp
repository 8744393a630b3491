#include "i18n/NumberText.h"

#include "i18n/Language.h"


namespace {
bool IsDigit(wxUniChar c) {
    return c >= '0' && c <= '9';
}
} // namespace

wxChar ShownDecimalSeparator() {
    return LanguageDecimalSeparator();
}

wxString ShownNumber(double value, int decimals) {
    return ShownDecimals(wxString::Format("%.*f", decimals, value));
}

wxString ShownDecimals(const wxString& text) {
    const wxChar separator = ShownDecimalSeparator();
    if (separator == '.')
        return text;
    wxString out = text;
    // A point between two digits is a decimal point; a full stop after a word stays.
    for (size_t i = 1; i + 1 < out.size(); ++i) {
        if (out[i] == '.' && IsDigit(out[i - 1]) && IsDigit(out[i + 1]))
            out[i] = separator;
    }
    return out;
}
