/*
 * Lets the caller draw on a cairo PDF surface that collects its output in a string, then hands the
 * finished string to WriteFileSafely, with a check that the temporary file reads as one page.
 */
#include "report/PdfPage.h"

#include "files/SafeFile.h"
#include "formats/Verify.h"

#include <cairo-pdf.h>

namespace {
cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}
} // namespace

bool WritePdfPage(double width, double height, const std::function<void(cairo_t*)>& draw,
                  const std::string& path, std::string& error, int* errorCode) {
    if (errorCode)
        *errorCode = 0;
    // The page is made in memory first, so a drawing failure never touches the file.
    std::string bytes;
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(AppendToString, &bytes, width, height);
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    cairo_show_page(cr);
    // Read before cairo_destroy, since cr may not be used after it.
    const cairo_status_t drawn = cairo_status(cr);
    cairo_destroy(cr);
    // Finishing sends the rest of the PDF through AppendToString, so bytes is complete only from
    // here, and a failure at this stage shows in the surface's status, not in drawn.
    cairo_surface_finish(surface);
    const cairo_status_t finished = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (drawn != CAIRO_STATUS_SUCCESS || finished != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(drawn != CAIRO_STATUS_SUCCESS ? drawn : finished);
        return false;
    }
    return WriteFileSafely(path, bytes, &error, errorCode, SafeFile::Lines::AsWritten,
                           [](const std::string& temporary, std::string& why) {
                               return VerifyPdfFile(temporary, 1, why);
                           });
}
