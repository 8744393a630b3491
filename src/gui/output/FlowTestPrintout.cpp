/*
 * Prints a flow test report as a single picture. The page size fixes the largest area with the
 * report's proportions, the report is rendered into a cairo pixel buffer of limited width, and the
 * pixels are copied into a wxImage that is scaled up and centred on the page. The printout holds
 * its own copy of the report, so the caller's may change or go away.
 */
#include "output/FlowTestPrintout.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

FlowTestPrintout::FlowTestPrintout(const wxString& title, const FlowTestReport& r)
    : wxPrintout(title), report(r) {}

void FlowTestPrintout::GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo) {
    *minPage = *maxPage = *selPageFrom = *selPageTo = 1;
}

int ReportRenderWidth(int pageWidth) {
    const int limit = static_cast<int>(kReportPageWidth / 72.0 * 200.0);
    // The lower bound keeps the picture at least one pixel wide.
    return std::clamp(pageWidth, 1, limit);
}

bool FlowTestPrintout::OnPrintPage(int) {
    wxDC* dc = GetDC();
    if (!dc)
        return false;
    int w = 0, h = 0;
    dc->GetSize(&w, &h);
    if (w <= 0 || h <= 0)
        return false;
    // The whole A4 page is the report; a page of another shape gets it at its full width or
    // height, whichever fits.
    const double fit = std::min(w / kReportPageWidth, h / kReportPageHeight);
    const int pageW = static_cast<int>(kReportPageWidth * fit);
    const int pageH = static_cast<int>(kReportPageHeight * fit);
    const int pixelsW = ReportRenderWidth(pageW);
    const int pixelsH =
        static_cast<int>(std::lround(pixelsW * kReportPageHeight / kReportPageWidth));

    int stride = 0;
    const std::vector<unsigned char> pixels =
        RenderFlowTestReport(report, pixelsW, pixelsH, stride);
    // The image is left uncleared because the loop writes every pixel.
    wxImage image(pixelsW, pixelsH, false);
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < pixelsH; ++y) {
        // Rows are found by stride, since cairo may pad them.
        const unsigned char* row = pixels.data() + static_cast<size_t>(y) * stride;
        for (int x = 0; x < pixelsW; ++x, rgb += 3) {
            // cairo's RGB24 pixel is a native-endian 32-bit word 0x00RRGGBB.
            uint32_t word = 0;
            std::memcpy(&word, row + 4 * x, 4);
            rgb[0] = static_cast<unsigned char>(word >> 16);
            rgb[1] = static_cast<unsigned char>(word >> 8);
            rgb[2] = static_cast<unsigned char>(word);
        }
    }
    // This is 1 until the width limit applies and larger beyond it. The origin is in device units,
    // so the centring uses the page sizes and not the pixel sizes.
    const double scale = static_cast<double>(pageW) / pixelsW;
    dc->SetUserScale(scale, scale);
    dc->SetDeviceOrigin((w - pageW) / 2, (h - pageH) / 2);
    dc->DrawBitmap(wxBitmap(image), 0, 0);
    dc->SetDeviceOrigin(0, 0);
    dc->SetUserScale(1, 1);
    return true;
}
