#pragma once
// The error log's message boxes titled like the program's other windows ("Error", "Warning",
// "Information" in the user's language) instead of the toolkit's "<program> Error".

#include "i18n/Translate.h"

#include <wx/generic/logg.h>
#include <wx/icon.h>
#include <wx/msgdlg.h>

class TitledLogGui : public wxLogGui {
public:
    // The title a log box of this icon style gets.
    static wxString TitleFor(int style) {
        if (style & wxICON_ERROR)
            return _("Error");
        if (style & wxICON_WARNING)
            return _("Warning");
        return _("Information");
    }

private:
    void DoShowSingleLogMessage(const wxString& message, const wxString&, int style) override {
        wxMessageBox(message, TitleFor(style), wxOK | style);
    }
    // Several messages of one command go into one box, newest last.
    void DoShowMultipleLogMessages(const wxArrayString& messages, const wxArrayInt&,
                                   const wxArrayLong&, const wxString&, int style) override {
        wxString text;
        for (const wxString& m : messages)
            text += (text.empty() ? wxString() : wxString("\n\n")) + m;
        wxMessageBox(text, TitleFor(style), wxOK | style);
    }
};
