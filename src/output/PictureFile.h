#pragma once
// Saving the graph's picture as a Windows bitmap (24 bits per pixel, no palette).

#include <wx/bitmap.h>
#include <wx/string.h>

#include <string>

// Encodes the bitmap as BMP and writes it through a temporary file, so that a failed write
// leaves an existing file whole. False with a reason in `error` when nothing was written.
bool WriteBmpFile(const wxBitmap& picture, const wxString& path, std::string& error);
