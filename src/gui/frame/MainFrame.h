#pragma once
// The main window: the hub where every command arrives. The recordings, their file and the
// selection are the session's (WorkspaceSession); the window holds its controls, the graph and
// the live run's read-outs. Its handler files live beside it in frame/.

#include "analysis/Alignment.h"
#include "graph/GraphModes.h"
#include "graph/GraphView.h"
#include "graph/SpanTool.h"
#include "live/LiveJournal.h"
#include "live/LiveSession.h"
#include "plot/PlotEvents.h"
#include "recordings/WorkspaceSession.h"
#include "units/ShownUnits.h"

#include <wx/colour.h>
#include <wx/filehistory.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class wxMenu;
class wxMenuItem;
class wxGauge;
class wxStaticText;
class wxListView;
class wxListEvent;
class wxButton;
class wxBitmapButton;
class wxPanel;
class wxArdoButton;
class kwxLCDDisplay;
class kwxLCDClock;
class ArdoUSB;
struct LoggerHold;
class mpWindow;

class MainFrame : public wxFrame, private SpanToolHost {
public:
    MainFrame(const wxString& title, const wxPoint& pos, const wxSize& size);
    ~MainFrame() override;

    // The recordings, their file, saved state and selection.
    WorkspaceSession& Session() { return m_session; }
    const WorkspaceSession& Session() const { return m_session; }

    // The commands, as the menus, buttons and timers send them.
    void OnFlowUnit(wxCommandEvent& event);
    void OnLiveStart(wxCommandEvent& event);
    void OnLiveStop(wxCommandEvent& event);
    void OnLiveTick(wxTimerEvent& event);
    // The monotonic clock of the window's live runs: the host's steady clock, unless tests
    // run the logger on a clock of their own.
    static LiveClock& LiveClockSource();
    void OnStatusTick(wxTimerEvent& event);
    void OnDeleteRecording(wxCommandEvent& event);
    void OnFilter(wxCommandEvent& event);
    void OnOpenWorkspace(wxCommandEvent& event);
    void OnSaveWorkspace(wxCommandEvent& event);
    void OnExportCsv(wxCommandEvent& event);
    void OnDownload(wxCommandEvent& event);
    void OnEraseMemory(wxCommandEvent& event);
    // A graph mode's button or menu item (graph/GraphModes).
    void OnGraphMode(wxCommandEvent& event);
    void OnGrid(wxCommandEvent& event);
    void OnSamples(wxCommandEvent& event);
    void OnZoomIn(wxCommandEvent& event);
    void OnZoomOut(wxCommandEvent& event);
    void OnAbsoluteTime(wxCommandEvent& event);
    void OnMeasureFlow(wxCommandEvent& event);
    void OnMeasurePressure(wxCommandEvent& event);
    void OnMeasurement(mpMeasurementEvent& event);
    void OnSpanTool(wxCommandEvent& event);
    void OnColour(wxCommandEvent& event);
    void OnLineWidth(wxCommandEvent& event);
    void OnDeviceSettings(wxCommandEvent& event);

    // Draws recording `index` of the session over the shown one, lined up `at` (GraphHandlers);
    // false for an index outside the session. The comparison stays while both are there.
    bool CompareWith(int index, AlignAt at);
    // The same for a recording from outside the workspace (an earlier test from the register),
    // which the window keeps while it is compared.
    void CompareWithRecording(Storage&& recording, AlignAt at);
    void StopComparing();
    void OnCompareWith(wxCommandEvent& event);
    void OnStopComparing(wxCommandEvent& event);
    void OnFitAll(wxCommandEvent& event);

    // Shows recording `index` of the session on the graph; an index outside it does nothing.
    void ShowRecording(int index);
    // Unit texts of the axes and read-outs for recording `index` in the window's flow unit, or
    // the settings' for -1.
    void ApplyUnits(int index);
    void RefreshRecordingList();
    // Save: to the current file, or through the save-as dialog when there is none. True when
    // the Workspace was written.
    bool SaveWorkspace();
    // Opens a workspace file as the open command does after its dialog; false (after the
    // message) when nothing could be read. `read`, when given, is that file already read
    // (OpenWorkspaceFile), which is taken over in place of reading it again.
    bool ReadWorkspace(const wxString& path, WorkspaceOpening* read = nullptr);
    // The workspace's name as the title shows it, with a leading "*" while the workspace holds
    // unsaved recordings (EditHandlers.cpp).
    void SetTitle(const wxString& name) override;

private:
    friend struct MainFrameTestAccess;

    // ---- span tool (graph/SpanTool talks to the window through these) --------------------
    wxFrame& SpanWindow() override { return *this; }
    mpWindow* SpanCanvas() override { return m_plot; }
    GraphView& SpanGraph() override { return m_graph; }
    const Storage* ShownRecording() const override;
    void EndMeasurements() override;
    void ShowSpanToolState(bool on) override;

    // The Units menu's check from the settings, and the window's flow unit with it.
    void UpdateFlowUnitChecks();
    // A recording's values as the window shows them: in its flow unit.
    ShownUnits ShownUnitsOf(const Storage& recording) const override;
    // After the window's flow unit changed: the list, the graph and the read-outs in it.
    void ShowInFlowUnit();

    // ---- app -----------------------------------------------------------------------------
    void BuildMenuBar();
    void BuildControls();
    void InitState();
    // The splash comes once the window has painted for the first time, in front of it: the
    // window itself is not kept waiting for the splash's picture and paint.
    void ShowSplashOnceUp();
    void ShowSplash();
    void OnClose(wxCloseEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnTipsFlag(wxCommandEvent& event);
    void OnTips(wxCommandEvent& event);
    // F1: the short help, one window however often it is asked for.
    void OnHelp(wxCommandEvent& event);
    // Tells the user, once, on stderr and in the status bar, that the settings are not kept.
    void ReportSettingsNotSaved(const std::string& reason);
    void InstallShortcuts();
    void OnAbout(wxCommandEvent& event);

    // ---- live ----------------------------------------------------------------------------
    // A live run is on from a start until the stop (the stop button is what ends it).
    bool LiveRunOn() const;
    // During a live run, tells the user why a command cannot run and returns true.
    bool RefuseDuringLiveRun();
    // Takes the logger for one command against other programs (device/LoggerAccess.h);
    // false, after the message naming who has it, when another holds it.
    bool TakeLogger(LoggerHold& hold);
    // Where several loggers are attached, the user's choice (asked once a session) becomes the
    // link's logger. False when the user chose none or the choice cannot be used.
    bool ChooseLoggerForCommand();
    // The questions of the download and the erase (operations/), answered with dialogs.
    class LoggerAnswers;
    // The newest sample of the live recording on the clock, flow and pressure read-outs.
    void ShowLiveReadouts();
    // Read-outs left from a finished run are cleared once another recording is shown.
    void ForgetLiveReadouts();
    void OnMeasurementNotice(mpMeasurementEvent& event);
    // The measurement read-outs of the instant they show, again (another flow unit).
    void ShowMeasuredReadouts();
    // A new journal for a live run in the data folder (JournalHandlers.cpp); null after the
    // message saying why there is none.
    std::unique_ptr<LiveJournal> CreateLiveJournal();
    // Once the window is up: each journal of a live recording that did not end is offered for
    // recovery.
    void OfferJournalRecovery();
    // The workspace was written: the journals of ended and recovered runs, whose recordings
    // it holds now (or that the user deleted), go.
    void LetGoOfSavedJournals();

    // ---- recordings ----------------------------------------------------------------------
    enum class EditField { Title, Note, TextBox, TargetFlow };
    // A text entry dialog on the focused row's recording, the value stored on OK.
    void EditRecording(EditField field);
    void SetUpRecordingList();
    // The volume and peak flow columns, with the volume's header, in the window's flow unit.
    void ShowFlowUnitColumns();
    // The title cell: the title as shown, with the mark of a smoothed graph.
    wxString ListTitle(const Storage& recording) const;
    // The filter button pressed while the recording shown (none: nullptr) is drawn smoothed.
    void ShowFilterButton(const Storage* shown);
    void OnListItemSelected(wxListEvent& event);
    void OnListItemDeselected(wxListEvent& event);
    void OnListItemActivated(wxListEvent& event);
    void OnRenameRecording(wxCommandEvent& event);
    void OnNote(wxCommandEvent& event);
    void OnTextField(wxCommandEvent& event);
    void OnTargetFlow(wxCommandEvent& event);
    void OnFilterSettings(wxCommandEvent& event);
    void OnSaveWorkspaceAs(wxCommandEvent& event);
    bool SaveWorkspaceAs();
    // The save-as dialog: the path chosen (with its extension) and its file name for the
    // title; false when the user chose none.
    bool ChooseWorkspaceFile(wxString& path, wxString& fileName);
    // Before unsaved work is replaced or closed: asks Yes (save first), No (discard) or
    // Cancel. True when the command may go on.
    bool OfferToSave(const wxString& message, const wxString& caption);
    // The same before an open or a download replaces the Workspace.
    bool OfferToSaveBeforeReplacing();
    // After the session's recordings were replaced: the list, buttons, graph and read-outs.
    void ShowReplacedWorkspace();

    // ---- edits: every edit of the recordings goes through the session's undo stack --------
    // Carries the edit out and shows it; false when it had nothing to do.
    bool ApplyEdit(std::unique_ptr<Command> edit);
    // After an edit, undone or redone: the list, the recording the session selects (else the
    // row before `row`, as after a delete) shown, selected and focused.
    void ShowEdited(long row);
    void OnUndo(wxCommandEvent& event);
    void OnRedo(wxCommandEvent& event);
    // The Edit menu's Undo and Redo, named after their commands and enabled when possible.
    void UpdateEditMenu();
    // The title's unsaved mark and the Edit menu, after each change of the session.
    void OnSessionChanged();
    // A drag of a box on the graph ended: a moved text box is an edit of its recording.
    void OnBoxDropped(wxCommandEvent& event);
    wxMenu* m_editMenu = nullptr;
    wxString m_titleName;
    // Where the text box was when a drag of it began, and whose it is.
    struct NoteDragStart {
        uint64_t uid;
        int x;
        int y;
    };
    std::optional<NoteDragStart> m_noteDrag;

    // ---- graph ---------------------------------------------------------------------------
    void ShowGraphButtons();
    // Graph selection: the mode's layers, units and a view of all data.
    void SelectGraph(const GraphModeEntry& mode);
    void ShowUnitTexts(const ShownUnits& shown);
    void OnNoteMoved(wxCommandEvent& event);
    bool ChooseColour();

    // ---- output, dialogs -----------------------------------------------------------------
    void OnPrint(wxCommandEvent& event);
    void OnPrintPreview(wxCommandEvent& event);
    void OnCapture(wxCommandEvent& event);
    void OnFlowTest(wxCommandEvent& event);
    void OnUpdateFlowTest(wxUpdateUIEvent& event);
    void OnHydrants(wxCommandEvent& event);
    // A recording from elsewhere (the hydrant register) at the top of the list, shown.
    void AddRecording(Storage&& recording);

    WorkspaceSession m_session;

    wxMenuItem* m_flowUnitItems[4] = {};
    // The flow unit every recording is shown in, whatever unit it was stored in: a view of the
    // window, from the settings' flow unit (the Units menu).
    FlowUnit m_shownFlowUnit = FlowUnitLitresPerMinute;
    wxMenuItem* m_absoluteTimeItem = nullptr;
    wxButton* m_noteButton = nullptr;
    wxButton* m_textFieldButton = nullptr;
    wxButton* m_targetFlowButton = nullptr;
    wxGauge* m_memoryGauge = nullptr;
    wxStaticText* m_deviceStatus = nullptr;
    int m_filterWidth = 2;
    bool m_filterOn = false;
    wxMenu* m_dataMenu = nullptr;
    wxColour m_seriesColour;

    mpWindow* m_plot = nullptr;
    // The graph on m_plot: its layers, mode, button state and markers (graph/).
    GraphView m_graph;
    AlignAt m_compareAt = AlignAt::Start; // how the compared recording is lined up
    std::unique_ptr<Storage> m_comparedTest; // a compared recording from the register
    // The compared recording again over the shown one (gone: comparing stops).
    void ShowComparison();
    // Two cursors on the graph and the statistics between them (graph/SpanTool).
    SpanTool m_span;

    // Button row, graph buttons and tool column.
    wxArdoButton* m_openButton = nullptr;
    wxArdoButton* m_saveButton = nullptr;
    wxArdoButton* m_previewButton = nullptr;
    wxArdoButton* m_captureButton = nullptr;
    wxArdoButton* m_logoButton = nullptr;
    // The graph modes' buttons, in the order of GraphModes().
    std::vector<wxArdoButton*> m_modeButtons;
    wxArdoButton* m_zoomInButton = nullptr;
    wxArdoButton* m_zoomOutButton = nullptr;
    wxArdoButton* m_measureFlowButton = nullptr;
    wxArdoButton* m_measurePressureButton = nullptr;
    wxArdoButton* m_spanButton = nullptr;
    wxArdoButton* m_gridButton = nullptr;
    wxArdoButton* m_samplesButton = nullptr;
    wxArdoButton* m_filterButton = nullptr;

    kwxLCDClock* m_clock = nullptr;
    int m_liveInterval = 1000;
    wxTimer m_liveTimer;
    ArdoUSB* m_usb = nullptr;
    // The logger held for the whole of a live run.
    std::unique_ptr<LoggerHold> m_liveHold;
    // A command of this window that holds the logger already (the device settings dialog,
    // whose "Download first" downloads with its hold): TakeLogger takes no second hold.
    LoggerHold* m_commandHold = nullptr;
    // Where several loggers are attached, the one the user chose, for the rest of the session.
    std::optional<LoggerIdentity> m_chosenLogger;
    wxTimer m_statusTimer;

    wxButton* m_deleteButton = nullptr;
    wxButton* m_renameButton = nullptr;
    wxBitmapButton* m_downloadButton = nullptr;
    wxBitmapButton* m_eraseButton = nullptr;
    wxBitmapButton* m_liveStopButton = nullptr;
    wxBitmapButton* m_liveStartButton = nullptr;
    wxBitmapButton* m_deviceSettingsButton = nullptr;
    wxGauge* m_batteryGauge = nullptr;
    wxStaticText* m_pressureUnitLabel = nullptr;
    wxStaticText* m_flowUnitLabel = nullptr;
    wxListView* m_list = nullptr;
    kwxLCDDisplay* m_pressureDisplay = nullptr;
    kwxLCDDisplay* m_flowDisplay = nullptr;

    wxPanel* m_panel = nullptr;

    // Live run (live/): the newest live sample, and the recording the run created.
    float m_lastLiveTime = 0;
    float m_lastLiveFlow = 0;
    float m_lastLivePressure = 0;
    uint64_t m_liveRecordingUid = 0;
    // The run's reads and its count of lost samples, from a start to its stop.
    std::optional<LiveRun> m_liveRun;
    // A run ended without reaching the logger to switch its logging off: the status poll
    // does it when the logger is seen again.
    bool m_loggerLeftLogging = false;
    // The run's samples on the disk as they come (live/LiveJournal).
    std::unique_ptr<LiveJournal> m_liveJournal;
    // Journals whose recordings live only in this window (ended runs, recovered ones): held on
    // the disk until the window closes.
    std::vector<std::unique_ptr<HeldJournal>> m_heldJournals;
    LoggerIdentity m_leftLoggingIdentity; // the logger that run was on
    // The live recording whose values the read-outs hold; 0 when they hold none.
    uint64_t m_readoutsLiveUid = 0;
    // The recording whose instant the measurement read-outs show (0: none), and the instant.
    uint64_t m_readoutsRecordingUid = 0;
    double m_readoutsTime = 0;

    bool m_settingsFailureReported = false;

    // File > New, the recent workspaces of the File menu and the window's place between runs
    // (WindowHabits.cpp).
public:
    wxFileHistory* RecentFiles() const { return m_recentFiles.get(); }
    void RememberRecentFile(const wxString& path);

private:
    void OnNewWorkspace(wxCommandEvent& event);
    void OnRecentFile(wxCommandEvent& event);
    void RestoreWindowState();
    void SaveWindowState();
    std::unique_ptr<wxFileHistory> m_recentFiles;

    wxDECLARE_EVENT_TABLE();
};
