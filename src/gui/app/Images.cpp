#include "app/Images.h"

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/window.h>

#include "app/Picture.h"
#include "i18n/Translate.h"

#include <wx/mstream.h>

#include <utility>
#include <vector>

// The pictures are drawn in tools/art (SVG) and committed as PNG, which the build compiles
// in; tools/art/make.sh regenerates them.
PULVANE_DECLARE_PICTURE(btn_capture);
PULVANE_DECLARE_PICTURE(btn_devicesettings);
PULVANE_DECLARE_PICTURE(btn_download);
PULVANE_DECLARE_PICTURE(btn_erase);
PULVANE_DECLARE_PICTURE(btn_filter);
PULVANE_DECLARE_PICTURE(btn_filteron);
PULVANE_DECLARE_PICTURE(btn_grid);
PULVANE_DECLARE_PICTURE(btn_livestart);
PULVANE_DECLARE_PICTURE(btn_livestop);
PULVANE_DECLARE_PICTURE(btn_measureflow);
PULVANE_DECLARE_PICTURE(btn_measurepressure);
PULVANE_DECLARE_PICTURE(btn_open);
PULVANE_DECLARE_PICTURE(btn_print);
PULVANE_DECLARE_PICTURE(btn_samples);
PULVANE_DECLARE_PICTURE(btn_save);
PULVANE_DECLARE_PICTURE(btn_span);
PULVANE_DECLARE_PICTURE(btn_zoomin);
PULVANE_DECLARE_PICTURE(btn_zoomout);
PULVANE_DECLARE_PICTURE(icon32);
PULVANE_DECLARE_PICTURE(icon48);
PULVANE_DECLARE_PICTURE(logo);
PULVANE_DECLARE_PICTURE(menu_open);
PULVANE_DECLARE_PICTURE(menu_print);
PULVANE_DECLARE_PICTURE(menu_save);
PULVANE_DECLARE_PICTURE(splash);
PULVANE_DECLARE_PICTURE(status_connected);
PULVANE_DECLARE_PICTURE(status_notconnected);
PULVANE_DECLARE_PICTURE(status_success);
PULVANE_DECLARE_PICTURE(tip_capture);
PULVANE_DECLARE_PICTURE(tip_download);
PULVANE_DECLARE_PICTURE(tip_erase);
PULVANE_DECLARE_PICTURE(tip_live);
PULVANE_DECLARE_PICTURE(tip_open);
PULVANE_DECLARE_PICTURE(tip_pointer);
PULVANE_DECLARE_PICTURE(tip_settings);

namespace {
PngPicture ButtonPicture(Art art) {
    switch (art) {
    case Art::Open:
        return PULVANE_PICTURE(btn_open);
    case Art::Save:
        return PULVANE_PICTURE(btn_save);
    case Art::Print:
        return PULVANE_PICTURE(btn_print);
    case Art::Capture:
        return PULVANE_PICTURE(btn_capture);
    case Art::Logo:
        return PULVANE_PICTURE(logo);
    case Art::ZoomIn:
        return PULVANE_PICTURE(btn_zoomin);
    case Art::ZoomOut:
        return PULVANE_PICTURE(btn_zoomout);
    case Art::MeasureFlow:
        return PULVANE_PICTURE(btn_measureflow);
    case Art::MeasurePressure:
        return PULVANE_PICTURE(btn_measurepressure);
    case Art::Span:
        return PULVANE_PICTURE(btn_span);
    case Art::Grid:
        return PULVANE_PICTURE(btn_grid);
    case Art::Samples:
        return PULVANE_PICTURE(btn_samples);
    case Art::Filter:
        return PULVANE_PICTURE(btn_filter);
    case Art::FilterOn:
        return PULVANE_PICTURE(btn_filteron);
    case Art::LiveStart:
        return PULVANE_PICTURE(btn_livestart);
    case Art::LiveStop:
        return PULVANE_PICTURE(btn_livestop);
    case Art::DeviceSettings:
        return PULVANE_PICTURE(btn_devicesettings);
    case Art::Erase:
        return PULVANE_PICTURE(btn_erase);
    case Art::Download:
        return PULVANE_PICTURE(btn_download);
    }
    return {nullptr, 0};
}

// The image of a compiled-in PNG, as the XPM pictures were: a picture's transparency, which
// is all or nothing, becomes its mask.
wxImage Loaded(const PngPicture& picture) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream in(picture.bytes, picture.size);
    wxImage image(in, wxBITMAP_TYPE_PNG);
    if (image.HasAlpha())
        image.ConvertAlphaToMask();
    return image;
}

// A button asks for its picture in three or four looks when it is built and again when it
// changes state: the PNG is decoded once, the bitmaps are made from the decoded image.
wxImage Decoded(const PngPicture& picture) {
    static std::vector<std::pair<const unsigned char*, wxImage>> decoded;
    for (const auto& entry : decoded) {
        if (entry.first == picture.bytes)
            return entry.second;
    }
    decoded.emplace_back(picture.bytes, Loaded(picture));
    return decoded.back().second;
}

wxBitmap Bitmap(const PngPicture& picture) {
    return wxBitmap(Loaded(picture));
}

// The raised (hover) and pressed looks are a frame around the flat picture: the images carry
// the whole look of the buttons, which draw no face of their own.
wxBitmap Framed(const wxBitmap& picture, ArtState state) {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    const bool pressed = state == ArtState::Pressed;
    const wxColour face = pressed ? wxColour(221, 216, 197) : wxColour(246, 244, 236);
    const wxColour light(255, 255, 255), midShadow(186, 181, 160), shadow(128, 124, 106);

    // At 24 bits the result has no transparency: the face colour fills it and shows wherever the
    // mask of the picture leaves a gap. It is as large as the picture, so the frame covers the
    // outermost two pixels of the drawing.
    wxBitmap out(w, h, 24);
    wxMemoryDC dc(out);
    dc.SetBackground(wxBrush(face));
    dc.Clear();
    // Pressed: the picture sinks one pixel down and to the right.
    dc.DrawBitmap(picture, pressed ? 1 : 0, pressed ? 1 : 0, true);

    // Light falls from the top left. Raised has white on the outer top and left edges and the dark
    // shadow at the bottom and right; pressed swaps the two, and the inner pair likewise, which
    // makes the same frame look sunken.
    const wxColour& outerTopLeft = pressed ? shadow : light;
    const wxColour& innerTopLeft = pressed ? midShadow : face;
    const wxColour& outerBottomRight = pressed ? light : shadow;
    const wxColour& innerBottomRight = pressed ? face : midShadow;
    auto line = [&dc](const wxColour& c, int x0, int y0, int x1, int y1) {
        dc.SetPen(wxPen(c));
        dc.DrawLine(x0, y0, x1, y1);
    };
    // DrawLine leaves out its end point. With w = 55 the top line covers x 0 to 53 and the
    // right-hand line fills column 54; the bottom and right lines end at w and h so that they
    // include the corner pixel. The order matters too, as later lines overwrite the ends of
    // earlier ones.
    line(outerTopLeft, 0, 0, w - 1, 0);
    line(outerTopLeft, 0, 0, 0, h - 1);
    line(innerTopLeft, 1, 1, w - 2, 1);
    line(innerTopLeft, 1, 1, 1, h - 2);
    line(outerBottomRight, 0, h - 1, w, h - 1);
    line(outerBottomRight, w - 1, 0, w - 1, h);
    line(innerBottomRight, 1, h - 2, w - 1, h - 2);
    line(innerBottomRight, w - 2, 1, w - 2, h - 1);
    // Soften the corners into the panel.
    dc.SetPen(wxPen(wxColour(236, 233, 216)));
    for (const wxPoint& p :
         {wxPoint(0, 0), wxPoint(w - 1, 0), wxPoint(0, h - 1), wxPoint(w - 1, h - 1)})
        dc.DrawPoint(p);
    // The bitmap has to leave the DC before it is handed out, since a bitmap selected into a
    // memory DC must not be used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return out;
}
} // namespace

wxBitmap ButtonImage(Art art, ArtState state) {
    return ButtonImage(ButtonPicture(art), state);
}

wxBitmap ButtonImage(const PngPicture& png, ArtState state) {
    if (!png.bytes)
        return wxNullBitmap;
    // Made once per picture and look: a button shown in the same look again gets the same
    // bitmap, which it recognises and does not draw again (wxArdoButton::SetNormalImage).
    static std::vector<std::pair<std::pair<const unsigned char*, ArtState>, wxBitmap>> made;
    for (const auto& entry : made) {
        if (entry.first.first == png.bytes && entry.first.second == state)
            return entry.second;
    }
    const wxBitmap picture(Decoded(png));
    made.emplace_back(std::make_pair(png.bytes, state),
                      state == ArtState::Normal ? picture : Framed(picture, state));
    return made.back().second;
}

wxBitmap MenuImage(Art art) {
    switch (art) {
    case Art::Open:
        return Bitmap(PULVANE_PICTURE(menu_open));
    case Art::Save:
        return Bitmap(PULVANE_PICTURE(menu_save));
    case Art::Print:
        return Bitmap(PULVANE_PICTURE(menu_print));
    default:
        return wxNullBitmap;
    }
}

wxBitmap TipImage(int index) {
    static const PngPicture tips[] = {PULVANE_PICTURE(tip_live),     PULVANE_PICTURE(tip_settings),
                                      PULVANE_PICTURE(tip_download), PULVANE_PICTURE(tip_erase),
                                      PULVANE_PICTURE(tip_open),     PULVANE_PICTURE(tip_pointer),
                                      PULVANE_PICTURE(tip_capture)};
    if (index < 0 || index >= static_cast<int>(sizeof tips / sizeof tips[0]))
        return wxNullBitmap;
    return Bitmap(tips[index]);
}

wxBitmap SplashImage() {
    return Bitmap(PULVANE_PICTURE(splash));
}

namespace {
// The artwork's plug stays; its words are written here in the user's language, so no text
// is baked into a picture.
constexpr int kStatusPlugWidth = 66;

wxBitmap StatusWithWords(const PngPicture& art, const wxColour& colour, const wxString& line1,
                         const wxString& line2) {
    wxBitmap bitmap = Bitmap(art);
    wxMemoryDC dc(bitmap);
    const wxSize size = bitmap.GetSize();
    wxColour background;
    dc.GetPixel(size.x - 6, size.y / 2, &background);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(kStatusPlugWidth, 3, size.x - kStatusPlugWidth - 3, size.y - 6);
    dc.SetTextForeground(colour);
    const int room = size.x - kStatusPlugWidth - 8;
    // The largest bold size at which the first line fits.
    wxFont big(15, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
    while (big.GetPointSize() > 7) {
        dc.SetFont(big);
        if (dc.GetTextExtent(line1).x <= room)
            break;
        big.SetPointSize(big.GetPointSize() - 1);
    }
    dc.SetFont(big);
    const wxSize first = dc.GetTextExtent(line1);
    wxFont small(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    dc.SetFont(small);
    const wxSize second = line2.empty() ? wxSize(0, 0) : dc.GetTextExtent(line2);
    int y = (size.y - first.y - second.y) / 2;
    dc.SetFont(big);
    dc.DrawText(line1, kStatusPlugWidth + 4, y);
    if (!line2.empty()) {
        dc.SetFont(small);
        dc.DrawText(line2, kStatusPlugWidth + 4, y + first.y);
    }
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}
} // namespace

wxBitmap DeviceStatusImage(DeviceStatusArt which) {
    const wxColour green(34, 139, 34), red(190, 30, 30);
    switch (which) {
    case DeviceStatusArt::Connected:
        return StatusWithWords(PULVANE_PICTURE(status_connected), green, _("USB connected"),
                               wxEmptyString);
    case DeviceStatusArt::NotConnected:
        return StatusWithWords(PULVANE_PICTURE(status_notconnected), red, _("USB not connected"),
                               _("Re-insert the USB cable"));
    case DeviceStatusArt::Success:
        return StatusWithWords(PULVANE_PICTURE(status_success), green,
                               _("Settings written to the logger"), wxEmptyString);
    }
    return wxNullBitmap;
}

wxIcon AppIcon(int size) {
    wxIcon icon;
    icon.CopyFromBitmap(Bitmap(size >= 48 ? PULVANE_PICTURE(icon48) : PULVANE_PICTURE(icon32)));
    return icon;
}

wxIconBundle AppIcons() {
    wxIconBundle icons;
    icons.AddIcon(AppIcon(32));
    icons.AddIcon(AppIcon(48));
    return icons;
}

wxBitmap ScaledFor(const wxWindow* window, const wxBitmap& bitmap) {
    const int scaled = window->FromDIP(1000);
    if (!bitmap.IsOk() || scaled == 1000)
        return bitmap;
    wxImage image = bitmap.ConvertToImage();
    // A mask becomes alpha first, so that the smoothed edges fade instead of taking on the
    // mask's colour.
    if (image.HasMask() && !image.HasAlpha())
        image.InitAlpha();
    image.Rescale(bitmap.GetWidth() * scaled / 1000, bitmap.GetHeight() * scaled / 1000,
                  wxIMAGE_QUALITY_BICUBIC);
    return wxBitmap(image);
}
