#pragma once
// A bitmap button that also shows a text label, centred and resting on its bottom edge. The
// label is drawn into each state's image, so the native button shows it in every state.

#include <wx/bmpbuttn.h>

#include <functional>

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
    // The same, made only when first needed: the hover and pressed looks when the pointer
    // first comes over the button, the disabled look when it is first disabled. A window of
    // many buttons then draws at start only the looks it shows.
    using ImageMaker = std::function<wxBitmap()>;
    void SetHoverImage(ImageMaker make);
    void SetSelectedImage(ImageMaker make);
    void SetDisabledImage(ImageMaker make);

    void SetButtonLabel(const wxString& label);
    const wxString& GetButtonLabel() const { return m_label; }

    // The image of a state as drawn (with its label), made now if it was not yet; for tests
    // and for the disabled look.
    enum State { Normal, Hover, Selected, Disabled, StateCount };
    const wxBitmap& GetDrawnImage(State state) const;
    // Whether a state's look is still waiting to be made.
    bool IsDeferred(State state) const { return static_cast<bool>(m_deferred[state]); }

protected:
    void DoEnable(bool enable) override;

private:
    wxBitmap Compose(const wxBitmap& image) const;
    void Redraw();
    void Defer(State state, ImageMaker make);
    // Makes the state's look if it waits, and gives it to the native button.
    void MakeLook(State state);
    void ShowLook(State state);
    void OnPointerComes(wxMouseEvent& event);

    wxString m_label;
    wxBitmap m_images[StateCount];
    wxBitmap m_drawn[StateCount];
    ImageMaker m_deferred[StateCount];
    int m_normalScale = 0; // FromDIP(1000) when the resting look was drawn
    bool m_watchingPointer = false;

    wxDECLARE_DYNAMIC_CLASS(wxArdoButton);
};
