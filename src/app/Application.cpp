#include "app/Application.h"

#include "app/Images.h"
#include "app/MainFrame.h"

bool Application::OnInit() {
    auto* frame = new MainFrame(wxString::FromUTF8("Bez názvu"), wxDefaultPosition,
                                wxSize(440, 440));
    frame->SetIcon(AppIcon());
    frame->Show(true);
    SetTopWindow(frame);
    return true;
}
