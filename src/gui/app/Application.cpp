#include "app/Application.h"
#include "files/FileNameBytes.h"

#include "app/Images.h"
#include "app/TitledLog.h"
#include "dialogs/OldRegisterDialog.h"
#include "frame/MainFrame.h"
#include "i18n/Language.h"
#include "i18n/Translate.h"

#include <wx/filename.h>
#include <wx/timer.h>
#include <wx/translation.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>

namespace {

// For measuring the start-up (bench/gui_startup.cpp): the process ends as soon as the main
// window has painted for the first time, without saving anything, and prints the window's
// size ("1173x623") for the bare frame the benchmark compares it with. The whole window is
// painted in one pass of the toolkit; a timer of no delay fires right after that pass, ahead
// of the work queued for after the start (the tips, the offers), which is not the first paint.
void ExitAfterFirstPaint(wxWindow* top) {
    auto painted = std::make_shared<bool>(false);
    std::function<void(wxWindow*)> watch = [&](wxWindow* window) {
        window->Bind(wxEVT_PAINT, [painted, top](wxPaintEvent& event) {
            event.Skip();
            if (*painted)
                return;
            *painted = true;
            const wxSize size = top->GetSize();
            auto* timer = new wxTimer;
            timer->Bind(wxEVT_TIMER, [size](wxTimerEvent&) {
                std::printf("%dx%d\n", size.x, size.y);
                std::fflush(nullptr);
                std::_Exit(0);
            });
            timer->StartOnce(0);
        });
        for (wxWindow* child : window->GetChildren())
            watch(child);
    };
    watch(top);
}

} // namespace

MainFrame* CreateMainWindow() {
    return new MainFrame(_("Bez názvu"), wxDefaultPosition, wxSize(440, 440));
}

MainFrame* StartMainWindow(const ProgramStart& start) {
    // The file is read while the window is built; only the finished read reaches the window.
    const wxString path = start.file.empty() ? wxString() : FileNameText(start.file);
    std::future<WorkspaceOpening> reading;
    if (!start.file.empty())
        reading = StartOpeningWorkspaceFile(FileNameBytes(path));
    MainFrame* frame = CreateMainWindow();
    if (start.virtualLogger)
        frame->SetStatusText(_("Virtuální logger"), 1);
    if (reading.valid()) {
        WorkspaceOpening read = reading.get();
        if (frame->ReadWorkspace(path, &read))
            frame->SetTitle(wxFileName(path).GetFullName());
    }
    return frame;
}

namespace {
ProgramStart g_start;
} // namespace

void Application::SetStart(const ProgramStart& start) {
    g_start = start;
}

bool Application::OnInit() {
    SetUpWindowTranslations();
    delete wxLog::SetActiveTarget(new TitledLogGui);
    MainFrame* frame = StartMainWindow(g_start);
    frame->SetIcons(AppIcons());
    if (std::getenv("PULVANE_EXIT_AFTER_PAINT"))
        ExitAfterFirstPaint(frame);
    frame->Show(true);
    SetTopWindow(frame);
    // Once the window is up: a register an earlier version kept elsewhere.
    frame->CallAfter([frame] { OfferOldRegisterAtStart(frame); });
    return true;
}
