/*
 * Draws recordings on the plot canvas by owning one set of layers and putting the ones a graph
 * mode needs on it. BuildGraphLayers must run first, as it creates the layers and sets m_canvas.
 * After that, ShowRecording and ShowGrownRecording give the curves their samples and texts, Press
 * changes m_state, and RebuildGraph turns that state into layers in painting order. A compared
 * recording has four curves of its own, matched by position to those of DataCurves. Smoothing is
 * remembered by recording uid and applied whenever samples are handed over.
 */
#include "graph/GraphView.h"

#include "plot/mpLayers.h"
#include "plot/mpWindow.h"
#include "recordings/Storage.h"
#include "units/ShownUnits.h"
#include "units/UnitTexts.h"
#include "i18n/Translate.h"

#include <algorithm>
#include <future>

namespace {

// The enum's value is the index into m_layers, so the order of GraphLayer may change but Count is
// no valid slot.
size_t Slot(GraphLayer layer) {
    return static_cast<size_t>(layer);
}

// A copy of each of the four series with its extent: time, flow, volume, pressure. A long
// recording's are made side by side, each series on a thread of its own.
std::array<mpKnownSeries, 4> KnownSeriesOf(const Storage& s) {
    const std::array<const std::vector<float>*, 4> from = {&s.time, &s.flow, &s.volume,
                                                           &s.pressure};
    // Copies the series into a shared constant vector, so the curves can share it while the
    // recording itself goes on changing.
    auto know = [](const std::vector<float>* values) {
        return mpKnow(std::make_shared<const std::vector<float>>(*values));
    };
    std::array<mpKnownSeries, 4> known;
    // Up to 65,535 samples the four copies are made one after the other on the calling thread.
    if (s.time.size() < (size_t{1} << 16)) {
        for (size_t i = 0; i < from.size(); ++i)
            known[i] = know(from[i]);
        return known;
    }
    std::array<std::future<mpKnownSeries>, 3> others;
    // Flow, volume and pressure, entries 1 to 3, each start on a thread, and the calling thread
    // then copies the time itself. The threads read the recording directly, so it must not change
    // until get has returned for all three.
    for (size_t i = 0; i < others.size(); ++i)
        others[i] = std::async(std::launch::async, know, from[i + 1]);
    known[0] = know(from[0]);
    for (size_t i = 0; i < others.size(); ++i)
        known[i + 1] = others[i].get();
    return known;
}
} // namespace

GraphView::GraphView() = default;

// The canvas holds plain pointers to layers that the members are about to delete, so they are
// taken off first. A canvas that was set must therefore still exist here.
GraphView::~GraphView() {
    if (m_canvas)
        TakeLayersOff();
}

// The keys are gathered first because removing a layer changes the collection being walked. This
// clears the canvas of the other tools' overlays as well; the layer objects live on and can be
// appended again.
void GraphView::TakeLayersOff() {
    std::vector<int> keys;
    for (const auto& entry : m_canvas->GetLayers())
        keys.push_back(entry.first);
    for (int key : keys)
        m_canvas->RemoveLayer(key);
}

void GraphView::BuildGraphLayers(mpWindow& canvas) {
    m_canvas = &canvas;
    // The view owns every layer through its slot. The order of creation has no effect on the
    // picture, since LayersFor decides the painting order.
    auto create = [this](GraphLayer slot, mpLayer* layer) { m_layers[Slot(slot)].reset(layer); };
    create(GraphLayer::TimeAxis, new mpScaleX(_("Cas (h:m:s)"), 2, true, false));
    create(GraphLayer::FlowAxis, new mpScaleY(_("Prutok"), 2, true, false));
    create(GraphLayer::VolumeAxis, new mpScaleY(_("Množství"), 2, true, false));
    create(GraphLayer::PressureAxisRight, new mpScaleYArdo(_("Tlak"), 5, true));
    create(GraphLayer::PressureAxis, new mpScaleY(_("Tlak"), 2, true, false));
    create(GraphLayer::FlowCurve, new mpFXYVector(wxEmptyString, 0));
    create(GraphLayer::VolumeCurve, new mpFXYVector(wxEmptyString, 0));
    create(GraphLayer::PressureCurve, new mpFXYVector(wxEmptyString, 0));
    create(GraphLayer::PressureCurveRight, new mpFXYVectorArdo(wxEmptyString, 0));
    create(GraphLayer::TargetLine, new mpFXYVector(wxEmptyString, 0));
    create(GraphLayer::Legend, new mpInfoLegend(wxRect(200, 20, 40, 40), *wxTRANSPARENT_BRUSH));
    create(GraphLayer::TextBox, new mpInfoTextBox(wxRect(200, 20, 40, 40), *wxTRANSPARENT_BRUSH));

    const wxFont layerFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
    const wxFont boxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
    // The legend and the text box get the larger font; axes and curves get the 9 point one.
    for (const auto& layer : m_layers)
        layer->font = layer->kind == mpKIND_INFO ? boxFont : layerFont;

    TargetLine()->referenceLine = true;
    TargetLine()->hideLegendSample = true;
    TargetLine()->pen = wxPen(*wxGREEN, 3, wxPENSTYLE_LONG_DASH);
    // Flow and volume can share blue because a GraphMode has one base and so shows at most one of
    // them. Both pressure curves are red to tell them from either.
    FlowCurve()->pen = wxPen(*wxBLUE, 2, wxPENSTYLE_SOLID);
    VolumeCurve()->pen = wxPen(*wxBLUE, 2, wxPENSTYLE_SOLID);
    PressureCurve()->pen = wxPen(*wxRED, 2, wxPENSTYLE_SOLID);
    PressureCurveRight()->pen = wxPen(*wxRED, 2, wxPENSTYLE_SOLID);
    for (mpFXYVector* curve : DataCurves())
        curve->continuous = true;

    for (size_t i = 0; i < m_comparison.size(); ++i) {
        // The positions follow DataCurves: flow, volume, pressure, and at 3 the pressure against
        // the right-hand axis, which needs the class made for that axis.
        m_comparison[i].reset(i == 3 ? new mpFXYVectorArdo(wxEmptyString, 0)
                                     : new mpFXYVector(wxEmptyString, 0));
        m_comparison[i]->comparison = true;
        m_comparison[i]->font = layerFont;
    }

    canvas.SetAbsoluteTime(true);
    canvas.SetBottomMargin(45);
    // Only the time axis goes on the canvas for now; the other layers arrive with RebuildGraph.
    canvas.AppendLayer(TimeAxis());
    FlowAxis()->topNote = wxEmptyString;
}

// Empties the canvas and appends the layers of the current mode afresh, since the order of
// appending is the order of painting. A change of mode or grid in m_state, or of the overlays,
// shows only after this has run.
void GraphView::RebuildGraph() {
    TakeLayersOff();

    // Grid on: the axes draw dotted grid lines instead of tick marks (the right-hand pressure
    // axis always keeps its ticks).
    for (mpScaleY* axis : {FlowAxis(), VolumeAxis(), PressureAxis()})
        axis->ticks = !m_state.grid;
    TimeAxis()->ticks = !m_state.grid;
    // The shown curves may have new colours or widths since the last time, and the compared ones
    // are derived from them.
    PaleComparisonPens();

    // The texts and settings a layer needs while it is on the canvas in this mode.
    const GraphMode mode = m_state.mode;
    // Written to the axes at each rebuild, true or false, so the room for the right-hand axis is
    // given back when pressure is switched off.
    const bool reserveRight = mode.PressureOnRight();
    for (GraphLayer id : LayersFor(mode)) {
        switch (id) {
        case GraphLayer::TimeAxis:
            TimeAxis()->reserveRight = reserveRight;
            break;
        case GraphLayer::FlowAxis:
            FlowAxis()->reserveRight = reserveRight;
            break;
        case GraphLayer::VolumeAxis:
            VolumeAxis()->reserveRight = reserveRight;
            break;
        case GraphLayer::PressureAxis:
            PressureAxis()->visible = true;
            PressureAxis()->legendWord = _("Tlak");
            break;
        case GraphLayer::FlowCurve:
            FlowCurve()->yName = _("Prutok");
            FlowCurve()->zName = _("Množství");
            break;
        case GraphLayer::VolumeCurve:
            VolumeCurve()->yName = _("Množství");
            VolumeCurve()->zName = _("Prutok");
            break;
        case GraphLayer::PressureCurve:
            PressureCurve()->yName = _("Tlak");
            break;
        case GraphLayer::PressureCurveRight:
            PressureCurveRight()->yName = _("Tlak");
            break;
        case GraphLayer::TargetLine:
            TargetLine()->yName = wxEmptyString;
            TargetLine()->continuous = true;
            break;
        default:
            break;
        }
        // The other tools' lines go under the graph's boxes, their boxes over them.
        if (id == GraphLayer::Legend)
            AppendOverlays(false);
        // A compared recording's curve lies under the shown one's.
        const std::array<mpFXYVector*, 4> data = DataCurves();
        // At most one of the four matches the current layer. Its compared curve is appended just
        // before it and so is painted beneath it.
        for (size_t i = 0; i < data.size(); ++i)
            if (m_comparing && Layer(id) == data[i])
                m_canvas->AppendLayer(m_comparison[i].get());
        m_canvas->AppendLayer(Layer(id));
    }
    // With no time graph chosen the canvas stays empty, without the other tools' boxes.
    if (!LayersFor(mode).empty())
        AppendOverlays(true);
}

// Called twice in a rebuild: with false for the overlays that are not info boxes, and with true
// for the boxes. Within each group they keep the order in which they were added.
void GraphView::AppendOverlays(bool boxes) {
    for (mpLayer* layer : m_overlays)
        if ((layer->kind == mpKIND_INFO) == boxes)
            m_canvas->AppendLayer(layer);
}

// Null and a layer already listed are ignored. The view does not own overlays, so their owner must
// call RemoveOverlay before deleting one.
void GraphView::AddOverlay(mpLayer* layer) {
    if (layer && std::find(m_overlays.begin(), m_overlays.end(), layer) == m_overlays.end())
        m_overlays.push_back(layer);
}

// Only forgets the layer; it stays on the canvas until the layers are next taken off. A layer that
// is not listed changes nothing.
void GraphView::RemoveOverlay(mpLayer* layer) {
    m_overlays.erase(std::remove(m_overlays.begin(), m_overlays.end(), layer), m_overlays.end());
}

// The curves are emptied at once, but they leave the canvas only at the next RebuildGraph, which
// skips them because m_comparing is false.
void GraphView::StopComparing() {
    m_comparedUid = 0;
    m_comparing = false;
    for (auto& curve : m_comparison)
        curve->SetPointsXY({}, {}, 0);
}

// Copies the recording's samples into the comparison curves with their times moved by the offset:
// with an offset of 30, a sample at 5 is drawn at 35. The recording itself is not changed. The
// curves come onto the canvas with the next RebuildGraph.
void GraphView::Compare(const Storage& s, double offset, const ShownUnits& shown) {
    const Storage* other = &s;
    m_comparedUid = other->GetUid();
    m_comparing = true;
    std::vector<float> time(other->time);
    for (float& t : time)
        t = static_cast<float>(t + offset);
    const wxString title = ShownTitle(other->GetTitle()) + " " + other->GetStartText();
    for (auto& curve : m_comparison)
        curve->name = title;
    // Converting 1.0 gives the factor from the stored unit to the shown one. The first factor is
    // for the drawn value and the second for the associated one, so flow and volume change places
    // for the volume curve.
    m_comparison[0]->SetValueScale(shown.Flow(1.0), shown.Volume(1.0));
    m_comparison[0]->SetPoints(time, other->flow, other->volume, 0);
    m_comparison[1]->SetValueScale(shown.Volume(1.0), shown.Flow(1.0));
    m_comparison[1]->SetPoints(time, other->volume, other->flow, 0);
    m_comparison[2]->SetPointsXY(time, other->pressure, 0);
    // The cast holds because BuildGraphLayers puts an mpFXYVectorArdo at position 3. Its
    // SetPointsXY takes no third argument.
    static_cast<mpFXYVectorArdo*>(m_comparison[3].get())->SetPointsXY(time, other->pressure);
    // One and a half intervals, turned from thousandths into the unit of the time axis. An
    // interval of 1000 gives 1.5, so neighbours 1 apart are joined and a step of 2, with one
    // sample missing, counts as a gap.
    const double gapStep = other->GetInterval() > 0 ? 1.5 * other->GetInterval() / 1000.0 : 0.0;
    for (auto& curve : m_comparison)
        curve->gapStep = gapStep;
    PaleComparisonPens();
}

void GraphView::PaleComparisonPens() {
    const std::array<mpFXYVector*, 4> data = DataCurves();
    // Stops at the first curve not yet created, so a call before BuildGraphLayers has made the
    // comparison curves does nothing to them.
    for (size_t i = 0; i < data.size() && m_comparison[i]; ++i) {
        // Halfway to white: the shown recording stays the one that stands out.
        const wxColour c = data[i]->pen.GetColour();
        // Pure blue (0, 0, 255) becomes (127, 127, 255). The sum is computed as int and cannot
        // pass 255, so the cast loses nothing.
        const auto pale = [](unsigned char v) {
            return static_cast<unsigned char>(v + (255 - v) / 2);
        };
        // Starts from a copy of the shown curve's pen, so the width and style carry over and only
        // the colour differs.
        wxPen pen = data[i]->pen;
        pen.SetColour(wxColour(pale(c.Red()), pale(c.Green()), pale(c.Blue())));
        m_comparison[i]->pen = pen;
        m_comparison[i]->continuous = data[i]->continuous;
    }
}

std::array<mpFXYVector*, 4> GraphView::ComparisonCurves() const {
    return {m_comparison[0].get(), m_comparison[1].get(), m_comparison[2].get(),
            m_comparison[3].get()};
}

// Replaces everything the curves hold. The uid noted here is how HoldsStartOf later recognises the
// same recording and lets ShowGrownRecording append instead.
void GraphView::ShowRecording(const Storage& s, int index, bool absoluteTime) {
    GiveCurvesTheSamples(s, false);
    m_shownUid = s.GetUid();
    ShowRecordingTexts(s, index, absoluteTime);
}

// Hands over either the measured samples or their moving averages, depending on whether smoothing
// is set for this recording. With grown true the caller states that the curves already hold the
// beginning of the same recording.
void GraphView::GiveCurvesTheSamples(const Storage& s, bool grown) {
    const std::optional<int> halfWidth = Smoothing(s.GetUid());
    if (!halfWidth) {
        // One copy of each series for all four curves: the time is every curve's abscissa,
        // flow and volume are each other's associated values. The flow graph always reaches
        // up to the target flow.
        const auto [time, flow, volume, pressure] = KnownSeriesOf(s);
        FlowCurve()->SharePoints(time, flow, volume.values, s.targetFlow);
        VolumeCurve()->SharePoints(time, volume, flow.values, 0);
        PressureCurve()->SharePointsXY(time, pressure, 0);
        PressureCurveRight()->SharePointsXY(time, pressure);
        // Marks the stored averages as belonging to no recording. Later raw samples are appended
        // without updating m_view, so it must not be extended when smoothing comes back on.
        m_viewUid = 0;
        return;
    }
    // Each new sample changes the averages of the last ones before it: the view grows by the
    // positions it reaches, the curves take it whole.
    if (grown && m_viewUid == s.GetUid() && m_viewHalfWidth == *halfWidth) {
        // Extending is right only for averages made from the same recording with the same half
        // width, which the condition above makes sure of; otherwise old and new averages would be
        // mixed.
        ExtendMovingAverage(m_view.flow, s.flow, *halfWidth);
        ExtendMovingAverage(m_view.volume, s.volume, *halfWidth);
        ExtendMovingAverage(m_view.pressure, s.pressure, *halfWidth);
    } else {
        m_view = SmoothedView(s, *halfWidth);
    }
    m_viewUid = s.GetUid();
    m_viewHalfWidth = *halfWidth;
    // The curves draw the averages; the cursor and its read-outs give the measured samples.
    FlowCurve()->SetPoints(s.time, m_view.flow, s.volume, s.targetFlow);
    // HoldsStartOf compares the newest point with the measured sample, so a smoothed curve needs
    // these readings to be recognised as the same recording.
    FlowCurve()->SetReadings(s.flow);
    VolumeCurve()->SetPoints(s.time, m_view.volume, s.flow, 0);
    VolumeCurve()->SetReadings(s.volume);
    PressureCurve()->SetPointsXY(s.time, m_view.pressure, 0);
    PressureCurve()->SetReadings(s.pressure);
    PressureCurveRight()->SetPointsXY(s.time, m_view.pressure);
    PressureCurveRight()->SetReadings(s.pressure);
}

// An empty half width switches smoothing off. The curves change only when the recording is next
// shown, and each recording keeps its own setting.
void GraphView::SetSmoothing(uint64_t uid, std::optional<int> halfWidth) {
    if (halfWidth)
        m_smoothing[uid] = *halfWidth;
    else
        m_smoothing.erase(uid);
}

std::optional<int> GraphView::Smoothing(uint64_t uid) const {
    const auto it = m_smoothing.find(uid);
    return it == m_smoothing.end() ? std::nullopt : std::optional<int>(it->second);
}

// Counts points as FilterDialog does: a half width of 2 reads as 5 points. The count also picks
// the plural form.
wxString SmoothedMark(int halfWidth) {
    const int points = 2 * halfWidth + 1;
    return wxString::Format(wxPLURAL("(smoothed, %d point)", "(smoothed, %d points)",
                                     static_cast<unsigned long>(points)),
                            points);
}

// Shows an empty recording by the usual path, so samples, target line, text box and footnote are
// cleared by the same code that sets them.
void GraphView::ShowNothing(bool absoluteTime) {
    StopComparing();
    Storage none(wxEmptyString, 0, 1, false, 0, 0);
    ShowRecording(none, -1, absoluteTime);
    // ShowRecordingTexts has just given the curves a title made from the empty recording, so the
    // names are cleared after it.
    for (mpFXYVector* curve : DataCurves())
        curve->name.clear();
    // Must follow ShowRecording, which sets both. Uid 0 stands for no recording, and HoldsStartOf
    // answers false for it.
    m_shownUid = 0;
    m_markedUid = 0;
}

// Tells whether the curves can be extended instead of filled anew. It compares the uid, then the
// counts, then only the newest point held, so its cost does not grow with the recording.
bool GraphView::HoldsStartOf(const Storage& s) const {
    if (m_shownUid != s.GetUid() || s.GetUid() == 0)
        return false;
    const size_t held = FlowCurve()->PointCount();
    for (const mpFXYVector* curve : DataCurves())
        if (curve->PointCount() != held)
            return false;
    // More points held than the recording has means that it was shortened, and series of unequal
    // length cannot be appended point for point.
    if (held > s.time.size() || s.flow.size() != s.time.size() ||
        s.volume.size() != s.time.size() || s.pressure.size() != s.time.size())
        return false;
    if (held == 0)
        return true;
    // The newest point held must still be the recording's: a recording that was edited in
    // place (replaced) is shown again whole by its editor, but make sure. A smoothed curve
    // reads the measured sample there.
    const size_t last = held - 1;
    // Exact comparison works here because the sample goes through the curve's own ScaledY, and the
    // time comes back as the same float it was set from.
    auto reads = [last](const mpFXYVector* curve, float t, float value) {
        double x = 0, y = 0, z = 0;
        return curve->PointAt(last, x, y, z) && x == t && y == curve->ScaledY(value);
    };
    return reads(FlowCurve(), s.time[last], s.flow[last]) &&
           reads(VolumeCurve(), s.time[last], s.volume[last]) &&
           reads(PressureCurve(), s.time[last], s.pressure[last]);
}

// The path for a live recording: appends when the curves hold its beginning and falls back to
// ShowRecording in any other case. The texts are refreshed either way.
void GraphView::ShowGrownRecording(const Storage& s, int index, bool absoluteTime) {
    if (!HoldsStartOf(s)) {
        ShowRecording(s, index, absoluteTime);
        return;
    }
    if (Smoothing(s.GetUid())) {
        GiveCurvesTheSamples(s, true);
    } else {
        // The whole series are passed, not just the new samples; HoldsStartOf has made sure that
        // what the curves hold is their beginning.
        FlowCurve()->AppendPoints(s.time, s.flow, &s.volume, s.targetFlow);
        VolumeCurve()->AppendPoints(s.time, s.volume, &s.flow, 0);
        PressureCurve()->AppendPoints(s.time, s.pressure, nullptr, 0);
        PressureCurveRight()->AppendPointsXY(s.time, s.pressure);
    }
    ShowRecordingTexts(s, index, absoluteTime);
}

void GraphView::ShowRecordingTexts(const Storage& s, int index, bool absoluteTime) {
    wxString title = ShownTitle(s.GetTitle()) + " " + s.GetStartText();
    // The graph says that it draws averages: on the screen, in a picture and on paper.
    if (const std::optional<int> halfWidth = Smoothing(s.GetUid()))
        title += " " + SmoothedMark(*halfWidth);
    // Samples lost in a live run leave a jump in time: the curves stop there rather than draw
    // a straight line over the time nothing was measured.
    const double gapStep = s.GetInterval() > 0 ? 1.5 * s.GetInterval() / 1000.0 : 0.0;
    // All four curves get the texts, including those the mode does not show, so a change of mode
    // needs no new texts.
    for (mpFXYVector* curve : DataCurves()) {
        curve->name = title;
        curve->subtitle = s.note;
        curve->gapStep = gapStep;
    }

    // Without a target flow the line, its legend sample and the note at the flow axis all go, so
    // nothing stays from the recording shown before.
    TargetLine()->SetPointsXY(s.GetTargetLineX(), s.GetTargetLineY(), 0);
    TargetLine()->name = wxEmptyString;
    TargetLine()->visible = s.HasTargetFlow();
    TargetLine()->hideLegendSample = !s.HasTargetFlow();
    FlowAxis()->topNote = s.HasTargetFlow() ? _("Cílová Prutok") : wxString();

    // Markers belong to the recording they were set on; showing it again (a live tick, an
    // edit) keeps them.
    if (index != m_markedRecording || m_markedUid != s.GetUid()) {
        // Both index and uid are compared: after a deletion another recording can move to the same
        // index, and its different uid then hides the old markers.
        for (mpFXYVector* curve : DataCurves())
            curve->markerShown = false;
        m_markedRecording = index;
    }
    m_markedUid = s.GetUid();

    // Serial number 0 means that none is known, and the footnote stays empty.
    const wxString footnote = s.GetSerial() != 0
                                  ? wxString::Format(_("Pulvane Serial No. %d"), s.GetSerial())
                                  : wxString();
    for (mpFXYVector* curve : DataCurves())
        curve->footnote = footnote;

    TextBox()->text = s.textBox;
    TextBox()->SetPosition(*m_canvas, s.textBoxX, s.textBoxY);

    m_canvas->SetTimeBase(s.start);
    ShowAbsoluteTime(absoluteTime);
    // Refreshing and fitting come last, when the points, the time base and the bottom margin have
    // their new values.
    m_canvas->RefreshView();
    m_canvas->FitToData();
}

// Gives the curves new factors and the axes and curves new unit texts. A text missing from t
// leaves the present one as it is. For pressure only the texts change here; its curves are not
// rescaled.
void GraphView::ApplyUnits(const UnitTexts& t, const ShownUnits& shown) {
    auto scale = [](mpFXYVector* curve, double y, double z) {
        // A marker holds a value read in the unit before.
        if (curve->ValueScale() != y || curve->AssociatedScale() != z)
            curve->markerShown = false;
        curve->SetValueScale(y, z);
    };
    scale(FlowCurve(), shown.Flow(1.0), shown.Volume(1.0));
    scale(VolumeCurve(), shown.Volume(1.0), shown.Flow(1.0));
    // The target line is drawn in flow units and has no associated value, so its second factor is
    // 1.
    scale(TargetLine(), shown.Flow(1.0), 1.0);
    if (t.flowAxisTitle)
        FlowAxis()->name = *t.flowAxisTitle;
    if (t.volumeAxisTitle)
        VolumeAxis()->name = *t.volumeAxisTitle;
    if (t.flowCurveUnit)
        FlowCurve()->yUnit = *t.flowCurveUnit;
    if (t.flowCurveAssociatedUnit)
        FlowCurve()->zUnit = *t.flowCurveAssociatedUnit;
    if (t.volumeCurveUnit)
        VolumeCurve()->yUnit = *t.volumeCurveUnit;
    if (t.volumeCurveAssociatedUnit)
        VolumeCurve()->zUnit = *t.volumeCurveAssociatedUnit;
    if (t.pressureAxisTitle) {
        PressureAxisRight()->name = *t.pressureAxisTitle;
        PressureAxis()->name = *t.pressureAxisTitle;
    }
    if (t.pressureUnit) {
        PressureCurve()->yUnit = *t.pressureUnit;
        PressureCurveRight()->yUnit = *t.pressureUnit;
    }
}

void GraphView::ShowAbsoluteTime(bool on) {
    m_canvas->SetAbsoluteTime(on);
    // The absolute time axis has a second label line (the date).
    m_canvas->SetBottomMargin(on ? 45 : 35);
}

// Changes m_state first and then whatever on the canvas can be set directly. The mode and grid
// buttons change the state alone, and RebuildGraph has to follow for them to show.
void GraphView::Press(GraphButton button) {
    switch (button) {
    case GraphButton::Flow:
        m_state.PressFlow();
        break;
    case GraphButton::Volume:
        m_state.PressVolume();
        break;
    case GraphButton::Pressure:
        m_state.PressPressure();
        break;
    case GraphButton::Grid:
        m_state.PressGrid();
        break;
    case GraphButton::Samples: {
        m_state.PressSamples();
        // Lines and points each have a remembered width, so switching back and forth returns to
        // the width last chosen for each. All four curves get it, which replaces a pressure width
        // set separately.
        const int width = m_state.samples ? m_pointWidth : m_lineWidth;
        for (mpFXYVector* curve : DataCurves()) {
            curve->pen = wxPen(curve->pen.GetColour(), width, wxPENSTYLE_SOLID);
            curve->continuous = !m_state.samples;
        }
        break;
    }
    case GraphButton::MeasureFlow:
    case GraphButton::MeasurePressure:
        if (button == GraphButton::MeasureFlow)
            m_state.PressMeasureFlow();
        else
            m_state.PressMeasurePressure();
        // Both cursors are set whichever button was pressed, because switching one tool on
        // switches the other off.
        m_canvas->SetCursorPrimary(m_state.measureFlow);
        m_canvas->SetCursorSecondary(m_state.measurePressure);
        // The markers and their read-out box go with the tool.
        if (!m_state.measureFlow && !m_state.measurePressure)
            for (mpFXYVector* curve : DataCurves())
                curve->markerShown = false;
        break;
    case GraphButton::Count:
        break;
    }
}

// The two pressure curves are represented by the first of them. The result is 0 for
// GraphQuantity::None.
int GraphView::CurveWidth(GraphQuantity quantity) const {
    const std::vector<mpFXYVector*> curves = CurvesOf(quantity);
    return curves.empty() ? 0 : curves.front()->pen.GetWidth();
}

void GraphView::SetCurvePen(GraphQuantity quantity, const wxPen& pen) {
    for (mpFXYVector* curve : CurvesOf(quantity))
        curve->pen = pen;
}

// The width is stored for the present drawing style, points or lines, and is used again when the
// samples button returns to that style.
void GraphView::SetCurveWidth(GraphQuantity quantity, int width) {
    const std::vector<mpFXYVector*> curves = CurvesOf(quantity);
    if (curves.empty())
        return;
    // The pressure width is not remembered.
    if (quantity != GraphQuantity::Pressure)
        (m_state.samples ? m_pointWidth : m_lineWidth) = width;
    // A copy of the first curve's pen keeps colour and style. For pressure, both curves end up
    // with the same pen.
    wxPen pen = curves.front()->pen;
    pen.SetWidth(width);
    SetCurvePen(quantity, pen);
}

// Null for Count, and for any slot before BuildGraphLayers has filled it.
mpLayer* GraphView::Layer(GraphLayer layer) const {
    return layer < GraphLayer::Count ? m_layers[Slot(layer)].get() : nullptr;
}

// This accessor and those after it ask for the class that BuildGraphLayers put into the slot; a
// change of class there has to be repeated here.
mpScaleX* GraphView::TimeAxis() const {
    return As<mpScaleX>(GraphLayer::TimeAxis);
}
mpScaleY* GraphView::FlowAxis() const {
    return As<mpScaleY>(GraphLayer::FlowAxis);
}
mpScaleY* GraphView::VolumeAxis() const {
    return As<mpScaleY>(GraphLayer::VolumeAxis);
}
mpScaleYArdo* GraphView::PressureAxisRight() const {
    return As<mpScaleYArdo>(GraphLayer::PressureAxisRight);
}
mpScaleY* GraphView::PressureAxis() const {
    return As<mpScaleY>(GraphLayer::PressureAxis);
}
mpFXYVector* GraphView::FlowCurve() const {
    return As<mpFXYVector>(GraphLayer::FlowCurve);
}
mpFXYVector* GraphView::VolumeCurve() const {
    return As<mpFXYVector>(GraphLayer::VolumeCurve);
}
mpFXYVector* GraphView::PressureCurve() const {
    return As<mpFXYVector>(GraphLayer::PressureCurve);
}
mpFXYVectorArdo* GraphView::PressureCurveRight() const {
    return As<mpFXYVectorArdo>(GraphLayer::PressureCurveRight);
}
mpFXYVector* GraphView::TargetLine() const {
    return As<mpFXYVector>(GraphLayer::TargetLine);
}
mpInfoLegend* GraphView::Legend() const {
    return As<mpInfoLegend>(GraphLayer::Legend);
}
mpInfoTextBox* GraphView::TextBox() const {
    return As<mpInfoTextBox>(GraphLayer::TextBox);
}

// The order is relied on elsewhere: m_comparison uses the same positions, and PaleComparisonPens
// and RebuildGraph pair the curves by index.
std::array<mpFXYVector*, 4> GraphView::DataCurves() const {
    return {FlowCurve(), VolumeCurve(), PressureCurve(), PressureCurveRight()};
}

// Pressure has two curves, one for its own graph and one for the right-hand axis, so changes to
// its pen must reach both. None gives an empty list, which callers have to expect.
std::vector<mpFXYVector*> GraphView::CurvesOf(GraphQuantity quantity) const {
    switch (quantity) {
    case GraphQuantity::Flow:
        return {FlowCurve()};
    case GraphQuantity::Volume:
        return {VolumeCurve()};
    case GraphQuantity::Pressure:
        return {PressureCurve(), PressureCurveRight()};
    case GraphQuantity::None:
        break;
    }
    return {};
}
