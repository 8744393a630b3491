#pragma once
// Saving the graph's picture: a Windows bitmap (24 bits per pixel, no palette) or PNG from the
// captured pixels, SVG or PDF drawn afresh from the canvas's layers at the canvas's size.

#include <wx/bitmap.h>
#include <wx/string.h>

#include <string>

class mpWindow;

// In the order the save dialog lists them; BMP first, the default.
enum class PictureFormat { Bmp, Png, Svg, Pdf };

// The save dialog's file types, one per format in PictureFormat's order.
wxString PictureWildcard();
// ".bmp", ".png", ".svg", ".pdf"
wxString PictureExtension(PictureFormat format);
// The format of the file type chosen in the dialog, unless the typed name already ends in the
// extension of another format (then that one: "graf.png" is never a bitmap in disguise).
PictureFormat ChosenPictureFormat(int filterIndex, const wxString& path);

// Each writes through a temporary file that replaces an existing file only once it reads back
// whole (formats/Verify.h), so that a failed write leaves that file as it was.
// False with a reason in `error` when nothing was written.
bool WriteBmpFile(const wxBitmap& picture, const wxString& path, std::string& error);
bool WritePngFile(const wxBitmap& picture, const wxString& path, std::string& error);
// The canvas's layers as it shows them, w × h of its screen size (pixels, points in the PDF).
bool WriteSvgFile(mpWindow& canvas, const wxString& path, std::string& error);
// Drawn as lines and text where the toolkit draws with cairo (GTK); elsewhere (Windows) the
// page holds `picture`, the captured pixels, one pixel to a point.
bool WritePdfFile(mpWindow& canvas, const wxBitmap& picture, const wxString& path,
                  std::string& error);
// The captured pixels as a one-page PDF, one pixel to a point.
bool WritePdfPicture(const wxBitmap& picture, const wxString& path, std::string& error);
