#pragma once
// A bitmap button that also shows a text label, centred and resting on its bottom edge. The
// label is drawn into each state's image, so the native button shows it in every state.

#include <wx/bmpbuttn.h>

class wxArdoButton : public wxBitmapButton {
public:
    wxArdoButton() = default;
    wxArdoButton(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxString& label,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                 long style = wxBORDER_NONE, const wxValidator& validator = wxDefaultValidator,
                 const wxString& name = "button");

    bool SetBackgroundColour(const wxColour& colour) override;

    // The state images; each gets the label drawn on it.
    void SetNormalImage(const wxBitmap& bmp);
    void SetHoverImage(const wxBitmap& bmp);
    void SetSelectedImage(const wxBitmap& bmp);
    void SetDisabledImage(const wxBitmap& bmp);

    void SetButtonLabel(const wxString& label);
    const wxString& GetButtonLabel() const { return m_label; }

    // The image of a state as drawn (with its label); for tests and for the disabled look.
    enum State { Normal, Hover, Selected, Disabled, StateCount };
    const wxBitmap& GetDrawnImage(State state) const { return m_drawn[state]; }

private:
    wxBitmap Compose(const wxBitmap& image) const;
    void Redraw();

    wxString m_label;
    wxBitmap m_images[StateCount];
    wxBitmap m_drawn[StateCount];

    wxDECLARE_DYNAMIC_CLASS(wxArdoButton);
};
