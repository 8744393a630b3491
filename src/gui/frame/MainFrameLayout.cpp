// The main window's controls and their layout.
#include "settings/AppSettings.h"
#include "app/ArdoButton.h"
#include "app/CommandIds.h"
#include "app/Images.h"
#include "frame/MainFrame.h"
#include "lcd/LCDDisplay.h"
#include "plot/mpWindow.h"
#include "units/UnitLabels.h"
#include "units/UnitTexts.h"
#include "i18n/Translate.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <iterator>
#include <memory>
#include <optional>
#include <utility>

namespace {
// Fixed RGB value, so the panel keeps this colour whatever the Windows theme. BuildControls sets
// it on the panel that is the parent of the controls.
const wxColour kPanelColour(236, 233, 216);

// Makes a picture button whose normal image is drawn at once, while the hover and pressed images
// are handed over as functions that return them. Picture is a template parameter so that the tool
// buttons can pass an Art and the graph modes whatever type their table holds, as long as
// ButtonImage accepts it. The caller passes the size already converted by FromDIP; the picture
// goes in unscaled.
template <typename Picture>
wxArdoButton* MakeArdoButton(wxWindow* parent, int id, Picture art, const wxString& label,
                             const wxString& tooltip, const wxSize& size) {
    auto* button =
        new wxArdoButton(parent, id, ButtonImage(art, ArtState::Normal), label, wxDefaultPosition,
                         size, wxBORDER_NONE, wxDefaultValidator, "button");
    // The picture is captured by value, because the button keeps the function after this call has
    // returned and its parameters are gone.
    button->SetHoverImage([art] { return ButtonImage(art, ArtState::Raised); });
    button->SetSelectedImage([art] { return ButtonImage(art, ArtState::Pressed); });
    // An empty tooltip leaves the button without one.
    if (!tooltip.empty())
        button->SetToolTip(tooltip);
    return button;
}

// The counterpart of MakeArdoButton for the device buttons, which are plain wxBitmapButtons
// without a label. Here the pictures must be passed through ScaledFor before they are set; the
// size again comes already scaled.
wxBitmapButton* MakeBitmapButton(wxWindow* parent, int id, Art art, const wxString& tooltip,
                                 const wxSize& size) {
    const wxBitmap resting = ScaledFor(parent, ButtonImage(art, ArtState::Normal));
    auto* button = new wxBitmapButton(parent, id, resting, wxDefaultPosition, size, wxBORDER_NONE,
                                      wxDefaultValidator, "button");
    // The hover and pressed looks are drawn when the pointer first comes over the button; the
    // resting look stands in until then, so that the button follows the pointer from the start.
    button->SetBitmapCurrent(resting);
    button->SetBitmapPressed(resting);
    // Bind stores its own copy of the handler for each of the two events. The shared pointer gives
    // both copies one flag, so whichever event comes first draws the looks and the other then does
    // nothing. A bool captured by value would be separate in each copy.
    auto made = std::make_shared<bool>(false);
    auto makeLooks = [button, parent, art, made](wxMouseEvent& event) {
        // Skip comes before the early return so that every enter and press still reaches the
        // button's own handling. Without it the handler would swallow the left-button press and
        // the button would not click.
        event.Skip();
        if (*made)
            return;
        *made = true;
        button->SetBitmapCurrent(ScaledFor(parent, ButtonImage(art, ArtState::Raised)));
        button->SetBitmapPressed(ScaledFor(parent, ButtonImage(art, ArtState::Pressed)));
    };
    button->Bind(wxEVT_ENTER_WINDOW, makeLooks);
    // A press is bound too, for the case where it arrives without an enter event before it.
    button->Bind(wxEVT_LEFT_DOWN, makeLooks);
    button->SetToolTip(tooltip);
    return button;
}
} // namespace

// Sizes in pixels at 96 DPI: FromDIP scales them (and the buttons their pictures) on a screen
// of more dots per inch, so that the window and its default size grow with Windows' scaling.
void MainFrame::BuildControls() {
    // Parent of the controls built below, which wxWidgets destroys together with it; the members
    // hold plain pointers. wxTAB_TRAVERSAL lets the Tab key move between the controls.
    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                          wxTAB_TRAVERSAL | wxBORDER_NONE);
    m_panel->SetBackgroundColour(kPanelColour);
    wxPanel* p = m_panel;

    // ---- left column ----
    auto* left = new wxBoxSizer(wxVERTICAL);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    // In 96 DPI pixels; at 200 % scaling FromDIP turns 55 by 60 into 110 by 120.
    const wxSize rowButton = FromDIP(wxSize(55, 60));
    m_openButton = MakeArdoButton(p, ID_OPEN_BUTTON, Art::Open, _("Otevrít"),
                                  _("Otevrít dríve uloženou práci"), rowButton);
    m_saveButton = MakeArdoButton(p, ID_SAVE_WORKSPACE, Art::Save, _("Uložit"),
                                  _("Uložit aktuální data"), rowButton);
    m_previewButton = MakeArdoButton(p, ID_PREVIEW_BUTTON, Art::Print, _("Vytisknout graf"),
                                     _("Vytisknout aktuální graf"), rowButton);
    m_captureButton = MakeArdoButton(p, ID_CAPTURE, Art::Capture, _("Zachytit"),
                                     _("Uložit obrázek s aktuálním grafem"), rowButton);
    // Built directly instead of through MakeArdoButton, so it gets no hover image, pressed image
    // or tooltip. Its id is 0, not one of the command ids.
    m_logoButton = new wxArdoButton(
        p, 0, ButtonImage(Art::Logo, ArtState::Normal), wxString::Format(_("KTX Verze %.1f"), 4.8),
        wxDefaultPosition, FromDIP(wxSize(100, 70)), wxBORDER_NONE, wxDefaultValidator, "button");
    // The second argument is the share of spare width: open and capture keep their width, save,
    // preview and each mode button take one share, and the logo takes two.
    buttonRow->Add(m_openButton, 0);
    buttonRow->Add(m_saveButton, 1);
    buttonRow->Add(m_previewButton, 1);
    buttonRow->Add(m_captureButton, 0);
    buttonRow->Add(m_logoButton, 2, wxLEFT, 20);
    // Drops only the pointers, since the buttons belong to the panel. The loop refills the vector
    // in the order of GraphModes().
    m_modeButtons.clear();
    // The table's label and help go through the translation here, as the button is made, so the
    // language must be chosen before this runs.
    for (const GraphModeEntry& mode : GraphModes()) {
        auto* button = MakeArdoButton(p, mode.id, mode.picture, _(mode.label), _(mode.help),
                                      rowButton);
        // The first sits against the logo, the others keep a gap after them.
        buttonRow->Add(button, 1, m_modeButtons.empty() ? 0 : wxRIGHT, 10);
        // Must follow the Add above, which recognises the first button by the vector still being
        // empty. With three modes the right borders are 0, 10 and 10.
        m_modeButtons.push_back(button);
    }
    left->Add(buttonRow, 0, wxEXPAND | wxBOTTOM, 5);

    auto* graphRow = new wxBoxSizer(wxHORIZONTAL);
    auto* tools = new wxBoxSizer(wxVERTICAL);
    const wxSize toolButton = FromDIP(wxSize(70, 50));
    m_zoomInButton = MakeArdoButton(p, ID_ZOOM_IN, Art::ZoomIn, _("Priblížit"),
                                    _("Priblížit na aktuální graf"), toolButton);
    m_zoomOutButton = MakeArdoButton(p, ID_ZOOM_OUT, Art::ZoomOut, _("Oddálit"),
                                     _("Oddálit z aktuálního grafu"), toolButton);
    m_measureFlowButton = MakeArdoButton(p, ID_MEASURE_FLOW, Art::MeasureFlow, _("Merení prutoku"),
                                         _("Zvolit pro merení bodu prutoku na grafu"), toolButton);
    m_measurePressureButton =
        MakeArdoButton(p, ID_MEASURE_PRESSURE, Art::MeasurePressure, _("Merení tlaku"),
                       _("Zvolit pro merení bodu tlaku na grafu"), toolButton);
    m_spanButton = MakeArdoButton(p, ID_SPAN_TOOL, Art::Span, _("Úsek"),
                                  _("Statistika mezi dvema kurzory"), toolButton);
    m_gridButton = MakeArdoButton(p, ID_GRID, Art::Grid, _("Mrížka"), _("Zobrazit mrížku na grafu"),
                                  toolButton);
    m_samplesButton = MakeArdoButton(p, ID_SAMPLES, Art::Samples, _("Vzorky"),
                                     _("Zobrazit nebo skrýt datové body"), toolButton);
    m_filterButton = MakeArdoButton(p, ID_FILTER, Art::Filter, _("Filtrovat"),
                                    _("Použít prumerování filtru na graf dat"), toolButton);
    // Pairs each button with its picture so that one loop can set the disabled looks and fill the
    // column. The order here is the order on screen, from top to bottom.
    const std::pair<wxArdoButton*, Art> toolColumn[] = {
        {m_zoomInButton, Art::ZoomIn},
        {m_zoomOutButton, Art::ZoomOut},
        {m_measureFlowButton, Art::MeasureFlow},
        {m_measurePressureButton, Art::MeasurePressure},
        {m_spanButton, Art::Span},
        {m_gridButton, Art::Grid},
        {m_samplesButton, Art::Samples},
        {m_filterButton, Art::Filter}};
    for (size_t i = 0; i < std::size(toolColumn); ++i) {
        // In the tool column the disabled look is the pressed picture.
        const Art art = toolColumn[i].second;
        // Captures the copy in art, not the array entry: the array ends with this function, while
        // the button may ask for the picture later.
        toolColumn[i].first->SetDisabledImage(
            [art] { return ButtonImage(art, ArtState::Pressed); });
        // The gaps above entries 0 and 2 set the zoom pair apart from the top edge and from the
        // measuring tools. Inserting a button near the start of the array moves the second gap.
        tools->Add(toolColumn[i].first, 0, (i == 0 || i == 2) ? wxTOP : 0, 10);
    }
    graphRow->Add(tools, 0);
    m_plot =
        new mpWindow(p, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(600, 300)), wxSUNKEN_BORDER);
    // This minimum enters the size computed by SetSizeHints at the end, so the window cannot be
    // dragged too small for a graph of 600 by 300.
    m_plot->SetMinSize(FromDIP(wxSize(600, 300)));
    // The tool column has share 0, so the graph takes all the spare width of the row.
    graphRow->Add(m_plot, 3, wxEXPAND | wxRIGHT, 20);
    // The only item of the left column with a share, so extra window height goes to the graph.
    left->Add(graphRow, 1, wxEXPAND);

    auto* deviceRow = new wxBoxSizer(wxHORIZONTAL);
    m_clock = new kwxLCDClock(p, wxDefaultPosition, FromDIP(wxSize(150, 40)));
    m_clock->SetNumberDigits(7);
    // Shows zero until OnMeasurement sets the time of the sample under the cursor.
    m_clock->SetSeconds(0);
    deviceRow->Add(m_clock, 0, wxALL, 5);

    // The sizer creates its box as a child of the panel. The buttons are children of the panel as
    // well, hence siblings of the box, so the box is made before them.
    auto* usbBox = new wxStaticBoxSizer(wxHORIZONTAL, p, _("USB komunikace"));
    m_liveStartButton = MakeBitmapButton(p, ID_LIVE_START, Art::LiveStart, _("Nahrávat živá data"),
                                         FromDIP(wxSize(50, 50)));
    m_liveStopButton = MakeBitmapButton(p, ID_LIVE_STOP, Art::LiveStop,
                                        _("Zastavit živé nahrávání"), FromDIP(wxSize(50, 50)));
    usbBox->Add(m_liveStartButton);
    usbBox->Add(m_liveStopButton);
    deviceRow->Add(usbBox, 0, wxALL, 5);

    auto* settingsBox = new wxStaticBoxSizer(wxHORIZONTAL, p, _("Nastavení zarízení"));
    m_deviceSettingsButton =
        MakeBitmapButton(p, ID_DEVICE_SETTINGS, Art::DeviceSettings, _("Zmena nastavení zarízení"),
                         FromDIP(wxSize(70, 50)));
    settingsBox->Add(m_deviceSettingsButton);
    deviceRow->Add(settingsBox, 0, wxALL, 5);

    auto* memoryBox = new wxStaticBoxSizer(wxHORIZONTAL, p, _("Pamet zarízení"));
    m_eraseButton = MakeBitmapButton(p, ID_ERASE_MEMORY, Art::Erase, _("Vymazat pamet zarízení"),
                                     FromDIP(wxSize(50, 50)));
    m_downloadButton =
        MakeBitmapButton(p, ID_DOWNLOAD, Art::Download, _("Nahrát všechna data ze zarízení"),
                         FromDIP(wxSize(50, 50)));
    memoryBox->Add(m_eraseButton);
    memoryBox->Add(m_downloadButton);
    deviceRow->Add(memoryBox, 0, wxALL, 5);
    left->Add(deviceRow, 0);

    // ---- right column ----
    auto* right = new wxBoxSizer(wxVERTICAL);
    // The size is in points, which already follow the screen's resolution, so it needs no FromDIP.
    wxFont unitFont(11, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);

    auto* readouts = new wxBoxSizer(wxVERTICAL);
    auto* flowRow = new wxBoxSizer(wxHORIZONTAL);
    m_flowDisplay = new kwxLCDDisplay(p, wxDefaultPosition, FromDIP(wxSize(100, 40)));
    m_flowDisplay->SetNumberDigits(6);
    m_flowDisplay->SetValue("0.0");
    // The unit is read from the settings once, here; a later change of the setting has to update
    // the label itself.
    m_flowUnitLabel = new wxStaticText(p, wxID_ANY, FlowDisplayUnitText(TheSettings().Units().flow));
    m_flowUnitLabel->SetFont(unitFont);
    flowRow->Add(m_flowDisplay, 4, wxEXPAND | wxLEFT | wxRIGHT, 2);
    flowRow->Add(m_flowUnitLabel, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    auto* pressureRow = new wxBoxSizer(wxHORIZONTAL);
    m_pressureDisplay = new kwxLCDDisplay(p, wxDefaultPosition, FromDIP(wxSize(60, 35)));
    m_pressureDisplay->SetNumberDigits(6);
    m_pressureDisplay->SetValue("0.0");
    // Starts with psi, which stays if the lookup below does not know the unit in the settings.
    m_pressureUnitLabel =
        new wxStaticText(p, wxID_ANY, PressureUnitLabel(PressureUnitPsi));
    const std::optional<PressureUnitInfo> pressureUnit =
        LookUpPressureUnit(TheSettings().Units().pressure);
    if (pressureUnit)
        m_pressureUnitLabel->SetLabel(wxGetTranslation(pressureUnit->unitText));
    m_pressureUnitLabel->SetFont(unitFont);
    pressureRow->Add(m_pressureDisplay, 4, wxEXPAND | wxLEFT | wxRIGHT, 2);
    pressureRow->Add(m_pressureUnitLabel, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    readouts->Add(flowRow, 1, wxEXPAND);
    readouts->Add(pressureRow, 1, wxEXPAND);
    // The read-outs have share 1 and the recording list share 4, while the boxes between and below
    // keep their height. If 500 pixels are left for the two, they get about 100 and 400.
    right->Add(readouts, 1, wxEXPAND);

    auto* editBox = new wxStaticBoxSizer(wxVERTICAL, p, _("Úprava uložených merení"));
    // Two rows of three cells, filled row by row in the order of the loop below. The five buttons
    // leave the last cell empty.
    auto* grid = new wxGridSizer(2, 3, 5, 5);
    wxWindow* eb = p;
    // The width of 10 is only a small minimum: the grid makes its cells equally wide and wxEXPAND
    // stretches the button to fill its own.
    m_deleteButton = new wxButton(eb, ID_DELETE_RECORDING, _("Vymazat"), wxDefaultPosition,
                                  FromDIP(wxSize(10, 30)));
    m_deleteButton->SetToolTip(_("Odstranit nahraná data z práce"));
    m_renameButton = new wxButton(eb, ID_RENAME_RECORDING, _("Název"), wxDefaultPosition,
                                  FromDIP(wxSize(10, 30)));
    m_renameButton->SetToolTip(_("Pridat nebo zmenit název datového záznamu"));
    m_noteButton =
        new wxButton(eb, ID_NOTE, _("Poznámka"), wxDefaultPosition, FromDIP(wxSize(10, 30)));
    m_noteButton->SetToolTip(_("Pridat další graf informací"));
    m_textFieldButton = new wxButton(eb, ID_TEXT_FIELD, _("Textové pole"), wxDefaultPosition,
                                     FromDIP(wxSize(10, 30)));
    m_targetFlowButton = new wxButton(eb, ID_TARGET_FLOW, _("Cílová Prutok"), wxDefaultPosition,
                                      FromDIP(wxSize(10, 30)));
    for (wxButton* b :
         {m_deleteButton, m_renameButton, m_noteButton, m_textFieldButton, m_targetFlowButton})
        grid->Add(b, 0, wxEXPAND);
    editBox->Add(grid, 1, wxEXPAND);
    right->Add(editBox, 0, wxEXPAND | wxALL, 10);

    m_list = new wxListView(p, ID_RECORDING_LIST, wxDefaultPosition, FromDIP(wxSize(50, 100)),
                            wxLC_REPORT, wxDefaultValidator, "listCtrl");
    right->Add(m_list, 4, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* statusBox = new wxStaticBoxSizer(wxVERTICAL, p, _("Hodnoty a stav zarízení"));
    wxWindow* sb = p;
    auto* batteryRow = new wxBoxSizer(wxHORIZONTAL);
    // The range is 700, so a level has to be scaled to 0 to 700 before it is set; half full is
    // 350. Both gauges use the id ID_GAUGE, so tell them apart by their member pointers, not by a
    // search for the id.
    m_batteryGauge = new wxGauge(sb, ID_GAUGE, 700, wxDefaultPosition, FromDIP(wxSize(20, 20)),
                                 wxGA_HORIZONTAL | wxBORDER_NONE);
    batteryRow->Add(m_batteryGauge, 5, wxEXPAND);
    batteryRow->Add(new wxStaticText(sb, wxID_ANY, _("Baterie")), 0, wxLEFT, 5);
    auto* memoryRow = new wxBoxSizer(wxHORIZONTAL);
    m_memoryGauge = new wxGauge(sb, ID_GAUGE, 700, wxDefaultPosition, FromDIP(wxSize(20, 20)),
                                wxGA_HORIZONTAL | wxBORDER_NONE);
    memoryRow->Add(m_memoryGauge, 5, wxEXPAND);
    memoryRow->Add(new wxStaticText(sb, wxID_ANY, _("Pamet")), 0, wxLEFT, 5);
    m_deviceStatus = new wxStaticText(sb, wxID_ANY, " ");
    statusBox->Add(batteryRow, 0, wxEXPAND);
    statusBox->Add(memoryRow, 0, wxEXPAND);
    statusBox->Add(m_deviceStatus, 0, wxEXPAND);
    right->Add(statusBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    // The left column gets two thirds of the width and the right one third: 1200 pixels split into
    // 800 and 400, unless a column's minimum needs more.
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(left, 2, wxEXPAND);
    columns->Add(right, 1, wxEXPAND);
    p->SetSizer(columns);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(p, 1, wxEXPAND);
    SetSizer(frameSizer);
    // Must come last: it works out the minimum from the complete sizer tree, fits the frame to it
    // and stops the user from making the window smaller. Controls added after this call would not
    // be counted.
    frameSizer->SetSizeHints(this);
}
