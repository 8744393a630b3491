#include "app/Application.h"

#include "app/Images.h"
#include "app/MainFrame.h"

MainFrame* CreateMainWindow() {
    return new MainFrame(wxString::FromUTF8("Bez názvu"), wxDefaultPosition, wxSize(440, 440));
}

bool Application::OnInit() {
    MainFrame* frame = CreateMainWindow();
    frame->SetIcons(AppIcons());
    frame->Show(true);
    SetTopWindow(frame);
    return true;
}
