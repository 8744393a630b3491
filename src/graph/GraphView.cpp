// The graph view: the fixed set of layers, which of them the graph mode puts on the canvas,
// and how one recording is shown on them.
#include "app/AppSettings.h"
#include "app/MainFrame.h"
#include "graph/Units.h"
#include "plot/mpLayers.h"
#include "plot/mpWindow.h"

#include <wx/clntdata.h>
#include <wx/stattext.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {
wxString U8(const char* text) {
    return wxString::FromUTF8(text);
}

// What the graph view keeps beyond the window's members: its layers, alive exactly as long as
// the main window (the window deletes its client object last, after its children, among them
// the canvas that refers to the layers), and which recording the markers were set on.
class GraphViewState : public wxClientData {
public:
    void Keep(mpLayer* layer) { m_layers.emplace_back(layer); }

    // An index alone does not name a recording: opening a workspace, a download, a deletion
    // or the start of a live run put another recording at the same index.
    uint64_t markedUid = 0;

private:
    std::vector<std::unique_ptr<mpLayer>> m_layers;
};

GraphViewState* StateOf(MainFrame& frame) {
    return static_cast<GraphViewState*>(frame.GetClientObject());
}
} // namespace

void MainFrame::BuildGraphLayers() {
    auto* owner = new GraphViewState;
    SetClientObject(owner);

    m_timeAxis = new mpScaleX(U8("Cas (h:m:s)"), 2, true, false);
    m_flowAxis = new mpScaleY("Prutok", 2, true, false);
    m_volumeAxis = new mpScaleY(U8("Množství"), 2, true, false);
    m_pressureAxisRight = new mpScaleYArdo("Tlak", 5, true);
    m_pressureAxis = new mpScaleY("Tlak", 2, true, false);
    m_flowCurve = new mpFXYVector(wxEmptyString, 0);
    m_volumeCurve = new mpFXYVector(wxEmptyString, 0);
    m_pressureCurve = new mpFXYVector(wxEmptyString, 0);
    m_pressureCurveRight = new mpFXYVectorArdo(wxEmptyString, 0);
    m_targetLine = new mpFXYVector(wxEmptyString, 0);
    m_targetLine->referenceLine = true;
    m_targetLine->hideLegendSample = true;
    m_legend = new mpInfoLegend(wxRect(200, 20, 40, 40), *wxTRANSPARENT_BRUSH);
    m_textBox = new mpInfoTextBox(wxRect(200, 20, 40, 40), *wxTRANSPARENT_BRUSH);

    const wxFont layerFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
    const wxFont boxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
    mpLayer* const axesAndCurves[] = {
        m_timeAxis,  m_flowAxis,    m_volumeAxis,    m_pressureAxisRight,  m_pressureAxis,
        m_flowCurve, m_volumeCurve, m_pressureCurve, m_pressureCurveRight, m_targetLine};
    for (mpLayer* layer : axesAndCurves) {
        layer->font = layerFont;
        owner->Keep(layer);
    }
    for (mpLayer* box : {static_cast<mpLayer*>(m_legend), static_cast<mpLayer*>(m_textBox)}) {
        box->font = boxFont;
        owner->Keep(box);
    }

    m_flowCurve->pen = wxPen(*wxBLUE, 2, wxPENSTYLE_SOLID);
    m_volumeCurve->pen = wxPen(*wxBLUE, 2, wxPENSTYLE_SOLID);
    m_pressureCurve->pen = wxPen(*wxRED, 2, wxPENSTYLE_SOLID);
    m_pressureCurveRight->pen = wxPen(*wxRED, 2, wxPENSTYLE_SOLID);
    m_targetLine->pen = wxPen(*wxGREEN, 3, wxPENSTYLE_LONG_DASH);
    for (mpLayer* curve :
         {static_cast<mpLayer*>(m_flowCurve), static_cast<mpLayer*>(m_volumeCurve),
          static_cast<mpLayer*>(m_pressureCurve), static_cast<mpLayer*>(m_pressureCurveRight)})
        curve->continuous = true;

    m_plot->SetAbsoluteTime(true);
    m_plot->SetBottomMargin(45);
    m_plot->AppendLayer(m_timeAxis);
    m_flowAxis->topNote = wxEmptyString;
}

void MainFrame::RebuildGraph() {
    for (int key = 0; key <= 8; ++key)
        m_plot->RemoveLayer(key);

    // Grid on: the axes draw dotted grid lines instead of tick marks (the right-hand pressure
    // axis always keeps its ticks).
    for (mpScaleY* axis : {m_flowAxis, m_volumeAxis, m_pressureAxis})
        axis->ticks = !m_grid;
    m_timeAxis->ticks = !m_grid;

    if (m_showFlow) {
        m_targetLine->yName = wxEmptyString;
        m_targetLine->continuous = true;
        m_flowCurve->yName = "Prutok";
        m_flowCurve->zName = U8("Množství");
        m_timeAxis->reserveRight = m_showPressure;
        m_flowAxis->reserveRight = m_showPressure;
        m_plot->AppendLayer(m_timeAxis);
        m_plot->AppendLayer(m_flowAxis);
        m_plot->AppendLayer(m_flowCurve);
        m_plot->AppendLayer(m_targetLine);
        if (m_showPressure) {
            m_pressureCurveRight->yName = "Tlak";
            m_plot->AppendLayer(m_pressureAxisRight);
            m_plot->AppendLayer(m_pressureCurveRight);
        }
        m_plot->AppendLayer(m_legend);
        m_plot->AppendLayer(m_textBox);
    } else if (m_showVolume) {
        m_volumeCurve->yName = U8("Množství");
        m_volumeCurve->zName = "Prutok";
        m_timeAxis->reserveRight = m_showPressure;
        m_volumeAxis->reserveRight = m_showPressure;
        m_plot->AppendLayer(m_timeAxis);
        m_plot->AppendLayer(m_volumeAxis);
        m_plot->AppendLayer(m_volumeCurve);
        if (m_showPressure) {
            m_pressureCurveRight->yName = "Tlak";
            m_plot->AppendLayer(m_pressureAxisRight);
            m_plot->AppendLayer(m_pressureCurveRight);
        }
        m_plot->AppendLayer(m_legend);
        m_plot->AppendLayer(m_textBox);
    } else if (m_showPressure) {
        m_timeAxis->reserveRight = false;
        m_pressureAxis->visible = true;
        m_pressureAxis->legendWord = "Tlak";
        m_pressureCurve->yName = "Tlak";
        m_plot->AppendLayer(m_timeAxis);
        m_plot->AppendLayer(m_pressureAxis);
        m_plot->AppendLayer(m_pressureCurve);
        m_plot->AppendLayer(m_legend);
        m_plot->AppendLayer(m_textBox);
    }
}

void MainFrame::ShowRecording(int index) {
    // An index past the end (a stale row, a workspace replaced meanwhile) is treated like -1.
    if (index < 0 || index >= static_cast<int>(m_workspace.size()))
        return;
    m_selected = index;
    const Storage& s = m_workspace[static_cast<size_t>(index)];

    // The flow graph always reaches up to the target flow.
    m_flowCurve->SetPoints(s.time, s.flow, s.volume, s.targetFlow);
    const wxString title = s.GetTitle() + " " + s.GetStartText();
    m_volumeCurve->SetPoints(s.time, s.volume, s.flow, 0);
    m_pressureCurve->SetPointsXY(s.time, s.pressure, 0);
    m_pressureCurveRight->SetPointsXY(s.time, s.pressure);
    mpLayer* const dataCurves[] = {m_flowCurve, m_volumeCurve, m_pressureCurve,
                                   m_pressureCurveRight};
    for (mpLayer* curve : dataCurves) {
        curve->name = title;
        curve->subtitle = s.note;
    }

    m_targetLine->SetPointsXY(s.GetTargetLineX(), s.GetTargetLineY(), 0);
    m_targetLine->name = wxEmptyString;
    m_targetLine->visible = s.HasTargetFlow();
    m_targetLine->hideLegendSample = !s.HasTargetFlow();
    m_flowAxis->topNote = s.HasTargetFlow() ? U8("Cílová Prutok") : wxString();

    // Markers belong to the recording they were set on; showing it again (a live tick, an
    // edit) keeps them.
    GraphViewState* state = StateOf(*this);
    if (index != m_markedRecording || (state && state->markedUid != s.GetUid())) {
        for (mpLayer* curve : dataCurves)
            curve->markerShown = false;
        m_markedRecording = index;
    }
    if (state)
        state->markedUid = s.GetUid();

    const wxString footnote =
        s.GetSerial() != 0 ? wxString::Format("Pulvane Serial No. %d", s.GetSerial()) : wxString();
    for (mpLayer* curve : dataCurves)
        curve->footnote = footnote;

    ApplyUnits(index);

    m_textBox->text = s.textBox;
    m_textBox->SetPosition(*m_plot, s.textBoxX, s.textBoxY);

    const bool absolute = TheSettings().absoluteTime;
    m_plot->SetTimeBase(s.start);
    m_plot->SetAbsoluteTime(absolute);
    m_plot->SetBottomMargin(absolute ? 45 : 35);

    m_plot->RefreshView();
    m_plot->FitToData();
}

void MainFrame::ApplyUnits(int index) {
    int metric = TheSettings().metric;
    int pressureCode = TheSettings().pressureUnit;
    if (index >= 0 && index < static_cast<int>(m_workspace.size())) {
        const Storage& s = m_workspace[static_cast<size_t>(index)];
        metric = s.GetMetric();
        pressureCode = s.pressureUnit;
    }
    const UnitTexts t =
        ComputeUnitTexts(metric, pressureCode, TheSettings().flowUnit, m_showFlow, m_showVolume);
    if (t.flowAxisTitle)
        m_flowAxis->name = *t.flowAxisTitle;
    if (t.volumeAxisTitle)
        m_volumeAxis->name = *t.volumeAxisTitle;
    if (t.flowUnitLabel)
        m_flowUnitLabel->SetLabel(*t.flowUnitLabel);
    if (t.flowCurveUnit)
        m_flowCurve->yUnit = *t.flowCurveUnit;
    if (t.flowCurveAssociatedUnit)
        m_flowCurve->zUnit = *t.flowCurveAssociatedUnit;
    if (t.volumeCurveUnit)
        m_volumeCurve->yUnit = *t.volumeCurveUnit;
    if (t.volumeCurveAssociatedUnit)
        m_volumeCurve->zUnit = *t.volumeCurveAssociatedUnit;
    if (t.pressureAxisTitle) {
        m_pressureAxisRight->name = *t.pressureAxisTitle;
        m_pressureAxis->name = *t.pressureAxisTitle;
    }
    if (t.pressureUnit) {
        m_pressureUnitLabel->SetLabel(*t.pressureUnit);
        m_pressureCurve->yUnit = *t.pressureUnit;
        m_pressureCurveRight->yUnit = *t.pressureUnit;
    }
}
