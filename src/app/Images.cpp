/*
 * Makes plain one-colour tiles in place of the program's pictures. Each public function picks a
 * size and colour and passes them to Tile; only the pressed state of a button looks different, so
 * Raised equals Normal, and the menu and status pictures ignore which one is asked for.
 */
#include "app/Images.h"

#include <wx/dcmemory.h>

// Placeholder pictures until the artwork lands: plain tiles of the right size.
namespace {
wxBitmap Tile(int w, int h, const wxColour& colour) {
    wxBitmap bmp(w, h);
    wxMemoryDC dc(bmp);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
    // Detaches the bitmap from the DC, so that it can be used elsewhere once returned.
    dc.SelectObject(wxNullBitmap);
    return bmp;
}
wxSize ButtonSize(Art art) {
    switch (art) {
    case Art::Open: case Art::Save: case Art::Print: case Art::Capture:
    case Art::FlowGraph: case Art::VolumeGraph: case Art::PressureGraph:
        return wxSize(55, 60);
    case Art::Logo: return wxSize(98, 60);
    case Art::DeviceSettings: return wxSize(70, 50);
    case Art::LiveStart: case Art::LiveStop: case Art::Erase: case Art::Download:
        return wxSize(50, 50);
    // Covers the tool column, whose buttons share one size.
    default: return wxSize(70, 50);
    }
}
} // namespace

wxBitmap ButtonImage(Art art, ArtState state) {
    wxSize s = ButtonSize(art);
    return Tile(s.x, s.y, state == ArtState::Pressed ? wxColour(200, 200, 190) : wxColour(236, 233, 216));
}
wxBitmap MenuImage(Art) { return Tile(16, 15, *wxLIGHT_GREY); }
wxBitmap TipImage(int index) {
    int size = (index == 4 || index == 6) ? 50 : 70;
    return Tile(size, size, *wxLIGHT_GREY);
}
wxBitmap SplashImage() { return Tile(640, 540, *wxWHITE); }
wxBitmap DeviceStatusImage(DeviceStatusArt) { return Tile(280, 70, *wxWHITE); }
wxIcon AppIcon() {
    wxIcon icon;
    icon.CopyFromBitmap(Tile(32, 32, *wxBLUE));
    return icon;
}
