/*
 * Opens the main window and applies the start options to it. SetStart stores a copy of the
 * options, and OnInit, which takes no arguments, reads that copy, so SetStart has an effect only
 * before OnInit runs. The file name replaces the default title only when ReadWorkspace succeeds.
 */
#include "app/Application.h"

#include "app/Images.h"
#include "app/MainFrame.h"

#include <wx/filename.h>
#include <wx/translation.h>

MainFrame* CreateMainWindow() {
    return new MainFrame(wxString::FromUTF8("Bez názvu"), wxDefaultPosition, wxSize(440, 440));
}

MainFrame* StartMainWindow(const ProgramStart& start) {
    MainFrame* frame = CreateMainWindow();
    if (start.virtualLogger)
        frame->SetStatusText(wxGetTranslation(wxString::FromUTF8("Virtuální logger")), 1);
    if (!start.file.empty()) {
        const wxString path(start.file.c_str(), *wxConvFileName);
        if (frame->ReadWorkspace(path))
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
    MainFrame* frame = StartMainWindow(g_start);
    frame->SetIcons(AppIcons());
    frame->Show(true);
    SetTopWindow(frame);
    return true;
}
