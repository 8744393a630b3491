#pragma once
// The Hydrants window's questions before a correction or a deletion in the register: the
// fields to correct with the reason for the change, and for a deletion the reason and then a
// question whose default answer is No.

#include <wx/dialog.h>

#include <optional>
#include <vector>

class wxTextCtrl;

// A text field of the correction: its label, its value now, and whether it takes lines.
struct EditField {
    wxString label;
    wxString value;
    bool multiline = false;
};

class RegisterEditDialog : public wxDialog {
public:
    RegisterEditDialog(wxWindow* parent, const wxString& caption, const wxString& what,
                       const std::vector<EditField>& fields);
    // The fields in the order given, then the reason.
    std::vector<wxTextCtrl*> m_fields;
    wxTextCtrl* m_reason = nullptr;
};

// Asks for the reason of a deletion (nothing when cancelled) and then whether to delete, No
// being the default; nothing unless the answer is Yes.
std::optional<wxString> AskDeletion(wxWindow* parent, const wxString& caption,
                                    const wxString& question);

// A decimal number with either separator, or nothing for an empty field; false when the text
// is no number.
bool ReadOptionalNumber(const wxString& text, std::optional<double>& value);
