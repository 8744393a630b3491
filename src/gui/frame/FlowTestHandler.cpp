/*
 * Opens the flow test dialog on the selected recording, after asking one already open to close,
 * and enables the command only while a recording is selected.
 */
#include "frame/MainFrame.h"
#include "dialogs/FlowTestDialog.h"
#include "i18n/Translate.h"

#include <wx/msgdlg.h>

// One flow test at a time: asking again starts over with the recording shown now.
void MainFrame::OnFlowTest(wxCommandEvent&) {
    if (!m_session.SelectedRecording()) {
        wxMessageBox(_("Není zobrazen žádný záznam. Vyberte záznam v seznamu."), _("Message"), wxOK,
                     this);
        return;
    }
    if (wxWindow* open = wxWindow::FindWindowByName(kFlowTestDialogName, this))
        open->Close(true);
    const Storage& shown = *m_session.SelectedRecording();
    auto* dialog = new FlowTestDialog(this, *m_plot, shown, shown.Units().flow);
    dialog->KeepBandsOn(m_graph);
    // Asks the session at each call, so a file name changed while the dialog is open is seen.
    dialog->SetWorkspaceFile([this] { return m_session.FileName(); });
    dialog->Show();
}

void MainFrame::OnUpdateFlowTest(wxUpdateUIEvent& event) {
    event.Enable(m_session.SelectedRecording() != nullptr);
}
