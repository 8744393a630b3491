#pragma once
// The program's own pictures (XPM resources under resources/).

#include <wx/bitmap.h>
#include <wx/icon.h>

enum class Art {
    // Owner-drawn buttons of the button row (55 x 60) and the logo (100 x 70).
    Open, Save, Print, Capture, Logo,
    // Graph buttons (55 x 60).
    FlowGraph, VolumeGraph, PressureGraph,
    // Tool column (70 x 50).
    ZoomIn, ZoomOut, MeasureFlow, MeasurePressure, Grid, Samples, Filter, FilterOn,
    // Device row bitmap buttons (50 x 50; the device settings button 70 x 50).
    LiveStart, LiveStop, DeviceSettings, Erase, Download,
};

enum class ArtState { Normal, Raised, Pressed };

// The image of a button in the given state, at the button's size.
wxBitmap ButtonImage(Art art, ArtState state);
// 16 x 15 menu pictures: Open (folder with a green arrow), Save (disk), Print (printer).
wxBitmap MenuImage(Art art);
// The picture of tip 0..6 at the tips dialog's sizes.
wxBitmap TipImage(int index);
// 640 x 540 splash picture.
wxBitmap SplashImage();
// Settings dialog status pictures, 280 x 70.
enum class DeviceStatusArt { Connected, NotConnected, Success };
wxBitmap DeviceStatusImage(DeviceStatusArt which);
// The application icon ("anIcon").
wxIcon AppIcon();
