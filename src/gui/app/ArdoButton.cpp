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
const wxColour kPanelColour(236, 233, 216);

#ifdef __WXGTK__
// GTK pads buttons; the images carry the whole look, so the button gets no padding or face.
void StripGtkPadding(GtkWidget* widget) {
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
    Create(parent, id, bitmap, pos, size, style, validator, name);
    SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    m_drawn[Normal] = Compose(bitmap);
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
    for (int s = 0; s < StateCount; ++s)
        m_drawn[s] = Compose(m_images[s]);
    SetBitmapLabel(m_drawn[Normal]);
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
