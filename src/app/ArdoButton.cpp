/*
 * A bitmap button that paints its label into its pictures. For each state it keeps the picture as
 * given in m_images and the labelled copy in m_drawn; Compose makes the second from the first, and
 * the copy goes to wxBitmapButton. Because the originals stay unlabelled, SetButtonLabel can have
 * Redraw compose them again without drawing over old text.
 */
#include "app/ArdoButton.h"

#include <wx/dcmemory.h>
#include <wx/settings.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

wxIMPLEMENT_DYNAMIC_CLASS(wxArdoButton, wxBitmapButton);

namespace {
const wxColour kPanelColour(236, 233, 216);

#ifdef __WXGTK__
// GTK pads buttons; the images carry the whole look, so the button gets no padding or face.
void StripGtkPadding(GtkWidget* widget) {
    // One provider is built on the first call and shared by the buttons for the rest of the run.
    static GtkCssProvider* provider = [] {
        GtkCssProvider* p = gtk_css_provider_new();
        gtk_css_provider_load_from_data(
            p,
            "button { padding: 0px; margin: 0px; min-height: 0px; min-width: 0px;"
            " border-width: 0px; box-shadow: none; background-image: none; }",
            -1, nullptr);
        return p;
    }();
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
    m_drawn[Normal] = Compose(bitmap);
    // The labelled picture must exist before this call, and the native widget exists only after
    // it, so the GTK styling has to follow.
    Create(parent, id, m_drawn[Normal], pos, size, style, validator, name);
#ifdef __WXGTK__
    StripGtkPadding(GetHandle());
#endif
    if (size != wxDefaultSize) {
        // The minimum size keeps a sizer from shrinking the button below the size asked for.
        SetMinSize(size);
        SetSize(size);
    }
    SetBackgroundColour(kPanelColour);
}

bool wxArdoButton::SetBackgroundColour(const wxColour& colour) {
    return wxBitmapButton::SetBackgroundColour(colour);
}

wxBitmap wxArdoButton::Compose(const wxBitmap& image) const {
    // Lets Redraw pass states that were never given a picture.
    if (!image.IsOk())
        return image;
    if (m_label.empty())
        return image;
    wxBitmap out(image.GetWidth(), image.GetHeight(), 24);
    {
        // The inner block ends the DC's life, which releases the bitmap before it is returned.
        wxMemoryDC dc(out);
        dc.SetBackground(wxBrush(kPanelColour));
        dc.Clear();
        dc.DrawBitmap(image, 0, 0, true);
        // The constructor composes before Create, when there is no parent yet, hence the fallback
        // font.
        dc.SetFont(GetParent() ? GetParent()->GetFont() : *wxNORMAL_FONT);
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
        dc.SetBackgroundMode(wxTRANSPARENT);
        wxCoord tw = 0, th = 0;
        dc.GetTextExtent(m_label, &tw, &th);
        // Centred along the bottom edge: a 31 x 15 text on a 55 x 60 picture starts at x = 12, y =
        // 45.
        dc.DrawText(m_label, (image.GetWidth() - tw) / 2, image.GetHeight() - th);
    }
    return out;
}

void wxArdoButton::Redraw() {
    for (int s = 0; s < StateCount; ++s)
        m_drawn[s] = Compose(m_images[s]);
    SetBitmapLabel(m_drawn[Normal]);
    // States without a picture are left alone, so the base class keeps its own fallback for them.
    if (m_drawn[Hover].IsOk()) SetBitmapCurrent(m_drawn[Hover]);
    if (m_drawn[Selected].IsOk()) SetBitmapPressed(m_drawn[Selected]);
    if (m_drawn[Disabled].IsOk()) SetBitmapDisabled(m_drawn[Disabled]);
    Refresh();
    Update();
}

void wxArdoButton::SetNormalImage(const wxBitmap& bmp) {
    m_images[Normal] = bmp;
    m_drawn[Normal] = Compose(bmp);
    SetBitmapLabel(m_drawn[Normal]);
}
void wxArdoButton::SetHoverImage(const wxBitmap& bmp) {
    m_images[Hover] = bmp;
    m_drawn[Hover] = Compose(bmp);
    SetBitmapCurrent(m_drawn[Hover]);
}
void wxArdoButton::SetSelectedImage(const wxBitmap& bmp) {
    m_images[Selected] = bmp;
    m_drawn[Selected] = Compose(bmp);
    SetBitmapPressed(m_drawn[Selected]);
}
void wxArdoButton::SetDisabledImage(const wxBitmap& bmp) {
    m_images[Disabled] = bmp;
    m_drawn[Disabled] = Compose(bmp);
    SetBitmapDisabled(m_drawn[Disabled]);
}

void wxArdoButton::SetButtonLabel(const wxString& label) {
    m_label = label;
    Redraw();
}
