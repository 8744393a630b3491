// The main window's side of the graph view: showing a recording and its units, the graph
// buttons (graph selection, grid, sample points, zoom, absolute time), and the text box's
// position reported back from the canvas.
#include "settings/AppSettings.h"
#include "app/ArdoButton.h"
#include "app/Images.h"
#include "frame/MainFrame.h"
#include "lcd/LCDDisplay.h"
#include "dialogs/FlowTestDialog.h"
#include "plot/mpLayers.h"
#include "plot/mpWindow.h"
#include "units/UnitTexts.h"
#include "i18n/Translate.h"

#include <wx/choicdlg.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/menuitem.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

void MainFrame::ShowRecording(int index) {
    // An index past the end (a stale row, a workspace replaced meanwhile) is treated like -1.
    if (!m_session.Has(index))
        return;
    m_session.Select(index);
    ApplyUnits(index);
    const Storage& shown = m_session.Recordings()[static_cast<size_t>(index)];
    // Read-outs of another recording's instant would pass its values off as this one's.
    if (m_readoutsRecordingUid != 0 && m_readoutsRecordingUid != shown.GetUid() && !LiveRunOn()) {
        m_clock->SetSeconds(0);
        m_flowDisplay->SetValue("0.0");
        m_pressureDisplay->SetValue("0.0");
        m_readoutsRecordingUid = 0;
    }
    // The flow test window's figures and bands belong to the recording it was opened on.
    auto* flowTest =
        dynamic_cast<FlowTestDialog*>(wxWindow::FindWindowByName(kFlowTestDialogName, this));
    if (flowTest && flowTest->recording.GetUid() != shown.GetUid())
        flowTest->Close(true);
    m_graph.ShowRecording(shown, index, TheSettings().absoluteTime);
    ShowComparison();
    ShowFilterButton(&shown);
}

void MainFrame::ShowUnitTexts(const ShownUnits& shown) {
    const GraphMode mode = m_graph.Mode();
    const UnitTexts texts = ComputeUnitTexts(shown.units, mode.ShowsFlow(), mode.ShowsVolume());
    m_graph.ApplyUnits(texts, shown);
    if (texts.flowUnitLabel)
        m_flowUnitLabel->SetLabel(*texts.flowUnitLabel);
    if (texts.pressureUnit)
        m_pressureUnitLabel->SetLabel(*texts.pressureUnit);
}

ShownUnits MainFrame::ShownUnitsOf(const Storage& recording) const {
    return ShowFlowIn(recording.Units(), m_shownFlowUnit);
}

void MainFrame::ApplyUnits(int index) {
    if (m_session.Has(index)) {
        ShowUnitTexts(ShownUnitsOf(m_session.Recordings()[static_cast<size_t>(index)]));
        return;
    }
    ShowUnitTexts(AsStored(TheSettings().Units()));
}

namespace {
// The recording the curves hold, as an index of the session; -1 while they hold none.
int ShownIndex(const WorkspaceSession& session, const GraphView& graph) {
    return graph.ShownUid() == 0 ? -1 : FindRecordingByUid(session.Recordings(), graph.ShownUid());
}
} // namespace

void MainFrame::ShowInFlowUnit() {
    ShowFlowUnitColumns();
    const int shown = ShownIndex(m_session, m_graph);
    ApplyUnits(shown);
    // The curves take their values again, in the new unit.
    if (shown >= 0)
        m_graph.ShowRecording(m_session.Recordings()[static_cast<size_t>(shown)], shown,
                              TheSettings().absoluteTime);
    ShowComparison();
    if (m_readoutsLiveUid != 0)
        ShowLiveReadouts();
    else
        ShowMeasuredReadouts();
}

// A toggle button shows its state by its resting picture: the pressed one while on.
void MainFrame::ShowGraphButtons() {
    const GraphState& state = m_graph.State();
    const std::vector<GraphModeEntry>& modes = GraphModes();
    for (size_t i = 0; i < modes.size() && i < m_modeButtons.size(); ++i) {
        const bool shown = modes[i].shown(state);
        m_modeButtons[i]->SetNormalImage(
            ButtonImage(modes[i].picture, shown ? ArtState::Pressed : ArtState::Normal));
        if (wxMenuBar* bar = GetMenuBar())
            if (wxMenuItem* item = bar->FindItem(modes[i].id))
                item->Check(shown);
    }
    const struct {
        GraphButton button;
        wxArdoButton* control;
        Art art;
    } buttons[] = {
        {GraphButton::Grid, m_gridButton, Art::Grid},
        {GraphButton::Samples, m_samplesButton, Art::Samples},
        {GraphButton::MeasureFlow, m_measureFlowButton, Art::MeasureFlow},
        {GraphButton::MeasurePressure, m_measurePressureButton, Art::MeasurePressure},
    };
    for (const auto& b : buttons)
        b.control->SetNormalImage(
            ButtonImage(b.art, state.IsPressed(b.button) ? ArtState::Pressed : ArtState::Normal));
    // The primary-axis tool measures the volume in the volume graph.
    const wxString measureLabel =
        state.mode.ShowsVolume() ? _("Zmerit objemu") : _("Merení prutoku");
    if (m_measureFlowButton->GetButtonLabel() != measureLabel)
        m_measureFlowButton->SetButtonLabel(measureLabel);
}

// Graph selection: the units of the recording the curves hold (the settings' while they hold
// none), then the mode's layers and a view of all data.
void MainFrame::SelectGraph(const GraphModeEntry& mode) {
    m_graph.ChooseMode(mode.choose);
    ShowGraphButtons();
    ApplyUnits(ShownIndex(m_session, m_graph));
    m_graph.RebuildGraph();
    m_plot->FitToData();
}

void MainFrame::OnGraphMode(wxCommandEvent& event) {
    if (const GraphModeEntry* mode = FindGraphMode(event.GetId()))
        SelectGraph(*mode);
}

void MainFrame::OnGrid(wxCommandEvent&) {
    m_graph.Press(GraphButton::Grid);
    ShowGraphButtons();
    m_graph.RebuildGraph();
}

void MainFrame::OnSamples(wxCommandEvent&) {
    m_graph.Press(GraphButton::Samples);
    ShowGraphButtons();
    m_graph.RebuildGraph();
}

void MainFrame::OnZoomIn(wxCommandEvent&) {
    m_plot->ZoomIn();
}

void MainFrame::OnZoomOut(wxCommandEvent&) {
    m_plot->ZoomOut();
}

void MainFrame::OnAbsoluteTime(wxCommandEvent&) {
    AppSettings& settings = TheSettings();
    settings.absoluteTime = !settings.absoluteTime;
    if (m_absoluteTimeItem)
        m_absoluteTimeItem->Check(settings.absoluteTime);
    m_graph.ShowAbsoluteTime(settings.absoluteTime);
    m_plot->RefreshView();
    m_plot->FitToData();
}

void MainFrame::OnNoteMoved(wxCommandEvent& event) {
    auto* box = static_cast<mpInfoTextBox*>(event.GetClientData());
    if (!box)
        box = m_graph.TextBox();
    const long row = m_list->GetFocusedItem();
    if (!m_session.Has(row))
        return;
    // The box on the canvas belongs to the recording shown; a focused row that shows
    // something else (a live run redrawing recording 0, a row deleted meanwhile) must not
    // take its position.
    if (row != m_session.Selected())
        return;
    Storage& recording = m_session.Recordings()[static_cast<size_t>(row)];
    const wxPoint at = box->GetPosition();
    // A drag's first step keeps where the box began, for the edit made when it ends
    // (OnBoxDropped); other moves (the canvas resized) follow the canvas without an edit.
    if (m_plot->DraggingBox() && !m_noteDrag &&
        (at.x != recording.textBoxX || at.y != recording.textBoxY))
        m_noteDrag = NoteDragStart{recording.GetUid(), recording.textBoxX, recording.textBoxY};
    recording.textBoxX = at.x;
    recording.textBoxY = at.y;
}

// ---- comparison: another recording drawn over the shown one ----

void MainFrame::ShowComparison() {
    if (!m_graph.Comparing())
        return;
    const int shown = ShownIndex(m_session, m_graph);
    const Storage* compared = m_comparedTest.get();
    if (!compared) {
        const int other = FindRecordingByUid(m_session.Recordings(), m_graph.ComparedUid());
        if (other >= 0 && other != shown)
            compared = &m_session.Recordings()[static_cast<size_t>(other)];
    }
    if (shown < 0 || !compared) {
        StopComparing();
        return;
    }
    const Storage& primary = m_session.Recordings()[static_cast<size_t>(shown)];
    m_graph.Compare(*compared, AlignmentOffset(primary, *compared, m_compareAt),
                    ShownUnitsOf(*compared));
    m_graph.RebuildGraph();
    m_plot->FitToData();
}

bool MainFrame::CompareWith(int index, AlignAt at) {
    if (!m_session.Has(index))
        return false;
    m_compareAt = at;
    m_comparedTest.reset();
    const Storage& compared = m_session.Recordings()[static_cast<size_t>(index)];
    m_graph.Compare(compared, 0, ShownUnitsOf(compared));
    ShowComparison();
    return m_graph.Comparing();
}

void MainFrame::CompareWithRecording(Storage&& recording, AlignAt at) {
    m_compareAt = at;
    m_comparedTest = std::make_unique<Storage>(std::move(recording));
    m_graph.Compare(*m_comparedTest, 0, ShownUnitsOf(*m_comparedTest));
    ShowComparison();
}

void MainFrame::StopComparing() {
    const bool was = m_graph.Comparing();
    m_graph.StopComparing();
    m_comparedTest.reset();
    if (!was)
        return;
    m_graph.RebuildGraph();
    m_plot->FitToData();
}

void MainFrame::OnCompareWith(wxCommandEvent&) {
    const int shown = ShownIndex(m_session, m_graph);
    wxArrayString titles;
    std::vector<int> indices;
    const auto& recordings = m_session.Recordings();
    for (size_t i = 0; i < recordings.size(); ++i) {
        if (static_cast<int>(i) == shown)
            continue;
        titles.Add(ShownTitle(recordings[i].GetTitle()) + " " + recordings[i].GetStartText());
        indices.push_back(static_cast<int>(i));
    }
    if (shown < 0 || indices.empty()) {
        wxMessageBox(
            _("Show a recording first; the workspace needs another one to compare it with."),
            _("Compare with…"), wxOK | wxICON_INFORMATION, this);
        return;
    }
    wxSingleChoiceDialog pick(this, _("The recording to draw over the shown one:"),
                              _("Compare with…"), titles);
    if (pick.ShowModal() != wxID_OK)
        return;
    const wxString ways[] = {_("At their starts"), _("At the start of their flowing bands")};
    wxSingleChoiceDialog align(this, _("Line the recordings up:"), _("Compare with…"), 2, ways);
    align.SetSelection(m_compareAt == AlignAt::FlowingBand ? 1 : 0);
    if (align.ShowModal() != wxID_OK)
        return;
    CompareWith(indices[static_cast<size_t>(pick.GetSelection())],
                align.GetSelection() == 1 ? AlignAt::FlowingBand : AlignAt::Start);
}

void MainFrame::OnStopComparing(wxCommandEvent&) {
    StopComparing();
}

void MainFrame::OnFitAll(wxCommandEvent&) {
    m_plot->FitToData();
}
