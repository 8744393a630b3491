#include "output/PictureFile.h"
#include "files/FileNameBytes.h"

#include "i18n/Translate.h"
#include "report/PdfPage.h"
#include "plot/mpWindow.h"
#include "files/SafeFile.h"
#include "formats/Verify.h"

#include <wx/dcgraph.h>
#include <wx/dcscreen.h>
#include <wx/dcsvg.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <cairo.h>
#ifdef __WXGTK__
#include <gdk/gdk.h>
#endif

#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

// The order must match the filters in PictureWildcard, because ChosenPictureFormat uses the
// dialog's filter index as an index here.
const PictureFormat kFormats[] = {PictureFormat::Bmp, PictureFormat::Png, PictureFormat::Svg,
                                  PictureFormat::Pdf};

bool WriteBytes(const std::string& bytes, const wxString& path, std::string& error,
                const SafeFile::Check& check) {
    return WriteFileSafely(FileNameBytes(path), bytes, &error, nullptr, SafeFile::Lines::AsWritten,
                           check);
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
    const int w = image.GetWidth(), h = image.GetHeight();
    return WriteBytes(bytes, path, error,
                      [type, w, h](const std::string& temporary, std::string& why) {
                          return type == wxBITMAP_TYPE_BMP ? VerifyBmpFile(temporary, w, h, why)
                                                           : VerifyPngFile(temporary, w, h, why);
                      });
}

// The layers drawn with the canvas centre at the origin, on a background of the canvas's own.
void DrawCanvas(mpWindow& canvas, wxDC& dc) {
    const int w = canvas.GetScreenWidth();
    const int h = canvas.GetScreenHeight();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(canvas.GetBackgroundColour()));
    // The background is measured from the corner, so it must be drawn before the origin moves to
    // the centre for the layers.
    dc.DrawRectangle(0, 0, w, h);
    dc.SetDeviceOrigin(w >> 1, h >> 1);
    canvas.DrawLayers(dc);
    dc.SetDeviceOrigin(0, 0);
}

// wxSVGFileDC draws its text at 96 DPI and measures it on a screen context with the font
// shrunk by the screen's resolution over 96. Under GTK that context draws in the window's
// logical pixels (so a doubled screen, GDK_SCALE=2, halves every measure) and enlarges fonts by
// GTK's font resolution (GDK_DPI_SCALE, Xft.dpi): while the file is drawn, the font resolution
// is the screen's, so that the measures are the file's, and the graph keeps the draw scale of
// its window.
class SvgTextMeasure {
public:
    explicit SvgTextMeasure(mpWindow& canvas)
        : m_canvas(canvas), m_chosen(canvas.GetChosenDrawScale()) {
        canvas.SetDrawScale(canvas.GetDrawScale());
#ifdef __WXGTK__
        m_screen = gdk_screen_get_default();
        m_wanted = wxScreenDC().GetPPI().y;
        if (m_screen) {
            m_resolution = gdk_screen_get_resolution(m_screen);
            if (m_wanted > 0 && m_resolution != m_wanted)
                gdk_screen_set_resolution(m_screen, m_wanted);
        }
#endif
    }
    ~SvgTextMeasure() {
#ifdef __WXGTK__
        if (m_screen && m_wanted > 0 && m_resolution != m_wanted)
            gdk_screen_set_resolution(m_screen, m_resolution);
#endif
        m_canvas.SetDrawScale(m_chosen);
    }
    SvgTextMeasure(const SvgTextMeasure&) = delete;
    SvgTextMeasure& operator=(const SvgTextMeasure&) = delete;

private:
    mpWindow& m_canvas;
    double m_chosen;
#ifdef __WXGTK__
    GdkScreen* m_screen = nullptr;
    double m_resolution = -1;
    double m_wanted = 96;
#endif
};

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
    // A known extension in the name wins over the filter: "graf.PNG" is saved as PNG whichever
    // filter is set. A name without an extension gives just ".", which matches nothing, so "graf"
    // with filter 2 becomes SVG. The path itself is not changed here.
    const wxString ext = "." + wxFileName(path).GetExt().Lower();
    for (PictureFormat f : kFormats)
        if (ext == PictureExtension(f))
            return f;
    if (filterIndex >= 0 && filterIndex < static_cast<int>(std::size(kFormats)))
        return kFormats[filterIndex];
    // Reached when neither the extension nor the filter index names a format.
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
    // wxSVGFileDC writes its own file: SafeFile's temporary one beside the target, which
    // replaces the target once it is synced and reads back as a whole SVG document.
    SafeFile file(FileNameBytes(path));
    if (!file.Open()) {
        error = file.Error();
        return false;
    }
    file.HandOver();
    {
        wxLogNull quiet;
        // At 96 dots per inch a viewer shows one canvas pixel as one CSS pixel.
        wxSVGFileDC dc(wxString(file.TemporaryPath().c_str(), *wxConvFileName),
                       canvas.GetScreenWidth(), canvas.GetScreenHeight(), 96,
                       wxFileName(path).GetName());
        if (!dc.IsOk()) {
            error = "cannot create the file";
            return false;
        }
        SvgTextMeasure text(canvas);
        DrawCanvas(canvas, dc);
    }
    if (!file.Commit(VerifySvgFile)) {
        error = file.Error();
        return false;
    }
    return true;
}

bool WritePdfPicture(const wxBitmap& picture, const wxString& path, std::string& error) {
    if (!picture.IsOk()) {
        error = "the graph has no picture";
        return false;
    }
    const wxImage image = picture.ConvertToImage();
    const int w = image.GetWidth(), h = image.GetHeight();
    cairo_surface_t* pixels = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    // cairo reports a failed creation through the surface's status and not by a null pointer, and
    // such a surface may still be destroyed.
    if (cairo_surface_status(pixels) != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(cairo_surface_status(pixels));
        cairo_surface_destroy(pixels);
        return false;
    }
    // cairo requires a flush before its pixels are written directly and a mark_dirty afterwards,
    // or it may go on using stale contents.
    cairo_surface_flush(pixels);
    unsigned char* data = cairo_image_surface_get_data(pixels);
    const int stride = cairo_image_surface_get_stride(pixels);
    const unsigned char* rgb = image.GetData();
    // wxImage packs its rows without padding, so rgb simply runs on, while each cairo row starts
    // at a multiple of stride. A pure red pixel, 255, 0, 0, becomes the word 0x00FF0000.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, rgb += 3) {
            // cairo's RGB24 pixel is a native-endian 32-bit word 0x00RRGGBB.
            const uint32_t word = (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
            std::memcpy(data + static_cast<size_t>(y) * stride + 4 * x, &word, 4);
        }
    cairo_surface_mark_dirty(pixels);
    const bool written = WritePdfPage(
        w, h,
        [pixels](cairo_t* cr) {
            cairo_set_source_surface(cr, pixels, 0, 0);
            // Nearest filtering keeps the pixel edges sharp instead of blending neighbours.
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            cairo_paint(cr);
        },
        FileNameBytes(path), error);
    // The drawing callback uses the surface through a plain pointer, so it is released only after
    // WritePdfPage has returned.
    cairo_surface_destroy(pixels);
    return written;
}

bool WritePdfFile(mpWindow& canvas, const wxBitmap& picture, const wxString& path,
                  std::string& error) {
    if (!HasSize(canvas, error))
        return false;
    // Without the toolkit's cairo drawing (wxMSW has none) the page would stay empty.
    wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetCairoRenderer();
    if (!renderer)
        return WritePdfPicture(picture, path, error);
    // Tells a page that was drawn from one written without content, which WritePdfPage's result
    // alone does not show.
    bool drawn = false;
    // One pixel of the canvas is one point of the page.
    const bool written = WritePdfPage(
        canvas.GetScreenWidth(), canvas.GetScreenHeight(),
        [&](cairo_t* cr) {
            wxGraphicsContext* gc = renderer->CreateContextFromNativeContext(cr);
            if (gc) {
                // The wxGCDC owns gc and deletes it at the end of this block, while cr is still
                // valid.
                wxGCDC dc(gc);
                DrawCanvas(canvas, dc);
                drawn = true;
            }
        },
        FileNameBytes(path), error);
    // No context could be made from cr, so the page just written is empty; the bitmap version is
    // written to the same path. If the writing itself failed, its error stands and no second
    // attempt is made.
    if (written && !drawn)
        return WritePdfPicture(picture, path, error);
    return written;
}
