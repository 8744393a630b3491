/*
 * Draws the chart into a memory image with cairo and copies that to the window. SetChart stores a
 * chart and requests a repaint; OnPaint then calls Picture, which renders m_chart afresh at the
 * current client size. Nothing is cached, so a resize needs no extra step.
 */
#include "dialogs/SupplyChartPanel.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
// Chart units per pixel: the chart is laid out for a page in points, a little larger on screen.
constexpr double kScale = 1.45;
} // namespace

SupplyChartPanel::SupplyChartPanel(wxWindow* parent, const wxSize& size)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxFULL_REPAINT_ON_RESIZE, "supplyChart") {
    // wxAutoBufferedPaintDC requires this background style; the bitmap covers the whole client
    // area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(size);
    Bind(wxEVT_PAINT, &SupplyChartPanel::OnPaint, this);
}

void SupplyChartPanel::SetChart(SupplyChart chart) {
    m_chart = std::move(chart);
    Refresh(false);
}

wxImage SupplyChartPanel::Picture() const {
    const wxSize size = GetClientSize();
    // A window without area still gets one pixel, so neither cairo nor wxImage is given a zero
    // size.
    const int w = std::max(size.x, 1), h = std::max(size.y, 1);
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, w);
    // White where the chart draws nothing. The surface uses this memory directly, so the vector
    // must outlive it.
    std::vector<unsigned char> pixels(static_cast<size_t>(stride) * h, 0xFF);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_RGB24, w, h, stride);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, kScale, kScale);
    // The size is divided by the scale already set: 725 pixels are 500 chart units.
    DrawSupplyChart(cr, 0, 0, w / kScale, h / kScale, m_chart);
    cairo_destroy(cr);
    // Completes pending drawing before the pixels are read.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);

    wxImage image(w, h, false);
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = pixels.data() + static_cast<size_t>(y) * stride;
        for (int x = 0; x < w; ++x, rgb += 3) {
            // cairo's RGB24 pixel is a native-endian 32-bit word 0x00RRGGBB.
            uint32_t word = 0;
            std::memcpy(&word, row + 4 * x, 4);
            rgb[0] = static_cast<unsigned char>(word >> 16);
            rgb[1] = static_cast<unsigned char>(word >> 8);
            rgb[2] = static_cast<unsigned char>(word);
        }
    }
    return image;
}

void SupplyChartPanel::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.DrawBitmap(wxBitmap(Picture()), 0, 0);
}
