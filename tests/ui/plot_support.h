#pragma once
// A canvas in a frame for the plot tests, painted into memory bitmaps.

#include "plot/mpLayers.h"
#include "plot/mpWindow.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <vector>

// Records the context menu instead of opening it.
class MenuWatchingCanvas : public mpWindow {
public:
    using mpWindow::mpWindow;
    int menuOpened = 0;
    wxPoint menuAt;

protected:
    void PopContextMenu(const wxPoint& at) override {
        ++menuOpened;
        menuAt = at;
    }
};

class PlotFixture : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "plot");
        canvas = new MenuWatchingCanvas(frame, wxID_ANY);
        frame->SetClientSize(400, 300);
        canvas->SetSize(0, 0, 400, 300);
        // Layers draw relative to the screen size of the last paint.
        Paint(400, 300);
    }
    void TearDown() override { delete frame; }

    // One paint as the paint event does it, into a fresh bitmap.
    wxImage Paint(int width, int height) {
        wxBitmap bitmap(width, height, 24);
        {
            wxMemoryDC dc(bitmap);
            canvas->PaintOn(dc);
        }
        return bitmap.ConvertToImage();
    }

    static wxMouseEvent Mouse(wxEventType type, int x, int y) {
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = y;
        return event;
    }

    wxFrame* frame = nullptr;
    MenuWatchingCanvas* canvas = nullptr;
};

// A pixel that something was drawn on (the background is white).
inline bool Ink(const wxImage& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight())
        return false;
    return image.GetRed(x, y) < 200 || image.GetGreen(x, y) < 200 || image.GetBlue(x, y) < 200;
}

inline int InkInRect(const wxImage& image, const wxRect& r) {
    int n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            n += Ink(image, x, y);
    return n;
}

inline int DifferentPixels(const wxImage& a, const wxImage& b) {
    int n = 0;
    const unsigned char* p = a.GetData();
    const unsigned char* q = b.GetData();
    const int count = a.GetWidth() * a.GetHeight();
    for (int i = 0; i < count; ++i, p += 3, q += 3)
        n += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
    return n;
}

inline std::vector<float> Range(int n, float start = 0, float step = 1) {
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = start + i * step;
    return v;
}
