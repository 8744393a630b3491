#include "frame/MainFrame.h"
#include "dialogs/HydrantsWindow.h"
#include "recordings/Commands.h"

#include <wx/listctrl.h>
#include <wx/log.h>

// One Hydrants window at a time; a test opened from it joins the recordings at the top and is
// shown in the graph.
void MainFrame::OnHydrants(wxCommandEvent&) {
    if (wxWindow* open = wxWindow::FindWindowByName(kHydrantsWindowName, this)) {
        open->Raise();
        return;
    }
    int months = 12, fall = 20;
    std::string error;
    const std::string location = ProgramRegisterLocation(error, &months, &fall);
    if (location.empty()) {
        wxLogError("%s", wxString::FromUTF8(error));
        return;
    }
    auto* window = new HydrantsWindow(this, location, months,
                                      [this](Storage&& recording) { AddRecording(std::move(recording)); });
    window->SetWorkspaceFile([this] { return m_session.FileName(); });
    window->SetFallPercent(fall);
    // An earlier test of the hydrant over the shown recording, lined up where both flow.
    window->SetCompareRecording([this](Storage&& recording) {
        CompareWithRecording(std::move(recording), AlignAt::FlowingBand);
    });
    window->Show();
}

void MainFrame::AddRecording(Storage&& recording) {
    // On top, as a live run's new recording goes; an edit that Undo takes back.
    ApplyEdit(edits::Insert(0, std::move(recording)));
}
