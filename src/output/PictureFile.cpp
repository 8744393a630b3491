/*
 * Encodes a bitmap as BMP in memory, then writes the bytes through SafeFile. An encoding failure
 * is therefore met before any file is created, and each failure returns false with its reason in
 * error.
 */
#include "output/PictureFile.h"

#include "recordings/SafeFile.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

bool WriteBmpFile(const wxBitmap& picture, const wxString& path, std::string& error) {
    if (!picture.IsOk()) {
        error = "the graph has no picture";
        return false;
    }
    wxImage image = picture.ConvertToImage();
    // A plain 24-bit bitmap: what Word and Excel read everywhere.
    if (image.HasAlpha())
        image.ClearAlpha();
    image.SetOption(wxIMAGE_OPTION_BMP_FORMAT, wxBMP_24BPP);
    wxMemoryOutputStream encoded;
    {
        wxLogNull quiet; // the caller reports
        if (!image.SaveFile(encoded, wxBITMAP_TYPE_BMP)) {
            error = "cannot encode the picture";
            return false;
        }
    }
    // CopyTo fills storage that already exists, so the string gets its full length first.
    std::string bytes(encoded.GetLength(), '\0');
    encoded.CopyTo(&bytes[0], bytes.size());

    SafeFile file{std::string(path.fn_str())};
    if (!file.Open()) {
        error = file.Error();
        return false;
    }
    // Write returns nothing; a failure in it makes Commit return false.
    file.Write(bytes);
    if (!file.Commit()) {
        error = file.Error();
        return false;
    }
    return true;
}
