#include "app/Images.h"

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/window.h>

#include "i18n/Translate.h"

#include <utility>
#include <vector>

// The pictures are drawn in tools/art (SVG) and committed as XPM; tools/art/make.sh
// regenerates them.
#include "../../resources/btn_capture.xpm"
#include "../../resources/btn_devicesettings.xpm"
#include "../../resources/btn_download.xpm"
#include "../../resources/btn_erase.xpm"
#include "../../resources/btn_filter.xpm"
#include "../../resources/btn_filteron.xpm"
#include "../../resources/btn_grid.xpm"
#include "../../resources/btn_livestart.xpm"
#include "../../resources/btn_livestop.xpm"
#include "../../resources/btn_measureflow.xpm"
#include "../../resources/btn_measurepressure.xpm"
#include "../../resources/btn_open.xpm"
#include "../../resources/btn_print.xpm"
#include "../../resources/btn_samples.xpm"
#include "../../resources/btn_save.xpm"
#include "../../resources/btn_span.xpm"
#include "../../resources/btn_zoomin.xpm"
#include "../../resources/btn_zoomout.xpm"
#include "../../resources/icon32.xpm"
#include "../../resources/icon48.xpm"
#include "../../resources/logo.xpm"
#include "../../resources/menu_open.xpm"
#include "../../resources/menu_print.xpm"
#include "../../resources/menu_save.xpm"
#include "../../resources/splash.xpm"
#include "../../resources/status_connected.xpm"
#include "../../resources/status_notconnected.xpm"
#include "../../resources/status_success.xpm"
#include "../../resources/tip_capture.xpm"
#include "../../resources/tip_download.xpm"
#include "../../resources/tip_erase.xpm"
#include "../../resources/tip_live.xpm"
#include "../../resources/tip_open.xpm"
#include "../../resources/tip_pointer.xpm"
#include "../../resources/tip_settings.xpm"

namespace {
using Xpm = const char* const*;

Xpm ButtonXpm(Art art) {
    switch (art) {
    case Art::Open:
        return btn_open;
    case Art::Save:
        return btn_save;
    case Art::Print:
        return btn_print;
    case Art::Capture:
        return btn_capture;
    case Art::Logo:
        return logo;
    case Art::ZoomIn:
        return btn_zoomin;
    case Art::ZoomOut:
        return btn_zoomout;
    case Art::MeasureFlow:
        return btn_measureflow;
    case Art::MeasurePressure:
        return btn_measurepressure;
    case Art::Span:
        return btn_span;
    case Art::Grid:
        return btn_grid;
    case Art::Samples:
        return btn_samples;
    case Art::Filter:
        return btn_filter;
    case Art::FilterOn:
        return btn_filteron;
    case Art::LiveStart:
        return btn_livestart;
    case Art::LiveStop:
        return btn_livestop;
    case Art::DeviceSettings:
        return btn_devicesettings;
    case Art::Erase:
        return btn_erase;
    case Art::Download:
        return btn_download;
    }
    return nullptr;
}

// A button asks for its picture in three or four looks when it is built and again when it
// changes state: the XPM text is parsed once, the bitmaps are made from the parsed image.
wxImage Decoded(Xpm xpm) {
    static std::vector<std::pair<Xpm, wxImage>> decoded;
    for (const auto& entry : decoded) {
        if (entry.first == xpm)
            return entry.second;
    }
    decoded.emplace_back(xpm, wxImage(xpm));
    return decoded.back().second;
}

// The raised (hover) and pressed looks are a frame around the flat picture: the images carry
// the whole look of the buttons, which draw no face of their own.
wxBitmap Framed(const wxBitmap& picture, ArtState state) {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    const bool pressed = state == ArtState::Pressed;
    const wxColour face = pressed ? wxColour(221, 216, 197) : wxColour(246, 244, 236);
    const wxColour light(255, 255, 255), midShadow(186, 181, 160), shadow(128, 124, 106);

    wxBitmap out(w, h, 24);
    wxMemoryDC dc(out);
    dc.SetBackground(wxBrush(face));
    dc.Clear();
    // Pressed: the picture sinks one pixel down and to the right.
    dc.DrawBitmap(picture, pressed ? 1 : 0, pressed ? 1 : 0, true);

    const wxColour& outerTopLeft = pressed ? shadow : light;
    const wxColour& innerTopLeft = pressed ? midShadow : face;
    const wxColour& outerBottomRight = pressed ? light : shadow;
    const wxColour& innerBottomRight = pressed ? face : midShadow;
    auto line = [&dc](const wxColour& c, int x0, int y0, int x1, int y1) {
        dc.SetPen(wxPen(c));
        dc.DrawLine(x0, y0, x1, y1);
    };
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
    dc.SelectObject(wxNullBitmap);
    return out;
}
} // namespace

wxBitmap ButtonImage(Art art, ArtState state) {
    return ButtonImage(ButtonXpm(art), state);
}

wxBitmap ButtonImage(const char* const* xpm, ArtState state) {
    if (!xpm)
        return wxNullBitmap;
    const wxBitmap picture(Decoded(xpm));
    return state == ArtState::Normal ? picture : Framed(picture, state);
}

wxBitmap MenuImage(Art art) {
    switch (art) {
    case Art::Open:
        return wxBitmap(menu_open);
    case Art::Save:
        return wxBitmap(menu_save);
    case Art::Print:
        return wxBitmap(menu_print);
    default:
        return wxNullBitmap;
    }
}

wxBitmap TipImage(int index) {
    static const Xpm tips[] = {tip_live, tip_settings, tip_download, tip_erase,
                               tip_open, tip_pointer,  tip_capture};
    if (index < 0 || index >= static_cast<int>(sizeof tips / sizeof tips[0]))
        return wxNullBitmap;
    return wxBitmap(tips[index]);
}

wxBitmap SplashImage() {
    return wxBitmap(splash);
}

namespace {
// The artwork's plug stays; its words are written here in the user's language, so no text
// is baked into a picture.
constexpr int kStatusPlugWidth = 66;

wxBitmap StatusWithWords(const char* const* art, const wxColour& colour, const wxString& line1,
                         const wxString& line2) {
    wxBitmap bitmap(art);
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
        return StatusWithWords(status_connected, green, _("USB connected"), wxEmptyString);
    case DeviceStatusArt::NotConnected:
        return StatusWithWords(status_notconnected, red, _("USB not connected"),
                               _("Re-insert the USB cable"));
    case DeviceStatusArt::Success:
        return StatusWithWords(status_success, green, _("Settings written to the logger"),
                               wxEmptyString);
    }
    return wxNullBitmap;
}

wxIcon AppIcon(int size) {
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(size >= 48 ? icon48 : icon32));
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
