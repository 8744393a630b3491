#include "app/ArdoButton.h"

#include "app/Images.h"
#include "app/BufferFont.h"

#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <algorithm>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

wxIMPLEMENT_DYNAMIC_CLASS(wxArdoButton, wxBitmapButton);

namespace {
// Used both for the button and for the ground of the composed images, so the strips beside a
// picture narrower than its label blend in.
const wxColour kPanelColour(236, 233, 216);

#ifdef __WXGTK__
// GTK pads buttons; the images carry the whole look, so the button gets no padding or face.
void StripGtkPadding(GtkWidget* widget) {
    // Built on the first call and shared by the buttons after that; it is kept until the program
    // ends.
    static GtkCssProvider* provider = [] {
        GtkCssProvider* p = gtk_css_provider_new();
        gtk_css_provider_load_from_data(
            p,
            "button { padding: 0px; margin: 0px; min-height: 0px; min-width: 0px;"
            " border-width: 0px; box-shadow: none; background-image: none; }",
            -1, nullptr);
        return p;
    }();
    // Added to this widget's own style context, so buttons of other kinds keep the theme's
    // padding.
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget),
                                   GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}
#endif
} // namespace

wxArdoButton::wxArdoButton(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap,
                           const wxString& label, const wxPoint& pos, const wxSize& size,
                           long style, const wxValidator& validator, const wxString& name)
    : m_label(label) {
    m_images[Normal] = bitmap;
    Create(parent, id, bitmap, pos, size, style, validator, name);
    SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    m_drawn[Normal] = Compose(bitmap);
    m_normalScale = FromDIP(1000);
    SetBitmapLabel(m_drawn[Normal]);
#ifdef __WXGTK__
    StripGtkPadding(GetHandle());
#endif
    if (size != wxDefaultSize) {
        // A label wider than the button widens it, so it is never cut off.
        const wxSize fitted(std::max(size.x, m_drawn[Normal].IsOk() ? m_drawn[Normal].GetWidth() : 0),
                            size.y);
        SetMinSize(fitted);
        SetSize(fitted);
    }
    SetBackgroundColour(kPanelColour);
}

bool wxArdoButton::SetBackgroundColour(const wxColour& colour) {
    return wxBitmapButton::SetBackgroundColour(colour);
}

wxBitmap wxArdoButton::Compose(const wxBitmap& picture) const {
    // Pictures are drawn for 96 DPI; the screen's DPI enlarges them (and the label's font).
    const wxBitmap image = ScaledFor(this, picture);
    if (!image.IsOk() || m_label.empty())
        return image;
    wxFont font = GetFont().IsOk() ? GetFont() : *wxNORMAL_FONT;
    wxCoord tw = 0, th = 0;
    {
        wxMemoryDC measure;
        measure.SetFont(BufferFont(*this, measure, font));
        measure.GetTextExtent(m_label, &tw, &th);
    }
    // A label wider than the picture widens the drawn image, so it is never cut off; the
    // picture stays centred above it.
    const int width = std::max(image.GetWidth(), static_cast<int>(tw) + 4);
    const int height = image.GetHeight();
    wxBitmap out(width, height, 24);
    {
        wxMemoryDC dc(out);
        dc.SetBackground(wxBrush(kPanelColour));
        dc.Clear();
        dc.DrawBitmap(image, (width - image.GetWidth()) / 2, 0, true);
        dc.SetFont(BufferFont(*this, dc, font));
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
        dc.SetBackgroundMode(wxTRANSPARENT);
        dc.DrawText(m_label, (width - tw) / 2, height - th);
    }
    return out;
}

void wxArdoButton::Redraw() {
    m_normalScale = FromDIP(1000);
    for (int s = 0; s < StateCount; ++s) {
        if (!m_deferred[s])
            m_drawn[s] = Compose(m_images[s]);
        if (s != Normal)
            ShowLook(static_cast<State>(s));
    }
    SetBitmapLabel(m_drawn[Normal]);
    Refresh();
    Update();
}

// The native button's bitmap of a state: its look, or while that waits the resting look, so
// that the button follows the pointer and the presses from the start.
void wxArdoButton::ShowLook(State state) {
    const wxBitmap& look =
        m_deferred[state] && state != Disabled ? m_drawn[Normal] : m_drawn[state];
    if (!look.IsOk())
        return;
    switch (state) {
    case Hover:
        SetBitmapCurrent(look);
        break;
    case Selected:
        SetBitmapPressed(look);
        break;
    case Disabled:
        SetBitmapDisabled(look);
        break;
    default:
        break;
    }
}

void wxArdoButton::Defer(State state, ImageMaker make) {
    m_images[state] = wxBitmap();
    m_drawn[state] = wxBitmap();
    m_deferred[state] = std::move(make);
    ShowLook(state);
    if (!m_watchingPointer) {
        m_watchingPointer = true;
        Bind(wxEVT_ENTER_WINDOW, &wxArdoButton::OnPointerComes, this);
        Bind(wxEVT_LEFT_DOWN, &wxArdoButton::OnPointerComes, this);
    }
}

void wxArdoButton::MakeLook(State state) {
    if (!m_deferred[state])
        return;
    const ImageMaker make = std::move(m_deferred[state]);
    m_deferred[state] = nullptr;
    m_images[state] = make();
    m_drawn[state] = Compose(m_images[state]);
    ShowLook(state);
}

void wxArdoButton::OnPointerComes(wxMouseEvent& event) {
    event.Skip();
    MakeLook(Hover);
    MakeLook(Selected);
}

void wxArdoButton::DoEnable(bool enable) {
    if (!enable)
        MakeLook(Disabled);
    wxBitmapButton::DoEnable(enable);
}

const wxBitmap& wxArdoButton::GetDrawnImage(State state) const {
    // Asking for a look makes it: the button itself changes, not what it stands for.
    const_cast<wxArdoButton*>(this)->MakeLook(state);
    return m_drawn[state];
}

void wxArdoButton::SetNormalImage(const wxBitmap& bmp) {
    // The look it shows already (the same bitmap, drawn at this scale): nothing to draw.
    if (bmp.IsOk() && bmp.IsSameAs(m_images[Normal]) && m_drawn[Normal].IsOk() &&
        m_normalScale == FromDIP(1000))
        return;
    m_images[Normal] = bmp;
    m_drawn[Normal] = Compose(bmp);
    m_normalScale = FromDIP(1000);
    SetBitmapLabel(m_drawn[Normal]);
    // A look still waiting stands in with the new resting look.
    for (State state : {Hover, Selected})
        if (m_deferred[state])
            ShowLook(state);
}
void wxArdoButton::SetHoverImage(const wxBitmap& bmp) {
    m_deferred[Hover] = nullptr;
    m_images[Hover] = bmp;
    m_drawn[Hover] = Compose(bmp);
    SetBitmapCurrent(m_drawn[Hover]);
}
void wxArdoButton::SetSelectedImage(const wxBitmap& bmp) {
    m_deferred[Selected] = nullptr;
    m_images[Selected] = bmp;
    m_drawn[Selected] = Compose(bmp);
    SetBitmapPressed(m_drawn[Selected]);
}
void wxArdoButton::SetDisabledImage(const wxBitmap& bmp) {
    m_deferred[Disabled] = nullptr;
    m_images[Disabled] = bmp;
    m_drawn[Disabled] = Compose(bmp);
    SetBitmapDisabled(m_drawn[Disabled]);
}
void wxArdoButton::SetHoverImage(ImageMaker make) {
    Defer(Hover, std::move(make));
}
void wxArdoButton::SetSelectedImage(ImageMaker make) {
    Defer(Selected, std::move(make));
}
void wxArdoButton::SetDisabledImage(ImageMaker make) {
    Defer(Disabled, std::move(make));
}

void wxArdoButton::SetButtonLabel(const wxString& label) {
    m_label = label;
    Redraw();
}
