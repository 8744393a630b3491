// The Edit menu: undo and redo of the edits of the recordings, the window's title with its
// unsaved mark, and the edit a drag of the graph's text box makes.
#include "app/CommandIds.h"
#include "frame/MainFrame.h"
#include "plot/mpLayers.h"
#include "plot/mpWindow.h"
#include "recordings/Commands.h"
#include "i18n/Translate.h"

#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <algorithm>

bool MainFrame::ApplyEdit(std::unique_ptr<Command> edit) {
    if (!edit)
        return false;
    const long row = edit->Row();
    if (!m_session.Apply(std::move(edit)))
        return false;
    ShowEdited(row);
    return true;
}

void MainFrame::ShowEdited(long row) {
    RefreshRecordingList();
    const long count = m_list->GetItemCount();
    if (count == 0) {
        wxListEvent none;
        OnListItemDeselected(none);
        ShowFilterButton(nullptr);
        ForgetLiveReadouts();
        return;
    }
    // The row before takes the place of a deleted one, so that the edit commands and the
    // export act on the recording the graph draws.
    long shown = m_session.Selected();
    if (!m_session.Has(shown))
        shown = std::clamp(row - 1, 0L, count - 1);
    m_list->Focus(shown);
    m_list->Select(shown);
    m_list->EnsureVisible(shown);
    ShowRecording(static_cast<int>(shown));
    ForgetLiveReadouts();
}

void MainFrame::OnUndo(wxCommandEvent&) {
    // Ctrl+Z arrives also while the menu item is disabled.
    if (const Command* undone = m_session.Undo())
        ShowEdited(undone->Row());
    else
        wxBell();
}

void MainFrame::OnRedo(wxCommandEvent&) {
    if (const Command* redone = m_session.Redo())
        ShowEdited(redone->Row());
    else
        wxBell();
}

void MainFrame::UpdateEditMenu() {
    if (!m_editMenu)
        return;
    const UndoStack& edits = m_session.Edits();
    const wxString undo =
        (edits.CanUndo() ? wxString::Format(_("Zpět: %s"), edits.UndoName()) : _("Zpět")) +
        "\tCtrl+Z";
    const wxString redo =
        (edits.CanRedo() ? wxString::Format(_("Znovu: %s"), edits.RedoName()) : _("Znovu")) +
        "\tCtrl+Y";
    // Live samples tell the session of every change: only what differs is set again.
    if (m_editMenu->GetLabel(ID_UNDO) != undo)
        m_editMenu->SetLabel(ID_UNDO, undo);
    if (m_editMenu->GetLabel(ID_REDO) != redo)
        m_editMenu->SetLabel(ID_REDO, redo);
    if (m_editMenu->IsEnabled(ID_UNDO) != edits.CanUndo())
        m_editMenu->Enable(ID_UNDO, edits.CanUndo());
    if (m_editMenu->IsEnabled(ID_REDO) != edits.CanRedo())
        m_editMenu->Enable(ID_REDO, edits.CanRedo());
}

void MainFrame::SetTitle(const wxString& name) {
    m_titleName = name;
    // The mark goes where closing would ask about unsaved recordings (MayDiscard).
    const bool unsaved = !m_session.Saved() && !m_session.Empty();
    const wxString title = unsaved ? "*" + name : name;
    if (GetTitle() != title)
        wxFrame::SetTitle(title);
}

void MainFrame::OnSessionChanged() {
    SetTitle(m_titleName);
    UpdateEditMenu();
}

void MainFrame::OnBoxDropped(wxCommandEvent&) {
    if (!m_noteDrag)
        return;
    const NoteDragStart from = *m_noteDrag;
    m_noteDrag.reset();
    Storage* shown = m_session.SelectedRecording();
    if (!shown || shown->GetUid() != from.uid)
        return;
    // The box's place followed the drag as it went; the edit takes it from where it began,
    // and the graph already shows it where it ended.
    const int x = shown->textBoxX, y = shown->textBoxY;
    shown->textBoxX = from.x;
    shown->textBoxY = from.y;
    if (!m_session.Apply(edits::MoveTextBox(m_session.Selected(), x, y))) {
        shown->textBoxX = x;
        shown->textBoxY = y;
    }
}
