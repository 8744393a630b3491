#include "frame/MainFrame.h"

#include "app/AppEvents.h"
#include "settings/AppSettings.h"
#include "app/CommandIds.h"
#include "app/GaugeLook.h"
#include "app/Images.h"
#include "dialogs/FlowTestDialog.h"
#include "device/ArdoUSB.h"
#include "device/LoggerAccess.h"
#include "plot/PlotEvents.h"
#include "units/Units.h"
#include "i18n/Translate.h"

#include <wx/button.h>
#include <wx/bmpbuttn.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/image.h>
#include <wx/splash.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include <cstdio>
#include <memory>

// clang-format off
wxBEGIN_EVENT_TABLE(MainFrame, wxFrame)
    EVT_MENU(ID_QUIT, MainFrame::OnQuit)
    EVT_MENU(ID_OPEN_WORKSPACE, MainFrame::OnOpenWorkspace)
    EVT_BUTTON(ID_OPEN_BUTTON, MainFrame::OnOpenWorkspace)
    EVT_MENU(ID_SAVE_WORKSPACE, MainFrame::OnSaveWorkspace)
    EVT_BUTTON(ID_SAVE_WORKSPACE, MainFrame::OnSaveWorkspace)
    EVT_MENU(ID_SAVE_WORKSPACE_AS, MainFrame::OnSaveWorkspaceAs)
    EVT_MENU(ID_PRINT, MainFrame::OnPrint)
    EVT_MENU(ID_PRINT_PREVIEW, MainFrame::OnPrintPreview)
    EVT_BUTTON(ID_PREVIEW_BUTTON, MainFrame::OnPrintPreview)
    EVT_TIMER(ID_STATUS_TIMER, MainFrame::OnStatusTick)
    EVT_TIMER(ID_LIVE_TIMER, MainFrame::OnLiveTick)
    EVT_BUTTON(ID_ZOOM_IN, MainFrame::OnZoomIn)
    EVT_BUTTON(ID_ZOOM_OUT, MainFrame::OnZoomOut)
    EVT_MENU(ID_ZOOM_IN, MainFrame::OnZoomIn)   // Ctrl+Plus
    EVT_MENU(ID_ZOOM_OUT, MainFrame::OnZoomOut) // Ctrl+Minus
    EVT_BUTTON(ID_MEASURE_FLOW, MainFrame::OnMeasureFlow)
    EVT_BUTTON(ID_MEASURE_PRESSURE, MainFrame::OnMeasurePressure)
    EVT_BUTTON(ID_SPAN_TOOL, MainFrame::OnSpanTool)
    EVT_MENU(ID_SPAN_TOOL, MainFrame::OnSpanTool)
    EVT_BUTTON(ID_GRID, MainFrame::OnGrid)
    EVT_BUTTON(ID_SAMPLES, MainFrame::OnSamples)
    EVT_BUTTON(ID_LIVE_START, MainFrame::OnLiveStart)
    EVT_BUTTON(ID_LIVE_STOP, MainFrame::OnLiveStop)
    EVT_BUTTON(ID_DEVICE_SETTINGS, MainFrame::OnDeviceSettings)
    EVT_BUTTON(ID_ERASE_MEMORY, MainFrame::OnEraseMemory)
    EVT_BUTTON(ID_DOWNLOAD, MainFrame::OnDownload)
    EVT_BUTTON(ID_DELETE_RECORDING, MainFrame::OnDeleteRecording)
    EVT_BUTTON(ID_RENAME_RECORDING, MainFrame::OnRenameRecording)
    EVT_MENU(ID_COLOUR_FLOW, MainFrame::OnColour)
    EVT_MENU(ID_COLOUR_VOLUME, MainFrame::OnColour)
    EVT_MENU(ID_COLOUR_PRESSURE, MainFrame::OnColour)
    EVT_LIST_ITEM_SELECTED(ID_RECORDING_LIST, MainFrame::OnListItemSelected)
    EVT_LIST_ITEM_DESELECTED(ID_RECORDING_LIST, MainFrame::OnListItemDeselected)
    EVT_LIST_ITEM_ACTIVATED(ID_RECORDING_LIST, MainFrame::OnListItemActivated)
    EVT_BUTTON(ID_CAPTURE, MainFrame::OnCapture)
    EVT_MENU(ID_LINE_FLOW, MainFrame::OnLineWidth)
    EVT_MENU(ID_LINE_VOLUME, MainFrame::OnLineWidth)
    EVT_MENU(ID_LINE_PRESSURE, MainFrame::OnLineWidth)
    EVT_MENU(ID_EXPORT_CSV, MainFrame::OnExportCsv)
    EVT_MENU(ID_FLOW_TEST, MainFrame::OnFlowTest)
    EVT_UPDATE_UI(ID_FLOW_TEST, MainFrame::OnUpdateFlowTest)
    EVT_MENU(ID_HYDRANTS, MainFrame::OnHydrants)
    EVT_BUTTON(ID_FILTER, MainFrame::OnFilter)
    EVT_MENU(ID_FILTER_SETTINGS, MainFrame::OnFilterSettings)
    EVT_BUTTON(ID_NOTE, MainFrame::OnNote)
    EVT_MENU(ID_TIPS, MainFrame::OnTips)
    EVT_MENU(ID_HELP, MainFrame::OnHelp)
    EVT_MENU(wxID_ABOUT, MainFrame::OnAbout)
    EVT_MENU(ID_FLOW_UNIT_LMIN, MainFrame::OnFlowUnit)
    EVT_MENU(ID_FLOW_UNIT_LS, MainFrame::OnFlowUnit)
    EVT_MENU(ID_FLOW_UNIT_M3H, MainFrame::OnFlowUnit)
    EVT_MENU(ID_FLOW_UNIT_GPM, MainFrame::OnFlowUnit)
    EVT_BUTTON(ID_TEXT_FIELD, MainFrame::OnTextField)
    EVT_BUTTON(ID_TARGET_FLOW, MainFrame::OnTargetFlow)
    EVT_MENU(ID_ABSOLUTE_TIME, MainFrame::OnAbsoluteTime)
    EVT_COMMAND(wxID_ANY, wxEVT_TIPS_FLAG, MainFrame::OnTipsFlag)
    EVT_MP_MEASUREMENT(MainFrame::OnMeasurementNotice)
    EVT_COMMAND(wxID_ANY, mpEVT_NOTE_MOVED, MainFrame::OnNoteMoved)
    EVT_COMMAND(wxID_ANY, mpEVT_BOX_DROPPED, MainFrame::OnBoxDropped)
    EVT_MENU(ID_UNDO, MainFrame::OnUndo)
    EVT_MENU(ID_REDO, MainFrame::OnRedo)
wxEND_EVENT_TABLE()
    // clang-format on

    MainFrame::MainFrame(const wxString& title, const wxPoint& pos, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, pos, size, wxDEFAULT_FRAME_STYLE, "frame"),
      m_liveTimer(this, ID_LIVE_TIMER), m_statusTimer(this, ID_STATUS_TIMER) {
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
    m_titleName = title;
    m_session.SetChangeListener([this] { OnSessionChanged(); });
    // Each graph mode's button and menu item.
    for (const GraphModeEntry& mode : GraphModes()) {
        Bind(wxEVT_BUTTON, &MainFrame::OnGraphMode, this, mode.id);
        Bind(wxEVT_MENU, &MainFrame::OnGraphMode, this, mode.id);
    }
    LoadSettingsFile(SettingsFilePath(), TheSettings());
    BuildMenuBar();
    InstallShortcuts();
    // The status line comes before the controls are fitted: on Windows one added later takes
    // its height from the fitted window and hides the bottom of the tool column.
    CreateStatusBar(2, wxSTB_DEFAULT_STYLE, 0, "status_line");
    BuildControls();
    InitState();
    RestoreWindowState();
    SetStatusText(_("Vítejte ve KTX-4.8 Hydrovista"), 0);
    // The settings are written at exit; a folder that cannot be made is told now, while the
    // user can still see it.
    std::string reason;
    if (!MakeSettingsFolder(SettingsFilePath(), &reason))
        ReportSettingsNotSaved(reason);
    ShowSplashOnceUp();
    // The tips open once the main window is shown, so that they are in front of it.
    if (TheSettings().showTips)
        CallAfter([this] {
            wxCommandEvent open(wxEVT_MENU, ID_TIPS);
            OnTips(open);
        });
    // After the file of the command line is open, so that a recovered recording joins it.
    CallAfter(&MainFrame::OfferJournalRecovery);
}

MainFrame::~MainFrame() {
    m_session.SetChangeListener(nullptr);
    SaveWindowState();
    std::string reason;
    if (!SaveSettingsFile(SettingsFilePath(), TheSettings(), &reason))
        ReportSettingsNotSaved(reason);
    m_statusTimer.Stop();
    m_liveTimer.Stop();
    m_liveHold.reset();
    // The window's recordings were saved or given up when it closed: their journals go.
    if (m_liveJournal)
        m_liveJournal->Remove();
    for (const std::unique_ptr<HeldJournal>& held : m_heldJournals)
        held->Remove();
    delete m_usb;
    // The flow test window holds on to the graph view, a member that goes before the children.
    delete wxWindow::FindWindowByName(kFlowTestDialogName, this);
}

// Needs the controls from BuildControls. The graph layers must exist before OnGraphMode is called,
// and that call is direct, so the flow graph is selected before the next line runs. The buttons
// then get the state of a window with no live run and no selected recording.
void MainFrame::InitState() {
    m_graph.BuildGraphLayers(*m_plot);
    m_span.Install(*this);
    SetUpRecordingList();
    m_batteryGauge->SetValue(0);
    SetGaugeColours(m_batteryGauge, wxColour(50, 50, 50), wxColour(255, 0, 0));
    SetGaugeColours(m_memoryGauge, wxColour(255, 255, 255), wxColour(40, 110, 200));
    // The graph view starts with no graph and every button off; then the flow graph.
    wxCommandEvent showFlow(wxEVT_BUTTON, ID_SHOW_FLOW);
    OnGraphMode(showFlow);
    m_liveStartButton->Enable(true);
    m_liveStopButton->Enable(false);
    m_deleteButton->Enable(false);
    m_renameButton->Enable(false);
    m_noteButton->Enable(false);
    m_textFieldButton->Enable(false);
    m_targetFlowButton->Enable(false);
    m_filterOn = false;
    m_filterWidth = 2;
    // Polls every 5 seconds. Ticks are delivered by the event loop, so m_usb, set on the next
    // line, is there before the first one.
    m_statusTimer.Start(5000, wxTIMER_CONTINUOUS);
    m_usb = new ArdoUSB();
}

void MainFrame::ShowSplashOnceUp() {
    static const bool handlersReady = [] {
        // The pictures shown so far brought the PNG handler already; wx would note the second
        // one on the terminal of every start.
        if (wxImageHandler* png = wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::RemoveHandler(png->GetName());
        wxInitAllImageHandlers();
        return true;
    }();
    (void)handlersReady;
    // The panel covers the whole window; its first paint is the window's.
    auto painted = std::make_shared<bool>(false);
    m_panel->Bind(wxEVT_PAINT, [this, painted](wxPaintEvent& event) {
        event.Skip();
        if (*painted)
            return;
        *painted = true;
        CallAfter(&MainFrame::ShowSplash);
    });
}

void MainFrame::ShowSplash() {
    new wxSplashScreen(SplashImage(), wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, 2000, nullptr,
                       wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE | wxSTAY_ON_TOP);
}

void MainFrame::OnClose(wxCloseEvent& event) {
    // Yes closes once the work is saved, No closes without it; Cancel, or a save that did not
    // happen, keeps the window open (a forced close is consumed too).
    if (OfferToSave(_("Prejete si uložit data prd zavrením?"), _("Než zavrete"))) {
        // Skipping passes the event on to the default handler, which destroys the frame. Without
        // it the window would stay open.
        event.Skip();
        return;
    }
    // wxWidgets does not allow Veto on a forced close; there, leaving the event unskipped is what
    // keeps the window.
    if (event.CanVeto())
        event.Veto();
}

void MainFrame::ReportSettingsNotSaved(const std::string& reason) {
    if (m_settingsFailureReported)
        return;
    // Set before the output, and never reset: a folder failure told at start silences the save
    // failure at exit.
    m_settingsFailureReported = true;
    const wxString text =
        wxString::Format(_("Nastavení nelze uložit: %s"), wxString::FromUTF8(reason));
    // Written as UTF-8 bytes whatever the locale, and also when there is no status bar to take the
    // text.
    std::fprintf(stderr, "%s\n", static_cast<const char*>(text.utf8_str()));
    if (GetStatusBar())
        SetStatusText(text, 0);
}

// Close(true) still sends the close event, only without the right to veto, so quitting passes
// through OnClose and its offer to save.
void MainFrame::OnQuit(wxCommandEvent&) {
    Close(true);
}

void MainFrame::UpdateFlowUnitChecks() {
    const int unit = TheSettings().flowUnit;
    if (unit < kFlowUnitCount)
        for (int i = 0; i < kFlowUnitCount; ++i)
            if (m_flowUnitItems[i])
                m_flowUnitItems[i]->Check(i == unit);
    const FlowUnit shown = ShownFlowUnitOf(TheSettings().Units());
    if (shown == m_shownFlowUnit)
        return;
    m_shownFlowUnit = shown;
    // Before the controls exist (the menu is built first) there is nothing to show again.
    if (m_list)
        ShowInFlowUnit();
}

// Applies at once: every recording is shown in the unit chosen, whatever unit it was stored
// in; the recordings keep their values and unit.
void MainFrame::OnFlowUnit(wxCommandEvent& event) {
    const std::optional<FlowUnit> unit = FlowUnitOfCommand(event.GetId());
    if (!unit)
        return;
    TheSettings().flowUnit = static_cast<uint8_t>(*unit);
    UpdateFlowUnitChecks();
}

void MainFrame::OnTipsFlag(wxCommandEvent& event) {
    // Id 1 means show the tips at start; any other id turns them off.
    TheSettings().showTips = event.GetId() == 1;
}
