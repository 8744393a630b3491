// The start-up yardstick: a wxWidgets frame with nothing in it, of the size given on the
// command line (the main window's, which the benchmark reads from the program), that ends
// itself after its first paint the way the program does under PULVANE_EXIT_AFTER_PAINT.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <cstdio>
#include <cstdlib>

class MinimalApp : public wxApp {
public:
    bool OnInit() override {
        wxSize size(1110, 640);
        if (argc == 3)
            size = wxSize(std::atoi(argv[1].utf8_str()), std::atoi(argv[2].utf8_str()));
        auto* frame = new wxFrame(nullptr, wxID_ANY, "yardstick", wxDefaultPosition, size);
        frame->Bind(wxEVT_PAINT, [this, frame](wxPaintEvent& event) {
            event.Skip();
            if (m_painted)
                return;
            m_painted = true;
            const wxSize shown = frame->GetSize();
            auto* timer = new wxTimer;
            timer->Bind(wxEVT_TIMER, [shown](wxTimerEvent&) {
                std::printf("%dx%d\n", shown.x, shown.y);
                std::fflush(nullptr);
                std::_Exit(0);
            });
            timer->StartOnce(0);
        });
        frame->Show(true);
        return true;
    }

private:
    bool m_painted = false;
};

wxIMPLEMENT_APP(MinimalApp);
