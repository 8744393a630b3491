#pragma once
// The span tool: two cursors on the graph and the statistics of the shown recording between
// them. With the tool on, the first click on the plot sets cursor A, the second cursor B; both
// snap to samples and can be dragged afterwards. A box on the graph shows the figures of the
// span; while there is no span the status bar shows the same figures over the visible part of
// the graph. Esc, the button again, or another measurement tool removes the cursors and turns
// the tool off.

#include "units/ShownUnits.h"

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class GraphView;
class Storage;
class mpWindow;
class mpSpanCursors;
class mpSpanBox;
class wxFrame;
class wxMouseEvent;
class wxKeyEvent;
class wxCommandEvent;

// What the span tool needs of the window it works in; the main window implements it.
class SpanToolHost {
public:
    // The window: its keys, its measurement buttons' events, its status and menu bars.
    virtual wxFrame& SpanWindow() = 0;
    // The plot the cursors are on (nullptr once it is gone) and the view of its layers.
    virtual mpWindow* SpanCanvas() = 0;
    virtual GraphView& SpanGraph() = 0;
    // The recording the graph shows, nullptr when none.
    virtual const Storage* ShownRecording() const = 0;
    // A recording's values in the units the window shows them in.
    virtual ShownUnits ShownUnitsOf(const Storage& recording) const = 0;
    // Switches the measurement tools off: one tool at a time.
    virtual void EndMeasurements() = 0;
    // The tool's button and menu item show it on or off.
    virtual void ShowSpanToolState(bool on) = 0;

protected:
    ~SpanToolHost() = default;
};

class SpanTool {
public:
    SpanTool();
    ~SpanTool();
    SpanTool(const SpanTool&) = delete;
    SpanTool& operator=(const SpanTool&) = delete;

    // Creates the layers (the graph view shows them while the tool is on) and takes the
    // canvas's mouse and the window's keys. Once, after the graph's layers are built.
    void Install(SpanToolHost& host);

    bool IsOn() const { return m_on; }
    // The tool button and the menu item: on, or off with the cursors removed.
    void Toggle();
    void TurnOff();

    // The canvas's mouse and the window's keys; public so that tests can drive them.
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCharHook(wxKeyEvent& event);
    // A measurement tool pressed: one tool at a time.
    void OnMeasureTool(wxCommandEvent& event);

    // The cursors' abscissas (sample times of the shown recording).
    std::optional<double> CursorA() const;
    std::optional<double> CursorB() const;
    const std::vector<wxString>& BoxLines() const;
    mpSpanCursors* Cursors() const { return m_cursors.get(); }
    mpSpanBox* Box() const { return m_box.get(); }
    // What the tool last put in the status bar; empty while it shows nothing there.
    const wxString& StatusFigures() const { return m_statusFigures; }

private:
    void ShowState();
    // At every paint of the cursors: drops cursors set on a recording no longer shown, and
    // brings the box and the status bar up to date with the view and the samples.
    void BringUpToDate(mpWindow& canvas);
    void ShowStatusFigures(const wxString& figures);
    // The time of the sample nearest to window column x.
    std::optional<double> SampleTimeAt(const Storage& recording, int x) const;
    // The cursor (0 A, 1 B) within grabbing distance of window column x, or -1.
    int CursorNear(int x) const;
    bool OnInfoBox(const wxPoint& at) const;

    SpanToolHost* m_host = nullptr;
    std::unique_ptr<mpSpanCursors> m_cursors;
    std::unique_ptr<mpSpanBox> m_box;
    bool m_on = false;
    uint64_t m_cursorUid = 0; // the recording the cursors are set on
    int m_dragging = -1;      // the cursor the left button holds
    wxString m_statusFigures;
    wxString m_statusBefore; // the status text the figures replaced
};
