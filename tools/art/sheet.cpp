// Contact sheet of the program's pictures and read-outs: every button in its three states, the
// menu and tip pictures, the status pictures, the icon, the splash and the seven-segment
// displays at the main window's sizes. Built and run by sheet.sh; not part of the program.
#include "app/Images.h"
#include "lcd/LCDDisplay.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <cstdio>

namespace {
// Painted under the whole sheet, so it shows through wherever a picture is transparent.
const wxColour kPanel(236, 233, 216);
} // namespace

// Draws everything into one bitmap in memory and saves it as a PNG. No event loop runs: OnRun()
// does the work and its result becomes the exit code.
class SheetApp : public wxApp {
public:
    // Must return true, or OnRun() would not be called. The base version is not called, as it
    // would parse the command line itself and could reject the plain file name.
    bool OnInit() override { return true; }
    int OnRun() override {
        // Saving as PNG needs the PNG handler to be registered.
        wxInitAllImageHandlers();
        const wxString out = argc > 1 ? wxString(argv[1]) : wxString("art-sheet.png");
        // The mode is the second argument, so an output name has to be given before "lcd".
        const bool lcdOnly = argc > 2 && wxString(argv[2]) == "lcd";
        // Never shown. It only serves as the parent that the display controls need.
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "sheet");

        const int width = lcdOnly ? 420 : 1180;
        const int height = lcdOnly ? 200 : 1560;
        wxBitmap sheet(width, height, 24);
        {
            // The bitmap is selected into this DC, and the block releases it before SaveFile()
            // uses the bitmap.
            wxMemoryDC dc(sheet);
            dc.SetBackground(wxBrush(kPanel));
            // A new bitmap has undefined content, so it is filled before anything is drawn.
            dc.Clear();
            dc.SetFont(wxFontInfo(8));
            int y = 10;
            if (!lcdOnly)
                y = DrawPictures(dc, y);
            DrawDisplays(dc, frame, 10, y);
        }
        frame->Destroy();
        if (!sheet.SaveFile(out, wxBITMAP_TYPE_PNG)) {
            // The cast is needed because a buffer object can't be passed through printf's variable
            // arguments.
            std::fprintf(stderr, "cannot write %s\n", static_cast<const char*>(out.utf8_str()));
            return 1;
        }
        return 0;
    }

private:
    // Draws in whatever font is selected, so code that changes the font has to put the small one
    // back.
    static void Caption(wxDC& dc, const wxString& text, int x, int y) {
        dc.SetTextForeground(wxColour(60, 60, 60));
        dc.DrawText(text, x, y);
    }

    // The label as the owner-drawn button draws it: 8 pt, centred, resting on the bottom edge.
    static void DrawButtonLabel(wxDC& dc, const char* label, int x, int y, int w, int h) {
        if (!*label)
            return;
        const wxString text = wxString::FromUTF8(label);
        dc.SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
        dc.SetTextForeground(*wxBLACK);
        wxCoord tw = 0, th = 0;
        dc.GetTextExtent(text, &tw, &th);
        // Example: a 40 x 13 text on a 98 x 60 button starts at x + 29 and y + 47. A text wider
        // than the button sticks out by about the same amount on both sides.
        dc.DrawText(text, x + (w - tw) / 2, y + h - th);
        // Restores the font that Caption() relies on.
        dc.SetFont(wxFontInfo(8));
    }

    // Lays out the sections from top to bottom, moving y down after each one, and returns where
    // the next section may start.
    static int DrawPictures(wxDC& dc, int y) {
        const struct {
            Art art;
            const char* name;
            const char* label;
        } buttons[] = {
            {Art::Open, "Open", "Otevrít"},
            {Art::Save, "Save", "Uložit"},
            {Art::Print, "Print", "Vytisknout graf"},
            {Art::Capture, "Capture", "Zachytit"},
            {Art::FlowGraph, "Flow", "Graf prutoku"},
            {Art::VolumeGraph, "Volume", "Graf objemu"},
            {Art::PressureGraph, "Pressure", "Graf tlaku"},
            {Art::ZoomIn, "ZoomIn", "Priblížit"},
            {Art::ZoomOut, "ZoomOut", "Oddálit"},
            {Art::MeasureFlow, "MeasureFlow", "Merení prutoku"},
            {Art::MeasurePressure, "MeasurePress", "Merení tlaku"},
            {Art::Span, "Span", "Úsek"},
            {Art::Grid, "Grid", "Mrížka"},
            {Art::Samples, "Samples", "Vzorky"},
            {Art::Filter, "Filter", "Filtrovat"},
            {Art::FilterOn, "FilterOn", "Filtrovat"},
            {Art::LiveStart, "LiveStart", ""},
            {Art::LiveStop, "LiveStop", ""},
            {Art::Erase, "Erase", ""},
            {Art::Download, "Download", ""},
            {Art::DeviceSettings, "DevSettings", ""},
        };
        // Three rows of states, buttons side by side (wrapping after ten).
        int x = 10;
        // Top of the current row of buttons, where the captions stand. The 21 entries fill rows of
        // 10, 10 and 1. Starting from 10, each row adds 3 * 76 + 26 = 254, which gives tops of 10,
        // 264 and 518.
        int rowTop = y;
        int count = 0;
        for (const auto& b : buttons) {
            // Tested before drawing, so a new row begins only when there is a button to put in it.
            if (count == 10) {
                x = 10;
                rowTop += 3 * 76 + 26;
                count = 0;
            }
            Caption(dc, b.name, x, rowTop);
            // Leaves 14 pixels for the caption. The three states then stand at 14, 90 and 166
            // below the row top.
            int by = rowTop + 14;
            for (ArtState s : {ArtState::Normal, ArtState::Raised, ArtState::Pressed}) {
                const wxBitmap bmp = ButtonImage(b.art, s);
                dc.DrawBitmap(bmp, x, by, true);
                DrawButtonLabel(dc, b.label, x, by, bmp.GetWidth(), bmp.GetHeight());
                by += 76;
            }
            x += 112;
            ++count;
        }
        // Counted from the last row's top, so the sections below move down when buttons are added.
        y = rowTop + 3 * 76 + 30;

        Caption(dc, "Logo", 10, y);
        dc.DrawBitmap(ButtonImage(Art::Logo, ArtState::Normal), 10, y + 14, true);
        DrawButtonLabel(dc, "KTX Verze 4.8", 10, y + 14, 98, 60);
        Caption(dc, "Menu", 130, y);
        int mx = 130;
        for (Art a : {Art::Open, Art::Save, Art::Print}) {
            const wxBitmap m = MenuImage(a);
            dc.DrawBitmap(m, mx, y + 14, true);
            // The same picture at four times its size, to judge the pixels.
            wxImage big = m.ConvertToImage();
            // Nearest-neighbour scaling repeats the pixels unchanged; a smoothing mode would blur
            // what is to be judged.
            big.Rescale(64, 60, wxIMAGE_QUALITY_NEAREST);
            dc.DrawBitmap(wxBitmap(big), mx, y + 34, true);
            mx += 72;
        }
        Caption(dc, "Icon", 360, y);
        wxBitmap icon;
        // DrawBitmap() takes a bitmap, so the icon is converted first.
        icon.CopyFromIcon(AppIcon());
        dc.DrawBitmap(icon, 360, y + 14, true);
        wxBitmap icon48;
        icon48.CopyFromIcon(AppIcon(48));
        dc.DrawBitmap(icon48, 400, y + 14, true);
        // The enlarged menu pictures end at 34 + 60 = 94 below the caption line, which leaves a
        // gap of 16.
        y += 110;

        Caption(dc, "Tips", 10, y);
        int tx = 10;
        for (int i = 0; i < 7; ++i) {
            const wxBitmap tip = TipImage(i);
            dc.DrawBitmap(tip, tx, y + 14, true);
            // Steps by each picture's own width, so tips of different widths don't overlap.
            tx += tip.GetWidth() + 14;
        }
        y += 100;

        Caption(dc, "Device status", 10, y);
        int sx = 10;
        for (DeviceStatusArt s : {DeviceStatusArt::Connected, DeviceStatusArt::NotConnected,
                                  DeviceStatusArt::Success}) {
            dc.DrawBitmap(DeviceStatusImage(s), sx, y + 14, true);
            // A fixed step, placing the three pictures at 10, 302 and 594.
            sx += 292;
        }
        y += 100;

        Caption(dc, "Splash", 10, y);
        dc.DrawBitmap(SplashImage(), 10, y + 14, true);
        return y + 14 + 540 + 10;
    }

    // Creates the real controls and has them paint into bitmaps, so the sheet shows the program's
    // own drawing code. The controls belong to the parent window and go with it, so they are not
    // deleted here.
    static void DrawDisplays(wxDC& dc, wxWindow* parent, int x, int y) {
        Caption(dc, "Displays (clock 150x40/7, flow 100x40/6, pressure 60x35/6)", x, y);
        y += 16;
        const struct {
            wxSize size;
            int digits;
            const char* text;
            bool clock;
        } shown[] = {
            {wxSize(150, 40), 7, "23:59:59", true}, {wxSize(100, 40), 6, "12.60", false},
            {wxSize(60, 35), 6, "2.5", false},      {wxSize(150, 40), 7, "00:00:00", true},
            {wxSize(100, 40), 6, "13", false},      {wxSize(60, 35), 6, "0.0", false},
        };
        int cx = x;
        for (size_t i = 0; i < sizeof shown / sizeof shown[0]; ++i) {
            const auto& d = shown[i];
            // A clock is handled through the base class from here on; only its creation differs.
            kwxLCDDisplay* display = d.clock ? new kwxLCDClock(parent, wxDefaultPosition, d.size)
                                             : new kwxLCDDisplay(parent, wxDefaultPosition, d.size);
            display->SetNumberDigits(d.digits);
            display->SetValue(d.text);
            wxBitmap bmp(d.size.x, d.size.y, 24);
            {
                // The inner block releases the bitmap from this DC before it is drawn onto the
                // sheet.
                wxMemoryDC mdc(bmp);
                display->Render(mdc, d.size);
            }
            dc.DrawBitmap(bmp, cx, y);
            cx += d.size.x + 12;
            // Three displays to a row. Starting from 10 they stand at 10, 172 and 284; the next
            // three begin at the left again, 50 lower, which clears the tallest height of 40 by
            // 10.
            if (i == 2) {
                cx = x;
                y += 50;
            }
        }
    }
};

// Supplies main(), which creates the SheetApp and calls OnInit() and then OnRun().
wxIMPLEMENT_APP(SheetApp);
