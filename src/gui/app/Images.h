#pragma once
// The program's own pictures (PNG files under resources/, compiled in).

#include "app/Picture.h"

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>

class wxWindow;

enum class Art {
    // Owner-drawn buttons of the button row (55 x 60) and the logo (98 x 60, on a 100 x 70
    // button).
    Open, Save, Print, Capture, Logo,
    // The graph mode buttons' pictures come with their modes (graph/GraphModes).
    // Tool column (70 x 50).
    ZoomIn, ZoomOut, MeasureFlow, MeasurePressure, Span, Grid, Samples, Filter, FilterOn,
    // Device row bitmap buttons (50 x 50; the device settings button 70 x 50).
    LiveStart, LiveStop, DeviceSettings, Erase, Download,
};

// Normal: flat, transparent around the drawing so that it sits on the panel; Raised (the hover
// look): a lighter face in a raised frame; Pressed: a darker face in a sunken frame.
enum class ArtState { Normal, Raised, Pressed };

// The image of a button in the given state, at the button's size. The owner-drawn buttons'
// pictures leave their lowest 15 pixels free for the label drawn over them.
wxBitmap ButtonImage(Art art, ArtState state);
// bitmap enlarged for window's screen where the toolkit leaves that to the program (Windows
// above 96 DPI); as it is at 96 DPI and where the toolkit scales by itself (GTK).
wxBitmap ScaledFor(const wxWindow* window, const wxBitmap& bitmap);
// The same for a picture given by its PNG bytes.
wxBitmap ButtonImage(const PngPicture& picture, ArtState state);
// 16 x 15 menu pictures: Open (folder with a green arrow), Save (disk), Print (printer); no
// picture (an invalid bitmap) for other arts.
wxBitmap MenuImage(Art art);
// The picture of tip 0..6 at the tips dialog's sizes (70 x 70; 50 x 50 for tips 4 and 6),
// opaque on the panel colour since the dialog draws it without a mask. Invalid outside 0..6.
wxBitmap TipImage(int index);
// 640 x 540 splash picture.
wxBitmap SplashImage();
// Settings dialog status pictures, 280 x 70.
enum class DeviceStatusArt { Connected, NotConnected, Success };
wxBitmap DeviceStatusImage(DeviceStatusArt which);
// The application icon ("anIcon"), 32 x 32 or 48 x 48 pixels; AppIcons() holds both sizes.
wxIcon AppIcon(int size = 32);
wxIconBundle AppIcons();
