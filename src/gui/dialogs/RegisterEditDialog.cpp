/*
 * Collects what the user types before a register entry is corrected or deleted, and turns typed
 * numbers into values. The correction dialog only gathers text: it checks nothing and stores
 * nothing, and its controls are public so that the caller can read them once ShowModal has
 * returned. AskDeletion runs its two questions itself and returns just the reason.
 */
#include "dialogs/RegisterEditDialog.h"

#include "app/Question.h"
#include "i18n/Translate.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

RegisterEditDialog::RegisterEditDialog(wxWindow* parent, const wxString& caption,
                                       const wxString& what, const std::vector<EditField>& fields)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "register edit") {
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    auto row = [&](const wxString& label, bool multiline, const wxString& value) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0,
                  multiline ? wxALIGN_TOP : wxALIGN_CENTER_VERTICAL);
        auto* text = new wxTextCtrl(this, wxID_ANY, value, wxDefaultPosition,
                                    multiline ? wxSize(360, 60) : wxSize(360, -1),
                                    multiline ? wxTE_MULTILINE : 0);
        grid->Add(text, 1, wxEXPAND);
        return text;
    };
    // m_fields[i] belongs to fields[i]. The controls are children of the dialog, so these pointers
    // are valid only while it exists.
    for (const EditField& f : fields)
        m_fields.push_back(row(f.label, f.multiline, f.value));
    m_reason = row(_("Reason for the change:"), false, wxEmptyString);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, what), 0, wxALL, 10);
    top->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(new wxStaticText(this, wxID_ANY,
                              _("The values before, your user name and the reason are kept in "
                                "the register's history.")),
             0, wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM,
             10);
    SetSizerAndFit(top);
}

std::optional<wxString> AskDeletion(wxWindow* parent, const wxString& caption,
                                    const wxString& question) {
    wxTextEntryDialog reason(parent, question + "\n\n" + _("Reason for the deletion:"), caption);
    if (reason.ShowModal() != wxID_OK)
        return std::nullopt;
    wxMessageDialog ask(parent,
                        question + "\n\n" +
                            _("It cannot be undone; the history keeps "
                              "its values."),
                        caption, wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    LabelButtonsInProgramLanguage(ask);
    if (ask.ShowModal() != wxID_YES)
        return std::nullopt;
    // The reason may be an empty string, which still means Yes; only an optional without a value
    // means the deletion was called off.
    return reason.GetValue();
}

bool ReadOptionalNumber(const wxString& text, std::optional<double>& value) {
    wxString t = text;
    t.Trim(true).Trim(false);
    // Cleared first, so that neither an empty field nor a bad number leaves the caller's old value
    // behind.
    value.reset();
    if (t.empty())
        return true;
    // ToCDouble accepts only the point, whatever the locale: "3,5" becomes "3.5" and gives 3.5.
    // Thousands separators are not understood: "1,234.5" turns into "1.234.5" and is refused,
    // while "1,234" is read as 1.234.
    t.Replace(",", ".");
    double v = 0;
    if (!t.ToCDouble(&v))
        return false;
    value = v;
    return true;
}
