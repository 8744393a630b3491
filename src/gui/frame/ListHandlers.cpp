// The recordings list and the commands that edit a recording in place.
#include "analysis/RecordingSummary.h"
#include "analysis/RecordingSummaryText.h"
#include "i18n/NumberText.h"
#include "settings/AppSettings.h"
#include "app/ArdoButton.h"
#include "app/CommandIds.h"
#include "app/Images.h"
#include "frame/MainFrame.h"
#include "live/LiveSession.h"
#include "recordings/Commands.h"
#include "app/Question.h"
#include "settings/NumberEntry.h"
#include "graph/FilterDialog.h"
#include "units/UnitLabels.h"
#include "units/UnitTexts.h"
#include "i18n/Translate.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

namespace {
// The flow unit the graph shows this recording's flow in, for the text beside a flow value.
wxString FlowUnitText(const Storage& r) {
    const UnitTexts t = ComputeUnitTexts(r.Units(), true, false);
    return t.flowCurveUnit ? wxString(*t.flowCurveUnit).Strip(wxString::both) : wxString();
}

// The volume, peak flow and pressure range columns of a row, from the recording's samples as
// measured (its filter smooths the curves alone), in the units the window shows it in.
void ShowSummaryColumns(wxListView& list, long row, const Storage& r, const ShownUnits& units) {
    const RecordingSummary summary = Summarise(r);
    list.SetItem(row, 4, ShownNumber(units.Volume(r.GetTotalVolume()), 2));
    list.SetItem(row, 5, ShownDecimals(FormatPeakFlowColumn(summary, units)));
    list.SetItem(row, 6, ShownDecimals(FormatPressureRangeColumn(summary)));
}
// Widens each column whose header or texts do not fit it (larger fonts at a higher DPI, long
// titles); a column never narrows, so a width the user chose stays.
void FitColumnsToTexts(wxListView& list) {
    const int padding = list.FromDIP(8);
    for (int col = 0; col < list.GetColumnCount(); ++col) {
        wxListItem header;
        header.SetMask(wxLIST_MASK_TEXT);
        list.GetColumn(col, header);
        int widest = list.GetTextExtent(header.GetText()).x;
        for (long row = 0; row < list.GetItemCount(); ++row)
            widest = std::max(widest, list.GetTextExtent(list.GetItemText(row, col)).x);
        if (widest + padding > list.GetColumnWidth(col))
            list.SetColumnWidth(col, widest + padding);
    }
}
} // namespace

void MainFrame::SetUpRecordingList() {
    const AppSettings& s = TheSettings();
    m_list->InsertColumn(0, _("Nadpis"), wxLIST_FORMAT_LEFT, FromDIP(80));
    m_list->InsertColumn(1, _("Datum"), wxLIST_FORMAT_LEFT, FromDIP(80));
    m_list->InsertColumn(2, _("Čas"), wxLIST_FORMAT_LEFT, FromDIP(80));
    m_list->InsertColumn(3, _("Trvání"), wxLIST_FORMAT_LEFT, FromDIP(80));
    m_list->InsertColumn(4, VolumeColumnHeader(ShowFlowIn(s.Units(), m_shownFlowUnit).volume),
                         wxLIST_FORMAT_LEFT, FromDIP(150));
    m_list->InsertColumn(5, _("Špicka"), wxLIST_FORMAT_LEFT, FromDIP(80));
    m_list->InsertColumn(6, _("Tlak min–max"), wxLIST_FORMAT_LEFT, FromDIP(110));
    m_list->SetFont(wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
}

void MainFrame::RefreshRecordingList() {
    m_list->DeleteAllItems();
    for (size_t i = 0; i < m_session.Recordings().size(); ++i) {
        const Storage& r = m_session.Recordings()[i];
        const long row = static_cast<long>(i);
        m_list->InsertItem(row, ListTitle(r));
        const wxString& start = r.GetStartText();
        int blank = start.Find(' ');
        m_list->SetItem(row, 1, blank == wxNOT_FOUND ? start : start.Left(blank));
        m_list->SetItem(row, 2, blank == wxNOT_FOUND ? wxString() : start.Mid(blank + 1));
        m_list->SetItem(row, 3, FormatDuration(DurationSeconds(r)));
        ShowSummaryColumns(*m_list, row, r, ShownUnitsOf(r));
    }
    FitColumnsToTexts(*m_list);
}

void MainFrame::ShowFlowUnitColumns() {
    wxListItem header;
    header.SetText(VolumeColumnHeader(ShowFlowIn(TheSettings().Units(), m_shownFlowUnit).volume));
    m_list->SetColumn(4, header);
    if (static_cast<size_t>(m_list->GetItemCount()) != m_session.Recordings().size()) {
        RefreshRecordingList();
        return;
    }
    for (size_t i = 0; i < m_session.Recordings().size(); ++i) {
        const Storage& r = m_session.Recordings()[i];
        ShowSummaryColumns(*m_list, static_cast<long>(i), r, ShownUnitsOf(r));
    }
    FitColumnsToTexts(*m_list);
}

wxString MainFrame::ListTitle(const Storage& r) const {
    wxString title = ShownTitle(r.GetTitle());
    if (const std::optional<int> halfWidth = m_graph.Smoothing(r.GetUid()))
        title += " " + SmoothedMark(*halfWidth);
    return title;
}

void MainFrame::OnListItemSelected(wxListEvent& event) {
    if (m_list->GetSelectedItemCount() == 1) {
        // The filter acts on the focused row, so the selected row gets the focus first;
        // showing it sets the filter button to its smoothing.
        m_list->Focus(event.GetIndex());
        ShowRecording(static_cast<int>(event.GetIndex()));
        ForgetLiveReadouts();
    }
    for (wxButton* b :
         {m_deleteButton, m_renameButton, m_noteButton, m_textFieldButton, m_targetFlowButton})
        b->Enable(true);
    m_dataMenu->Enable(ID_EXPORT_CSV, true);
}

void MainFrame::OnListItemDeselected(wxListEvent&) {
    for (wxButton* b :
         {m_deleteButton, m_renameButton, m_noteButton, m_textFieldButton, m_targetFlowButton})
        b->Enable(false);
    m_dataMenu->Enable(ID_EXPORT_CSV, false);
}

void MainFrame::OnListItemActivated(wxListEvent&) {
    wxCommandEvent rename(wxEVT_BUTTON, ID_RENAME_RECORDING);
    OnRenameRecording(rename);
}

// The edit commands share one pattern: a text entry dialog on the focused row's recording,
// the value stored on OK, and the row selected and focused again afterwards.
void MainFrame::EditRecording(EditField field) {
    if (m_list->GetSelectedItemCount() != 1)
        return;
    const long row = m_list->GetFocusedItem();
    if (!m_session.Has(row))
        return;
    Storage& r = m_session.Recordings()[static_cast<size_t>(row)];
    wxString caption, value, message;
    long style = wxTextEntryDialogStyle;
    switch (field) {
    case EditField::Title:
        caption = _("Zmenit název");
        value = r.GetTitle();
        break;
    case EditField::Note:
        caption = _("Poznámka");
        value = r.note;
        message = wxString::Format(_("The note on the recording “%s”:"), ShownTitle(r.GetTitle()));
        break;
    case EditField::TextBox:
        caption = _("Textové pole");
        value = r.textBox;
        message = _("The text of the box shown on the graph (it may take several lines):");
        style |= wxTE_MULTILINE;
        break;
    case EditField::TargetFlow:
        caption = _("Cílová Prutok");
        value = ShownDecimals(wxString::FromUTF8(FormatNumberEntry(r.GetTargetFlow())));
        message = value + " " + FlowUnitText(r);
        break;
    }
    if (message.empty())
        message = value;
    // A number that does not read is asked for again, never dropped.
    bool accepted = false;
    wxString entered;
    double number = 0;
    for (;;) {
        wxTextEntryDialog dialog(this, message, caption, value, style);
        if (dialog.ShowModal() != wxID_OK)
            break;
        entered = dialog.GetValue();
        if (field != EditField::TargetFlow || ParseNumberEntry(entered.utf8_string(), number)) {
            accepted = true;
            break;
        }
        wxMessageBox(_("Znovu zadejte hodnotu"), _("Message"), wxOK | wxCENTRE, nullptr);
        value = entered;
    }
    if (accepted) {
        std::unique_ptr<Command> edit;
        switch (field) {
        case EditField::Title:
            edit = edits::Rename(row, entered);
            break;
        case EditField::Note:
            edit = edits::Note(row, entered);
            break;
        case EditField::TextBox:
            edit = edits::TextBox(row, entered);
            break;
        case EditField::TargetFlow:
            edit = edits::TargetFlow(row, static_cast<float>(number));
            break;
        }
        // A value left as it was is no edit: nothing to undo, nothing unsaved.
        ApplyEdit(std::move(edit));
    }
    m_list->SetFocus();
    m_list->Select(row);
    m_list->Focus(row);
    m_list->EnsureVisible(row);
}

void MainFrame::OnRenameRecording(wxCommandEvent&) {
    EditRecording(EditField::Title);
}
void MainFrame::OnNote(wxCommandEvent&) {
    EditRecording(EditField::Note);
}
void MainFrame::OnTextField(wxCommandEvent&) {
    EditRecording(EditField::TextBox);
}
void MainFrame::OnTargetFlow(wxCommandEvent&) {
    EditRecording(EditField::TargetFlow);
}

void MainFrame::OnDeleteRecording(wxCommandEvent&) {
    if (m_list->GetSelectedItemCount() != 1)
        return;
    const long row = m_list->GetFocusedItem();
    if (!m_session.Has(row))
        return;
    wxMessageDialog ask(
        this,
        wxString::Format(_("Odstranit záznam „%s“?"),
                         ShownTitle(m_session.Recordings()[static_cast<size_t>(row)].GetTitle())),
        _("Vymazat"), wxYES_NO | wxNO_DEFAULT | wxICON_INFORMATION);
    LabelButtonsInProgramLanguage(ask);
    if (ask.ShowModal() != wxID_YES)
        return;
    // The row before takes the place of the deleted one (ShowEdited).
    m_session.Select(static_cast<int>(row));
    ApplyEdit(edits::Delete(row));
    m_list->SetFocus();
}

void MainFrame::ShowFilterButton(const Storage* shown) {
    const bool on = shown && m_graph.Smoothing(shown->GetUid());
    if (on == m_filterOn)
        return;
    m_filterOn = on;
    const Art art = m_filterOn ? Art::FilterOn : Art::Filter;
    m_filterButton->SetNormalImage(ButtonImage(art, ArtState::Normal));
    m_filterButton->SetSelectedImage(
        ButtonImage(art, m_filterOn ? ArtState::Normal : ArtState::Pressed));
}

// The filter smooths the focused recording's curves, never its samples: no edit, nothing
// to save or undo.
void MainFrame::OnFilter(wxCommandEvent&) {
    const long row = m_list->GetFocusedItem();
    if (!m_session.Has(row))
        return;
    const Storage& r = m_session.Recordings()[static_cast<size_t>(row)];
    const bool on = !m_graph.Smoothing(r.GetUid());
    m_graph.SetSmoothing(r.GetUid(), on ? std::optional<int>(m_filterWidth) : std::nullopt);
    m_list->SetItemText(row, ListTitle(r));
    ShowRecording(static_cast<int>(row));
}

void MainFrame::OnFilterSettings(wxCommandEvent&) {
    FilterDialog dialog(this, m_filterWidth);
    if (dialog.ShowModal() != FilterDialog::ID_OK)
        return;
    m_filterWidth = dialog.GetHalfWidth();
    const long row = m_list->GetFocusedItem();
    if (!m_session.Has(row))
        return;
    // Smoothing that was on is drawn again with the new width; off stays off.
    const Storage& r = m_session.Recordings()[static_cast<size_t>(row)];
    if (!m_graph.Smoothing(r.GetUid()))
        return;
    m_graph.SetSmoothing(r.GetUid(), m_filterWidth);
    m_list->SetItemText(row, ListTitle(r));
    ShowRecording(static_cast<int>(row));
}
