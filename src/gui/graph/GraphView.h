#pragma once
// The graph view: owns the graph's layers for the main window's whole life, the state of the
// graph buttons (mode, grid, sample points, measurement tools), the pen widths and the
// measurement markers, and shows one recording on the canvas. The canvas only refers to the
// layers; which of them it holds follows the mode (LayersFor).

#include "analysis/SmoothedView.h"
#include "graph/GraphMode.h"

#include <wx/pen.h>
#include <wx/string.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class mpWindow;
class mpLayer;
class mpScaleX;
class mpScaleY;
class mpScaleYArdo;
class mpFXYVector;
class mpFXYVectorArdo;
class mpInfoLegend;
class mpInfoTextBox;
class Storage;
struct UnitTexts;
struct ShownUnits;

class GraphView {
public:
    GraphView();
    // Takes the layers off the canvas, which outlives the view (a child window is destroyed
    // after the members of its frame).
    ~GraphView();
    GraphView(const GraphView&) = delete;
    GraphView& operator=(const GraphView&) = delete;

    // Creates the layers with their fonts and pens and puts the time axis on `canvas`. Once.
    void BuildGraphLayers(mpWindow& canvas);
    // Puts the layers of the current mode on the canvas.
    void RebuildGraph();
    // Gives the curves the samples and texts of `s`, which stands at `index` in the
    // workspace, and fits the view to them. The markers stay only while the same recording is
    // shown again.
    void ShowRecording(const Storage& s, int index, bool absoluteTime);
    // The same as ShowRecording for a recording that only grew at its end since it was shown
    // (a live run): the curves take the new samples alone and widen their ranges by them.
    // Anything else is shown whole.
    void ShowGrownRecording(const Storage& s, int index, bool absoluteTime);
    // Empties the curves, texts and markers: the recording they showed has gone (its
    // workspace was replaced).
    void ShowNothing(bool absoluteTime);
    // Axis titles and the curves' unit texts; a text left empty keeps what is there. The flow
    // and volume curves draw their values in the units `shown` converts them into, from the
    // next ShowRecording on.
    void ApplyUnits(const UnitTexts& texts, const ShownUnits& shown);
    // Clock time and date on the time axis (with room for the date line), or elapsed time.
    void ShowAbsoluteTime(bool on);

    // A graph button: the state changes and the layers and canvas cursors follow it. The
    // caller rebuilds the graph.
    void Press(GraphButton button);
    // A graph mode chosen: `choose` changes the state (graph/GraphModes). The caller rebuilds
    // the graph.
    void ChooseMode(void (*choose)(GraphState& state)) { choose(m_state); }
    const GraphState& State() const { return m_state; }
    GraphMode Mode() const { return m_state.mode; }

    // Line style. The curves of a quantity (pressure has one on each axis) share their pen.
    int CurveWidth(GraphQuantity quantity) const;
    void SetCurvePen(GraphQuantity quantity, const wxPen& pen);
    // Keeps colour and style. A flow or volume width is also remembered for the drawing mode
    // it was chosen in (points or lines) and comes back at the next switch of sample points.
    void SetCurveWidth(GraphQuantity quantity, int width);
    int PointWidth() const { return m_pointWidth; }
    int LineWidth() const { return m_lineWidth; }
    int MarkedRecording() const { return m_markedRecording; }
    // The recording whose samples the curves hold; 0 before any is shown.
    uint64_t ShownUid() const { return m_shownUid; }

    // The filter: a recording drawn as the moving average of 2 × halfWidth + 1 samples
    // (analysis/SmoothedView) until it is switched off with nullopt. Kept per recording (by
    // uid) while the window lives. A view only: the recording keeps its samples, and the
    // measurement cursor reads those. The caller shows the recording again.
    void SetSmoothing(uint64_t uid, std::optional<int> halfWidth);
    std::optional<int> Smoothing(uint64_t uid) const;

    // A layer of another tool drawn over the graph in every mode that has one, from the next
    // RebuildGraph on: a box after the graph's own boxes, anything else under them. The
    // caller keeps it alive until it is removed.
    void AddOverlay(mpLayer* layer);
    void RemoveOverlay(mpLayer* layer);

    // Another recording drawn over the shown one for comparison, in paler colours, its times
    // moved by `offset` seconds and its values in the units `shown` gives, with its title in
    // the legend; StopComparing ends it. The span and measurement tools read only the shown
    // recording. The caller rebuilds the graph.
    void Compare(const Storage& other, double offset, const ShownUnits& shown);
    void StopComparing();
    bool Comparing() const { return m_comparing; }
    // The recording drawn for comparison; 0 while none is (or one from outside the workspace).
    uint64_t ComparedUid() const { return m_comparedUid; }
    // The comparison's curves, in the order of DataCurves.
    std::array<mpFXYVector*, 4> ComparisonCurves() const;

    mpLayer* Layer(GraphLayer layer) const;
    mpScaleX* TimeAxis() const;
    mpScaleY* FlowAxis() const;
    mpScaleY* VolumeAxis() const;
    mpScaleYArdo* PressureAxisRight() const;
    mpScaleY* PressureAxis() const;
    mpFXYVector* FlowCurve() const;
    mpFXYVector* VolumeCurve() const;
    mpFXYVector* PressureCurve() const;
    mpFXYVectorArdo* PressureCurveRight() const;
    mpFXYVector* TargetLine() const;
    mpInfoLegend* Legend() const;
    mpInfoTextBox* TextBox() const;
    // The curves that carry a recording's samples: flow, volume, pressure on either axis.
    std::array<mpFXYVector*, 4> DataCurves() const;
    std::vector<mpFXYVector*> CurvesOf(GraphQuantity quantity) const;

private:
    void TakeLayersOff();
    // The overlays that are boxes, or those that are not, onto the canvas.
    void AppendOverlays(bool boxes);
    // True when the data curves hold the first samples of `s`, as shown from it.
    bool HoldsStartOf(const Storage& s) const;
    // The curves take the samples of `s`, or its smoothed view where its filter is on (grown
    // from the view shown before when `grown`).
    void GiveCurvesTheSamples(const Storage& s, bool grown);
    // Everything ShowRecording does besides giving the curves their points.
    void ShowRecordingTexts(const Storage& s, int index, bool absoluteTime);
    template <class T> T* As(GraphLayer layer) const { return static_cast<T*>(Layer(layer)); }
    // The comparison's curves take the pens of the data curves, paler.
    void PaleComparisonPens();

    mpWindow* m_canvas = nullptr;
    std::vector<mpLayer*> m_overlays;
    std::array<std::unique_ptr<mpLayer>, static_cast<size_t>(GraphLayer::Count)> m_layers;
    std::array<std::unique_ptr<mpFXYVector>, 4> m_comparison; // as DataCurves
    uint64_t m_comparedUid = 0;
    bool m_comparing = false;
    GraphState m_state;
    int m_pointWidth = 6; // pen width of the curves while sample points are shown
    int m_lineWidth = 2;  // and while lines are shown
    // The recording the markers were set on. An index alone does not name it: opening a
    // workspace, a download, a deletion or a live start put another recording at the same
    // index.
    int m_markedRecording = 0;
    uint64_t m_markedUid = 0;
    uint64_t m_shownUid = 0; // the recording whose samples the curves hold
    std::map<uint64_t, int> m_smoothing; // half widths of the recordings drawn smoothed
    // The smoothed view the curves were given last, for a live run's next tick.
    SmoothedSeries m_view;
    uint64_t m_viewUid = 0;
    int m_viewHalfWidth = 0;
};

// "(smoothed, 5 points)": the mark of a recording drawn smoothed at this half width.
wxString SmoothedMark(int halfWidth);
