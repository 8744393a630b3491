/*
 * Asks for a curve's pen width in a modal dialog and hands it back through a reference.
 * ChooseWidth keeps the dialog on the stack, waits in ShowModal and reads the choice while the
 * dialog still exists, so any ending other than Ok leaves the caller's width untouched.
 */
#include "graph/PenDialog.h"
#include "i18n/Translate.h"

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>

PenDialog::PenDialog(wxWindow* parent, int width)
    : wxDialog(parent, wxID_ANY, _("Styl Cáry grafu"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog") {
    wxArrayString entries;
    // Entries start at width 1, so an index is the width less one: width 3 selects index 2, and
    // GetWidth turns that back into 3.
    for (int w = 1; w <= 7; ++w)
        entries.Add(wxString::Format(_("Šírka Cáry %d"), w));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_choice = new wxChoice(this, 0, wxDefaultPosition, wxSize(150, 50), entries, 0,
                            wxDefaultValidator, "choice");
    // A width outside 1..7 leaves the choice without a selection.
    m_choice->SetSelection(width >= 1 && width <= 7 ? width - 1 : wxNOT_FOUND);
    sizer->Add(m_choice, 0, wxALL, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxButton(this, ID_OK, _("Ok"), wxDefaultPosition, wxSize(60, 30)), 1, wxALL, 10);
    row->Add(new wxButton(this, ID_CLOSE, _("&Zavrít"), wxDefaultPosition, wxSize(60, 30)), 1,
             wxRIGHT | wxTOP, 10);
    sizer->Add(row, 0, wxEXPAND);
    SetSizerAndFit(sizer);
    SetEscapeId(ID_CLOSE); // Escape closes it as the Close button does
    Bind(wxEVT_BUTTON, &PenDialog::OnButton, this, ID_OK);
    Bind(wxEVT_BUTTON, &PenDialog::OnButton, this, ID_CLOSE);
}

int PenDialog::GetWidth() const {
    return m_choice->GetSelection() + 1;
}

// The button's id becomes the result of ShowModal, which ChooseWidth compares with ID_OK.
void PenDialog::OnButton(wxCommandEvent& event) {
    EndModal(event.GetId());
}

bool ChooseWidth(wxWindow* parent, int& width) {
    PenDialog dialog(parent, width);
    if (dialog.ShowModal() != PenDialog::ID_OK)
        return false;
    width = dialog.GetWidth();
    return true;
}
