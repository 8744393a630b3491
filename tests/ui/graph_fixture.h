#pragma once
// The main window with its graph, recordings built in the test, and helpers to paint the canvas
// and to click on it as the mouse would.

#include "settings/AppSettings.h"
#include "app/Application.h"
#include "app/ArdoButton.h"
#include "frame/MainFrame.h"
#include "ui/FrameAccess.h"
#include "plot/mpLayers.h"
#include "plot/mpWindow.h"
#include "recordings/Storage.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/listctrl.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace graphtest {

inline wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}

// Samples one second apart starting at 1 s, volume accumulated in litres from L/min.
inline Storage MakeRecording(const char* title, const std::vector<float>& flows,
                             const std::vector<float>& pressures,
                             const char* startText = "05/06/2024 10:00:00") {
    Storage s(startText, 1000, 1, false, 0, 1);
    s.SetTitle(title);
    float volume = 0;
    for (size_t i = 0; i < flows.size(); ++i) {
        volume += flows[i] / 60.0f;
        s.time.push_back(static_cast<float>(i + 1));
        s.flow.push_back(flows[i]);
        s.pressure.push_back(i < pressures.size() ? pressures[i] : 0.0f);
        s.volume.push_back(volume);
    }
    s.sampleCount = static_cast<int32_t>(flows.size());
    s.volumeTotal = volume;
    return s;
}

// The pressed look: the resting picture is the pressed one.
inline bool LooksPressed(const wxArdoButton* button) {
    const wxImage normal = button->GetDrawnImage(wxArdoButton::Normal).ConvertToImage();
    const wxImage pressed = button->GetDrawnImage(wxArdoButton::Selected).ConvertToImage();
    return normal.GetSize() == pressed.GetSize() &&
           std::memcmp(normal.GetData(), pressed.GetData(),
                       static_cast<size_t>(normal.GetWidth()) * normal.GetHeight() * 3) == 0;
}

class GraphWindow : public ::testing::Test {
protected:
    void Open(const std::vector<std::string>& settings = {"1", "98", "0", "0", "0", "0", "0"}) {
        WriteTestSettings(settings);
        frame = CreateMainWindow();
        frame->SetSize(wxSize(1200, 760));
        frame->Show();
        for (int i = 0; i < 5; ++i)
            wxYield();
    }
    void TearDown() override {
        if (frame && !frame->IsBeingDeleted()) {
            frame->Session().MarkSaved();
            frame->Destroy();
        }
        wxTheApp->ProcessIdle();
        TheSettings() = AppSettings();
    }

    int Add(Storage s) {
        frame->Session().Recordings().push_back(std::move(s));
        frame->RefreshRecordingList();
        return static_cast<int>(frame->Session().Recordings().size()) - 1;
    }

    mpWindow& Plot() { return *Inside(frame).m_plot; }

    // One paint of the canvas at its client size, as the screen would get it.
    wxImage Paint() {
        const wxSize size = Plot().GetClientSize();
        wxBitmap bitmap(size.x, size.y, 24);
        {
            wxMemoryDC dc(bitmap);
            Plot().PaintOn(dc);
        }
        return bitmap.ConvertToImage();
    }

    std::vector<mpLayer*> Layers() {
        std::vector<mpLayer*> layers;
        for (const auto& entry : Plot().GetLayers())
            layers.push_back(entry.second);
        return layers;
    }

    // The window x at which the canvas shows abscissa t (after a paint has set the size).
    int WindowX(double t) {
        return static_cast<int>(std::lround((t - Plot().GetCenterX()) * Plot().GetScaleX())) +
               Plot().GetScreenWidth() / 2;
    }

    // A left click at window point (x, y), then the paint it asks for.
    wxImage ClickAt(int x, int y) {
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.m_x = x;
        down.m_y = y;
        down.m_leftDown = true;
        Plot().OnMouseLeftDown(down);
        return Paint();
    }

    // A left-button drag step to window point (x, y), then its paint.
    wxImage DragTo(int x, int y) {
        wxMouseEvent move(wxEVT_MOTION);
        move.m_x = x;
        move.m_y = y;
        move.m_leftDown = true;
        Plot().OnMouseMotion(move);
        return Paint();
    }

    void Command(void (MainFrame::*handler)(wxCommandEvent&), int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        (frame->*handler)(event);
    }

    MainFrame* frame = nullptr;
};

// Pixels of a colour (within a small tolerance) in a region of an image.
inline int CountColour(const wxImage& image, const wxColour& colour, const wxRect& region) {
    int count = 0;
    const wxRect r = region.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            if (std::abs(image.GetRed(x, y) - colour.Red()) < 8 &&
                std::abs(image.GetGreen(x, y) - colour.Green()) < 8 &&
                std::abs(image.GetBlue(x, y) - colour.Blue()) < 8)
                ++count;
    return count;
}

inline int CountColour(const wxImage& image, const wxColour& colour) {
    return CountColour(image, colour, wxRect(0, 0, image.GetWidth(), image.GetHeight()));
}

} // namespace graphtest
