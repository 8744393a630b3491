/*
 * Turns mouse presses on the plot into two sample-snapped abscissas and the figures between them.
 * The mouse handlers change only the cursors and the drag state, then ask for a repaint; the
 * figures are computed during that paint, when the cursor layer's beforePlot calls BringUpToDate.
 * They go to the box when both cursors are set, otherwise to the status bar for the visible range.
 * Install has to run before Toggle, which uses the host and the layers it sets up. Mouse positions
 * count from the window's top left, whereas layers and plot area count from its centre, hence the
 * repeated half-size subtraction.
 */
#include "graph/SpanTool.h"

#include "analysis/NearestSample.h"
#include "analysis/SpanStatistics.h"
#include "analysis/SpanStatisticsText.h"
#include "app/CommandIds.h"
#include "graph/GraphView.h"
#include "graph/SpanLayers.h"
#include "i18n/NumberText.h"
#include "plot/mpWindow.h"

#include <wx/frame.h>
#include <wx/statusbr.h>

#include <cstdlib>

namespace {
// How far from a cursor line, in pixels at 96 DPI, the left button still takes hold of it.
constexpr int kGrabDistance = 4;

std::vector<wxString> FiguresOf(const ShownUnits& units, const SpanStatistics& s) {
    std::vector<wxString> lines = FormatSpanBox(s, units); // in the units the graph shows
    for (wxString& line : lines)
        line = ShownDecimals(line);
    return lines;
}
} // namespace

SpanTool::SpanTool() = default;
SpanTool::~SpanTool() {
    // The canvas outlives the frame's members: it must not keep layers that are gone.
    mpWindow* canvas = m_host ? m_host->SpanCanvas() : nullptr;
    // Null when Install never ran or the canvas is already gone; either way there is nothing to
    // detach.
    if (!canvas)
        return;
    // The keys are gathered first and removed in a second loop, so the layers are not changed
    // while they are being iterated.
    std::vector<int> keys;
    for (const auto& entry : canvas->GetLayers())
        if (entry.second == m_cursors.get() || entry.second == m_box.get())
            keys.push_back(entry.first);
    for (int key : keys)
        canvas->RemoveLayer(key);
}

// The host is kept by pointer and is still asked for its canvas in the destructor, so it has to
// outlive the tool. The layers are created here but reach the canvas only through ShowState.
void SpanTool::Install(SpanToolHost& host) {
    m_host = &host;
    m_cursors = std::make_unique<mpSpanCursors>();
    m_box = std::make_unique<mpSpanBox>();
    m_cursors->beforePlot = [this](mpWindow& canvas) { BringUpToDate(canvas); };

    mpWindow* canvas = host.SpanCanvas();
    wxFrame& frame = host.SpanWindow();
    canvas->Bind(wxEVT_LEFT_DOWN, &SpanTool::OnLeftDown, this);
    canvas->Bind(wxEVT_MOTION, &SpanTool::OnMotion, this);
    canvas->Bind(wxEVT_LEFT_UP, &SpanTool::OnLeftUp, this);
    frame.Bind(wxEVT_CHAR_HOOK, &SpanTool::OnCharHook, this);
    frame.Bind(wxEVT_BUTTON, &SpanTool::OnMeasureTool, this, ID_MEASURE_FLOW);
    frame.Bind(wxEVT_BUTTON, &SpanTool::OnMeasureTool, this, ID_MEASURE_PRESSURE);
}

void SpanTool::Toggle() {
    if (m_on) {
        TurnOff();
        return;
    }
    m_on = true;
    m_host->EndMeasurements();
    // Read before ShowState puts the layers on the canvas, because from then on a paint can
    // replace this text with figures.
    if (wxStatusBar* bar = m_host->SpanWindow().GetStatusBar())
        m_statusBefore = bar->GetStatusText(0);
    ShowState();
}

void SpanTool::TurnOff() {
    // Lets every press of a measurement button call this without rebuilding the graph when the
    // tool is already off.
    if (!m_on)
        return;
    m_on = false;
    m_cursors->a.reset();
    m_cursors->b.reset();
    m_box->lines.clear();
    m_box->shown = false; // it opens beside the cursors again next time
    m_dragging = -1;
    // Restores the status text here because BringUpToDate does nothing once m_on is false.
    ShowStatusFigures(wxString());
    ShowState();
}

void SpanTool::ShowState() {
    // The layers are on the canvas only while the tool is on.
    GraphView& graph = m_host->SpanGraph();
    if (m_on) {
        // The cursors go in ahead of the box, since their beforePlot fills the lines and anchor
        // the box draws from.
        graph.AddOverlay(m_cursors.get());
        graph.AddOverlay(m_box.get());
    } else {
        graph.RemoveOverlay(m_cursors.get());
        graph.RemoveOverlay(m_box.get());
    }
    graph.RebuildGraph();
    m_host->ShowSpanToolState(m_on);
    mpWindow* canvas = m_host->SpanCanvas();
    if (m_on)
        canvas->SetCursor(wxCursor(wxCURSOR_CROSS));
    else // the measurement tools' pointer, when one of them is on
        canvas->SetCursorPrimary(canvas->GetCursorPrimary());
    canvas->Refresh(false);
}

void SpanTool::OnMeasureTool(wxCommandEvent& event) {
    TurnOff();
    // Skipping lets the button's other handlers run too, so the measurement tool still starts.
    event.Skip();
}

void SpanTool::OnCharHook(wxKeyEvent& event) {
    if (m_on && event.GetKeyCode() == WXK_ESCAPE) {
        TurnOff();
        return;
    }
    event.Skip();
}

std::optional<double> SpanTool::SampleTimeAt(const Storage& recording, int x) const {
    if (recording.time.empty())
        return std::nullopt;
    const mpWindow& canvas = *m_host->SpanCanvas();
    // Inverts the view transform: in a canvas 800 wide with scale 10 and centre 50, column 500 is
    // 100 pixels right of the middle, so t = 100 / 10 + 50 = 60.
    const double t =
        (x - (canvas.GetScreenWidth() >> 1)) / canvas.GetScaleX() + canvas.GetCenterX();
    return recording.time[NearestSampleIndex(recording.time, t)];
}

int SpanTool::CursorNear(int x) const {
    const mpWindow& canvas = *m_host->SpanCanvas();
    const int column = x - (canvas.GetScreenWidth() >> 1);
    int nearest = -1;
    // One more than the reach, because the test below is strict: with a reach of 4 pixels, an
    // offset of 4 still grabs and 5 does not. The strict test also gives cursor A the hold when
    // both are equally near.
    int distance = canvas.Px(kGrabDistance) + 1;
    const std::optional<double> cursors[] = {m_cursors->a, m_cursors->b};
    for (int i = 0; i < 2; ++i) {
        if (!cursors[i])
            continue;
        const std::optional<int> px = mpSpanCursors::PixelOf(canvas, *cursors[i]);
        if (px && std::abs(*px - column) < distance) {
            distance = std::abs(*px - column);
            nearest = i;
        }
    }
    return nearest;
}

bool SpanTool::OnInfoBox(const wxPoint& at) const {
    const mpWindow& canvas = *m_host->SpanCanvas();
    const wxPoint point = at - wxPoint(canvas.GetScreenWidth() >> 1, canvas.GetScreenHeight() >> 1);
    // Looks at every info layer on the canvas, not just the tool's own box, so a press on any
    // shown box sets or grabs no cursor.
    for (const auto& entry : canvas.GetLayers()) {
        const auto* box = dynamic_cast<const mpInfoLayer*>(entry.second);
        if (box && box->visible && box->shown && box->Contains(point))
            return true;
    }
    return false;
}

void SpanTool::OnLeftDown(wxMouseEvent& event) {
    event.Skip(); // the canvas takes the focus, and a box under the pointer its drag
    m_dragging = -1;
    if (!m_on)
        return;
    const wxPoint at = event.GetPosition();
    // A press on a box drags the box, never a cursor.
    if (OnInfoBox(at))
        return;
    const int grabbed = CursorNear(at.x);
    if (grabbed >= 0) {
        m_dragging = grabbed;
        return;
    }
    mpWindow& canvas = *m_host->SpanCanvas();
    const wxPoint point = at - wxPoint(canvas.GetScreenWidth() >> 1, canvas.GetScreenHeight() >> 1);
    // With both cursors set, a press away from them changes nothing; they can only be dragged.
    if (!canvas.GetPlotArea().Contains(point) || (m_cursors->a && m_cursors->b))
        return;
    const Storage* shown = m_host->ShownRecording();
    if (!shown)
        return;
    const std::optional<double> t = SampleTimeAt(*shown, at.x);
    if (!t)
        return;
    // BringUpToDate compares this with the shown recording at each paint and drops the cursors
    // when they differ.
    m_cursorUid = shown->GetUid();
    // The press that sets a cursor also holds it, so press and drag place it exactly.
    if (!m_cursors->a) {
        m_cursors->a = t;
        m_dragging = 0;
    } else {
        m_cursors->b = t;
        m_dragging = 1;
    }
    canvas.Refresh(false);
}

void SpanTool::OnMotion(wxMouseEvent& event) {
    mpWindow& canvas = *m_host->SpanCanvas();
    if (m_on && m_dragging >= 0 && event.LeftIsDown()) {
        // Not passed on: the canvas would move a box the pointer crosses.
        const Storage* shown = m_host->ShownRecording();
        // Without a recording or samples the cursor keeps its place. Nothing stops A from being
        // dragged past B.
        if (const std::optional<double> t =
                shown ? SampleTimeAt(*shown, event.GetX()) : std::nullopt) {
            (m_dragging == 0 ? m_cursors->a : m_cursors->b) = t;
            canvas.Refresh(false);
        }
        return;
    }
    // Also ends a drag whose button release never reached the canvas, as the next motion arrives
    // with the left button up.
    m_dragging = -1;
    if (m_on && !event.LeftIsDown() && !event.RightIsDown())
        canvas.SetCursor(
            wxCursor(CursorNear(event.GetX()) >= 0 ? wxCURSOR_SIZEWE : wxCURSOR_CROSS));
    event.Skip();
}

void SpanTool::OnLeftUp(wxMouseEvent& event) {
    m_dragging = -1;
    event.Skip();
}

std::optional<double> SpanTool::CursorA() const {
    return m_cursors ? m_cursors->a : std::nullopt;
}

std::optional<double> SpanTool::CursorB() const {
    return m_cursors ? m_cursors->b : std::nullopt;
}

const std::vector<wxString>& SpanTool::BoxLines() const {
    return m_box->lines;
}

void SpanTool::BringUpToDate(mpWindow& canvas) {
    if (!m_on)
        return;
    const Storage* shown = m_host->ShownRecording();
    // Runs before the figures are computed, so after a change of recording this same paint already
    // falls through to the visible range.
    if ((m_cursors->a || m_cursors->b) && (!shown || shown->GetUid() != m_cursorUid)) {
        // Cursors belong to the recording they were set on.
        m_cursors->a.reset();
        m_cursors->b.reset();
        m_dragging = -1;
    }
    const wxRect frame = canvas.GetPlotArea();
    if (shown && m_cursors->a && m_cursors->b) {
        const std::optional<SpanStatistics> span =
            ComputeSpanStatistics(*shown, *m_cursors->a, *m_cursors->b);
        m_box->lines =
            span ? FiguresOf(m_host->ShownUnitsOf(*shown), *span) : std::vector<wxString>();
        // The box opens beside the later cursor, under its label.
        const std::optional<int> px =
            mpSpanCursors::PixelOf(canvas, std::max(*m_cursors->a, *m_cursors->b));
        // The later cursor is the larger abscissa, whichever letter it has: with A at column 40, B
        // at 10 and no scaling, the box opens at 48. If that cursor is too far out to have a
        // column, the plot's left edge serves.
        m_box->anchor =
            wxPoint(px ? *px + canvas.Px(8) : frame.GetLeft(), frame.GetTop() + canvas.Px(20));
        ShowStatusFigures(wxString());
        return;
    }
    m_box->lines.clear();
    wxString figures;
    if (shown && canvas.GetScaleX() > 0) {
        const double from = canvas.GetCenterX() + frame.GetLeft() / canvas.GetScaleX();
        // wxRect's right edge is the last pixel inside, so 1 is added to reach the far side:
        // columns -400 to 399 at scale 10 and centre 50 give the range 10 to 90.
        const double to = canvas.GetCenterX() + (frame.GetRight() + 1) / canvas.GetScaleX();
        if (const std::optional<SpanStatistics> view = ComputeSpanStatistics(*shown, from, to)) {
            for (const wxString& line : FiguresOf(m_host->ShownUnitsOf(*shown), *view))
                figures += (figures.empty() ? wxString() : wxString("  ")) + line;
        }
    }
    ShowStatusFigures(figures);
}

void SpanTool::ShowStatusFigures(const wxString& figures) {
    // Called at every paint, so unchanged figures must leave the bar alone.
    if (figures == m_statusFigures)
        return;
    // Empty figures mean the text saved by Toggle comes back.
    const bool restoring = figures.empty();
    m_statusFigures = figures;
    wxStatusBar* bar = m_host->SpanWindow().GetStatusBar();
    if (!bar || bar->GetFieldsCount() != 2)
        return;
    // The figures take most of the line while they are shown.
    const int wide[] = {-8, -1};
    // Negative widths are proportions: about 800 and 100 pixels of a 900-pixel bar. A null array
    // makes both fields equally wide again.
    bar->SetStatusWidths(2, restoring ? nullptr : wide);
    bar->SetStatusText(restoring ? m_statusBefore : figures, 0);
}
