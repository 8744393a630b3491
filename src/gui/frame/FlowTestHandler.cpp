#include "frame/MainFrame.h"
#include "dialogs/FlowTestDialog.h"
#include "i18n/Translate.h"

#include <wx/msgdlg.h>

namespace {
bool ShowsRecording(const MainFrame& frame) {
    return frame.m_selected >= 0 && frame.m_selected < static_cast<int>(frame.m_workspace.size());
}
} // namespace

// One flow test at a time: asking again starts over with the recording shown now.
void MainFrame::OnFlowTest(wxCommandEvent&) {
    if (!ShowsRecording(*this)) {
        wxMessageBox(_("Není zobrazen žádný záznam. Vyberte záznam v seznamu."), _("Message"), wxOK,
                     this);
        return;
    }
    if (wxWindow* open = wxWindow::FindWindowByName(kFlowTestDialogName, this))
        open->Close(true);
    const Storage& shown = m_workspace[m_selected];
    auto* dialog = new FlowTestDialog(this, *m_plot, shown, shown.flowUnit);
    dialog->KeepBandsOn(m_graph);
    dialog->Show();
}

void MainFrame::OnUpdateFlowTest(wxUpdateUIEvent& event) {
    event.Enable(ShowsRecording(*this));
}
