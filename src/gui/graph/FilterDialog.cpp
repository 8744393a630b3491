/*
 * Lets the user pick the half width of the moving-average filter with a slider, while a text above
 * it shows the number of points this makes. Each kind of slider movement runs OnSlider, which
 * stores the value and rewrites the text. Either button ends the modal loop with its own id. The
 * caller reads the result with GetHalfWidth after ShowModal returns.
 */
#include "graph/FilterDialog.h"
#include "i18n/Translate.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

FilterDialog::FilterDialog(wxWindow* parent, int halfWidth)
    : wxDialog(parent, wxID_ANY, _("Nastavení filtru"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog"),
      m_halfWidth(halfWidth) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_label = new wxStaticText(this, 0, "Ardo", wxDefaultPosition, wxDefaultSize, 0, "staticText");
    // Sets the real text before the sizer measures the label. It needs m_label and m_halfWidth but
    // not the slider, which does not exist yet.
    Relabel();
    sizer->Add(m_label, 0, wxALL, 20);
    // The slider runs from 1 to 10. m_halfWidth keeps the value passed in until the slider is
    // first moved.
    m_slider = new wxSlider(this, 0, halfWidth, 1, 10, wxDefaultPosition, wxSize(180, -1),
                            wxSL_HORIZONTAL, wxDefaultValidator, "slider");
    m_slider->SetTickFreq(1);
    sizer->Add(m_slider, 0);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxButton(this, ID_OK, _("Ok"), wxDefaultPosition, wxSize(60, 30)), 1, wxALL, 10);
    row->Add(new wxButton(this, ID_CLOSE, _("&Zavrít"), wxDefaultPosition, wxSize(60, 30)), 1,
             wxRIGHT | wxTOP, 10);
    sizer->Add(row, 0, wxEXPAND);
    SetSizerAndFit(sizer);
    SetEscapeId(ID_CLOSE); // Escape closes it as the Close button does
    // wxWidgets sends a separate event for each kind of movement: ends, single steps, pages,
    // dragging and release. Binding the thumb track event makes the text follow while the slider
    // is still being dragged.
    m_slider->Bind(wxEVT_SCROLL_TOP, &FilterDialog::OnSlider, this);
    m_slider->Bind(wxEVT_SCROLL_BOTTOM, &FilterDialog::OnSlider, this);
    m_slider->Bind(wxEVT_SCROLL_LINEUP, &FilterDialog::OnSlider, this);
    m_slider->Bind(wxEVT_SCROLL_LINEDOWN, &FilterDialog::OnSlider, this);
    m_slider->Bind(wxEVT_SCROLL_PAGEUP, &FilterDialog::OnSlider, this);
    m_slider->Bind(wxEVT_SCROLL_PAGEDOWN, &FilterDialog::OnSlider, this);
    m_slider->Bind(wxEVT_SCROLL_THUMBTRACK, &FilterDialog::OnSlider, this);
    m_slider->Bind(wxEVT_SCROLL_THUMBRELEASE, &FilterDialog::OnSlider, this);
    m_slider->Bind(wxEVT_SCROLL_CHANGED, &FilterDialog::OnSlider, this);
    Bind(wxEVT_BUTTON, &FilterDialog::OnButton, this, ID_OK);
    Bind(wxEVT_BUTTON, &FilterDialog::OnButton, this, ID_CLOSE);
}

void FilterDialog::OnSlider(wxScrollEvent&) {
    m_halfWidth = m_slider->GetValue();
    Relabel();
}

void FilterDialog::Relabel() {
    // A half width of 1 gives 3 points and 10 gives 21: the sample itself and h neighbours on
    // either side.
    m_label->SetLabel(wxString::Format(_("%d bod pohyblivý prumer filtru"), 2 * m_halfWidth + 1));
}

// The id becomes the return value of ShowModal. The Close button does not put m_halfWidth back, so
// a caller must check for ID_OK before using it.
void FilterDialog::OnButton(wxCommandEvent& event) {
    EndModal(event.GetId());
}
