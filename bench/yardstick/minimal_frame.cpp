// The start-up yardstick: a wxWidgets frame of the main window's size with nothing in it,
// which ends itself after its first paint, as the program does under PULVANE_EXIT_AFTER_PAINT.
#include <wx/app.h>
#include <wx/frame.h>

#include <cstdio>
#include <cstdlib>

class MinimalApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame =
            new wxFrame(nullptr, wxID_ANY, "yardstick", wxDefaultPosition, wxSize(1110, 640));
        frame->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            event.Skip();
            CallAfter([] {
                std::fflush(nullptr);
                std::_Exit(0);
            });
        });
        frame->Show(true);
        return true;
    }
};

wxIMPLEMENT_APP(MinimalApp);
