/*
 * Exposes the main window's members to the window tests as one struct of references, so a test
 * reads and changes the frame's own state instead of a copy. Inside() builds that struct from a
 * frame pointer on each call; its constructor binds the references and looks up three mode buttons
 * through ModeButton(). NameWorkspace() works on the frame's session instead, replacing it and
 * putting the recordings back. The frame has to outlive an access object that a test keeps, since
 * nothing here owns the window or its controls.
 */
#pragma once
// The main window's inside for the window tests: its controls, graph, timers and the live
// run's read-outs, by reference. Only tests reach them; the program goes through its handlers.

#include "app/CommandIds.h"
#include "frame/MainFrame.h"
#include "graph/GraphModes.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct MainFrameTestAccess {
    // The button of graph mode `id`, by its place in the mode table.
    static wxArdoButton* ModeButton(MainFrame& f, int id) {
        const std::vector<GraphModeEntry>& modes = GraphModes();
        // Entry i of the mode table belongs to button i, so both lists must keep the same order.
        // The second bound covers a frame with fewer buttons than modes: with three modes and two
        // buttons the search ends after index 1, and the third mode's id gives nullptr.
        for (size_t i = 0; i < modes.size() && i < f.m_modeButtons.size(); ++i)
            if (modes[i].id == id)
                return f.m_modeButtons[i];
        return nullptr;
    }

    // Fields are initialised in the order they are declared below, not the order written here, so
    // keep the two lists in step. ModeButton() is static and reads just the frame, which lets it
    // run while this object is still being built.
    explicit MainFrameTestAccess(MainFrame& f)
        : m_flowUnitItems(f.m_flowUnitItems),
          m_absoluteTimeItem(f.m_absoluteTimeItem),
          m_noteButton(f.m_noteButton),
          m_textFieldButton(f.m_textFieldButton),
          m_targetFlowButton(f.m_targetFlowButton),
          m_memoryGauge(f.m_memoryGauge),
          m_deviceStatus(f.m_deviceStatus),
          m_filterWidth(f.m_filterWidth),
          m_filterOn(f.m_filterOn),
          m_dataMenu(f.m_dataMenu),
          m_seriesColour(f.m_seriesColour),
          m_plot(f.m_plot),
          m_graph(f.m_graph),
          m_span(f.m_span),
          m_openButton(f.m_openButton),
          m_saveButton(f.m_saveButton),
          m_previewButton(f.m_previewButton),
          m_captureButton(f.m_captureButton),
          m_logoButton(f.m_logoButton),
          m_modeButtons(f.m_modeButtons),
          m_flowButton(ModeButton(f, ID_SHOW_FLOW)),
          m_volumeButton(ModeButton(f, ID_SHOW_VOLUME)),
          m_pressureButton(ModeButton(f, ID_SHOW_PRESSURE)),
          m_zoomInButton(f.m_zoomInButton),
          m_zoomOutButton(f.m_zoomOutButton),
          m_measureFlowButton(f.m_measureFlowButton),
          m_measurePressureButton(f.m_measurePressureButton),
          m_spanButton(f.m_spanButton),
          m_gridButton(f.m_gridButton),
          m_samplesButton(f.m_samplesButton),
          m_filterButton(f.m_filterButton),
          m_clock(f.m_clock),
          m_liveInterval(f.m_liveInterval),
          m_liveTimer(f.m_liveTimer),
          m_usb(f.m_usb),
          m_statusTimer(f.m_statusTimer),
          m_deleteButton(f.m_deleteButton),
          m_renameButton(f.m_renameButton),
          m_downloadButton(f.m_downloadButton),
          m_eraseButton(f.m_eraseButton),
          m_liveStopButton(f.m_liveStopButton),
          m_liveStartButton(f.m_liveStartButton),
          m_deviceSettingsButton(f.m_deviceSettingsButton),
          m_batteryGauge(f.m_batteryGauge),
          m_pressureUnitLabel(f.m_pressureUnitLabel),
          m_flowUnitLabel(f.m_flowUnitLabel),
          m_list(f.m_list),
          m_pressureDisplay(f.m_pressureDisplay),
          m_flowDisplay(f.m_flowDisplay),
          m_panel(f.m_panel),
          m_lastLiveTime(f.m_lastLiveTime),
          m_lastLiveFlow(f.m_lastLiveFlow),
          m_lastLivePressure(f.m_lastLivePressure),
          m_liveRecordingUid(f.m_liveRecordingUid),
          m_readoutsLiveUid(f.m_readoutsLiveUid),
          m_settingsFailureReported(f.m_settingsFailureReported) {}

    // The array's size is part of the reference's type: changing the number of items in MainFrame
    // stops this from compiling until the 4 here follows.
    wxMenuItem* (&m_flowUnitItems)[4];
    // A reference to the frame's pointer, not a copy of it: if the frame later points it at
    // another control, an access object made earlier sees that, and assigning through it changes
    // the frame itself.
    wxMenuItem*& m_absoluteTimeItem;
    wxButton*& m_noteButton;
    wxButton*& m_textFieldButton;
    wxButton*& m_targetFlowButton;
    wxGauge*& m_memoryGauge;
    wxStaticText*& m_deviceStatus;
    int& m_filterWidth;
    bool& m_filterOn;
    wxMenu*& m_dataMenu;
    wxColour& m_seriesColour;
    mpWindow*& m_plot;
    GraphView& m_graph;
    SpanTool& m_span;
    wxArdoButton*& m_openButton;
    wxArdoButton*& m_saveButton;
    wxArdoButton*& m_previewButton;
    wxArdoButton*& m_captureButton;
    wxArdoButton*& m_logoButton;
    std::vector<wxArdoButton*>& m_modeButtons;
    // The buttons of the three modes the program starts with.
    wxArdoButton* m_flowButton;
    // Like m_flowButton, a plain pointer copied at construction, null when the mode has no button.
    // It does not follow later changes to m_modeButtons; call Inside() again after those.
    wxArdoButton* m_volumeButton;
    wxArdoButton* m_pressureButton;
    wxArdoButton*& m_zoomInButton;
    wxArdoButton*& m_zoomOutButton;
    wxArdoButton*& m_measureFlowButton;
    wxArdoButton*& m_measurePressureButton;
    wxArdoButton*& m_spanButton;
    wxArdoButton*& m_gridButton;
    wxArdoButton*& m_samplesButton;
    wxArdoButton*& m_filterButton;
    kwxLCDClock*& m_clock;
    int& m_liveInterval;
    wxTimer& m_liveTimer;
    ArdoUSB*& m_usb;
    wxTimer& m_statusTimer;
    wxButton*& m_deleteButton;
    wxButton*& m_renameButton;
    wxBitmapButton*& m_downloadButton;
    wxBitmapButton*& m_eraseButton;
    wxBitmapButton*& m_liveStopButton;
    wxBitmapButton*& m_liveStartButton;
    wxBitmapButton*& m_deviceSettingsButton;
    wxGauge*& m_batteryGauge;
    wxStaticText*& m_pressureUnitLabel;
    wxStaticText*& m_flowUnitLabel;
    wxListView*& m_list;
    kwxLCDDisplay*& m_pressureDisplay;
    kwxLCDDisplay*& m_flowDisplay;
    wxPanel*& m_panel;
    float& m_lastLiveTime;
    float& m_lastLiveFlow;
    float& m_lastLivePressure;
    uint64_t& m_liveRecordingUid;
    uint64_t& m_readoutsLiveUid;
    bool& m_settingsFailureReported;
};

// The frame must not be null. The result is a temporary, but a reference taken from one of its
// reference fields stays good after it, as it leads to the frame's member.
inline MainFrameTestAccess Inside(MainFrame* frame) {
    return MainFrameTestAccess(*frame);
}

// Gives the window's workspace the file name `path` (none when empty) with its recordings kept
// and unsaved, leaving no file at path: as if the file had been saved and gone since.
inline void NameWorkspace(MainFrame* frame, const std::string& path) {
    // Moved out first, because assigning a new session below replaces the one that holds them.
    Workspace recordings = std::move(frame->Session().Recordings());
    frame->Session() = WorkspaceSession();
    frame->Session().Recordings() = std::move(recordings);
    // SaveAs() gives the session its name by really writing the file, so a file already at path is
    // lost. When the save fails, nothing is removed.
    if (!path.empty() && frame->Session().SaveAs(path))
        std::remove(path.c_str());
    // Comes last so that the session ends up unsaved even after a successful SaveAs().
    frame->Session().MarkChanged();
}
