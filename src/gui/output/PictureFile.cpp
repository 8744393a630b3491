#include "output/PictureFile.h"

#include "i18n/Translate.h"
#include "report/PdfPage.h"
#include "plot/mpWindow.h"
#include "recordings/SafeFile.h"

#include <wx/dcgraph.h>
#include <wx/dcsvg.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <cairo.h>

#include <iterator>

namespace {

const PictureFormat kFormats[] = {PictureFormat::Bmp, PictureFormat::Png, PictureFormat::Svg,
                                  PictureFormat::Pdf};

bool WriteBytes(const std::string& bytes, const wxString& path, std::string& error) {
    return WriteFileSafely(std::string(path.fn_str()), bytes, &error);
}

bool WriteImage(const wxBitmap& picture, const wxString& path, wxBitmapType type,
                std::string& error) {
    if (!picture.IsOk()) {
        error = "the graph has no picture";
        return false;
    }
    wxImage image = picture.ConvertToImage();
    // A plain 24-bit picture: what Word and Excel read everywhere.
    if (image.HasAlpha())
        image.ClearAlpha();
    if (type == wxBITMAP_TYPE_BMP)
        image.SetOption(wxIMAGE_OPTION_BMP_FORMAT, wxBMP_24BPP);
    if (type == wxBITMAP_TYPE_PNG && !wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxMemoryOutputStream encoded;
    {
        wxLogNull quiet; // the caller reports
        if (!image.SaveFile(encoded, type)) {
            error = "cannot encode the picture";
            return false;
        }
    }
    std::string bytes(encoded.GetLength(), '\0');
    encoded.CopyTo(&bytes[0], bytes.size());
    return WriteBytes(bytes, path, error);
}

// The layers drawn with the canvas centre at the origin, on a background of the canvas's own.
void DrawCanvas(mpWindow& canvas, wxDC& dc) {
    const int w = canvas.GetScreenWidth();
    const int h = canvas.GetScreenHeight();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(canvas.GetBackgroundColour()));
    dc.DrawRectangle(0, 0, w, h);
    dc.SetDeviceOrigin(w >> 1, h >> 1);
    canvas.DrawLayers(dc);
    dc.SetDeviceOrigin(0, 0);
}

bool HasSize(const mpWindow& canvas, std::string& error) {
    if (canvas.GetScreenWidth() > 0 && canvas.GetScreenHeight() > 0)
        return true;
    error = "the graph has no picture";
    return false;
}

} // namespace

wxString PictureWildcard() {
    return _("Soubor obrázku (*.bmp)|*.bmp|"
             "Obrázek PNG (*.png)|*.png|"
             "Obrázek SVG (*.svg)|*.svg|"
             "Dokument PDF (*.pdf)|*.pdf");
}

wxString PictureExtension(PictureFormat format) {
    switch (format) {
    case PictureFormat::Bmp:
        break;
    case PictureFormat::Png:
        return ".png";
    case PictureFormat::Svg:
        return ".svg";
    case PictureFormat::Pdf:
        return ".pdf";
    }
    return ".bmp";
}

PictureFormat ChosenPictureFormat(int filterIndex, const wxString& path) {
    const wxString ext = "." + wxFileName(path).GetExt().Lower();
    for (PictureFormat f : kFormats)
        if (ext == PictureExtension(f))
            return f;
    if (filterIndex >= 0 && filterIndex < static_cast<int>(std::size(kFormats)))
        return kFormats[filterIndex];
    return PictureFormat::Bmp;
}

bool WriteBmpFile(const wxBitmap& picture, const wxString& path, std::string& error) {
    return WriteImage(picture, path, wxBITMAP_TYPE_BMP, error);
}

bool WritePngFile(const wxBitmap& picture, const wxString& path, std::string& error) {
    return WriteImage(picture, path, wxBITMAP_TYPE_PNG, error);
}

bool WriteSvgFile(mpWindow& canvas, const wxString& path, std::string& error) {
    if (!HasSize(canvas, error))
        return false;
    // wxSVGFileDC writes its own file; it goes to a temporary name that replaces the target
    // only once it is complete.
    const wxString temp = path + ".part";
    {
        wxLogNull quiet;
        // At 96 dots per inch a viewer shows one canvas pixel as one CSS pixel.
        wxSVGFileDC dc(temp, canvas.GetScreenWidth(), canvas.GetScreenHeight(), 96,
                       wxFileName(path).GetName());
        if (!dc.IsOk()) {
            error = "cannot create the file";
            return false;
        }
        DrawCanvas(canvas, dc);
    }
    wxFFile check(temp, "rb");
    if (!check.IsOpened() || check.Length() <= 0) {
        wxRemoveFile(temp);
        error = "cannot write the file";
        return false;
    }
    check.Close();
    if (!wxRenameFile(temp, path, true)) {
        wxRemoveFile(temp);
        error = "cannot replace the file";
        return false;
    }
    return true;
}

bool WritePdfFile(mpWindow& canvas, const wxString& path, std::string& error) {
    if (!HasSize(canvas, error))
        return false;
    // One pixel of the canvas is one point of the page.
    return WritePdfPage(
        canvas.GetScreenWidth(), canvas.GetScreenHeight(),
        [&canvas](cairo_t* cr) {
            wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetCairoRenderer();
            wxGraphicsContext* gc =
                renderer ? renderer->CreateContextFromNativeContext(cr) : nullptr;
            if (gc) {
                wxGCDC dc(gc);
                DrawCanvas(canvas, dc);
            }
        },
        std::string(path.fn_str()), error);
}
