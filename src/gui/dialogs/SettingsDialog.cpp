// The device settings dialog: its controls and what it reads from the logger when it opens.
#include "dialogs/SettingsDialog.h"
#include "dialogs/DateField.h"

#include "settings/AppSettings.h"
#include "app/Images.h"
#include "settings/LoggerSettingsApply.h"
#include "device/ArdoUSB.h"
#include "device/Codec.h"
#include "device/SettingsBlockRead.h"
#include "units/UnitLabels.h"
#include "units/Units.h"
#include "i18n/Translate.h"
#include "i18n/NumberText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {
const wxColour kPanelColour(236, 233, 216);

wxString U8(const char* text) {
    return wxString::FromUTF8(text);
}
// Looks the text up when called. Literals passed in through a parameter are marked with
// wxTRANSLATE, which only tags them for the catalogue and leaves them untranslated until they get
// here.
wxString Translated(const char* text) {
    return wxGetTranslation(U8(text));
}

// The dialog's sizes come from a platform with slimmer controls: GTK's entries, spin buttons
// and date picker clip their contents (and the spin button its up arrow) at those sizes, so
// such a control gets at least the room it needs.
void EnsureRoom(wxWindow* w, const wxSize& need) {
    // Each direction is raised on its own and never lowered: a minimum of 15 x 25 with a need of
    // 20 x 20 becomes 20 x 25.
    const wxSize min = w->GetMinSize();
    w->SetMinSize(wxSize(std::max(min.x, need.x), std::max(min.y, need.y)));
}
void EnsureRoomFor(wxTextCtrl* field, const wxString& widest) {
    // The text is measured in the field's current font, so the font must be set before this is
    // called; GetSizeFromTextSize then adds the borders.
    EnsureRoom(field, field->GetSizeFromTextSize(field->GetTextExtent(widest)));
}

// The spin buttons only say "up" or "down"; their own position is vetoed back to the middle
// so that the arrows never reach an end of the range and stop sending events.
wxSpinButton* MakeStepper(wxWindow* parent, int id) {
    auto* spin = new wxSpinButton(parent, id, wxDefaultPosition, wxSize(15, 25), wxSP_VERTICAL);
    spin->SetRange(-1000, 1000);
    spin->SetValue(0);
    EnsureRoom(spin, spin->GetBestSize());
    return spin;
}

wxTextCtrl* MakeClockField(wxWindow* parent, const wxFont& font) {
    auto* field = new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(30, 25),
                                 wxTE_READONLY | wxTE_RIGHT);
    field->SetFont(font);
    EnsureRoomFor(field, "88");
    return field;
}
} // namespace

// The logger is kept by pointer and must outlive the dialog. The controls have to exist before
// ReadDevice fills them. ReadDevice may already start the clock timer, but its ticks arrive
// through the event loop, so binding the handler at the end loses none.
SettingsDialog::SettingsDialog(wxWindow* parent, ArdoUSB& usb)
    : wxDialog(parent, wxID_ANY, _("Nastavení zarízení"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_usb(&usb), m_clockTimer(this) {
    BuildControls();
    ReadDevice();
    // Sized to what it shows once the logger's texts are in, and no smaller.
    GetSizer()->SetSizeHints(this);
    Bind(wxEVT_TIMER, &SettingsDialog::OnClockTick, this, m_clockTimer.GetId());
}

// Creates the controls with placeholder values and stores them in the members that the other
// methods use; nothing is read from the logger yet. Controls inside a frame are made children of
// its static box, not of the dialog, so a control moved to another frame needs another parent too.
void SettingsDialog::BuildControls() {
    const wxFont bold11(11, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
    auto* top = new wxBoxSizer(wxVERTICAL);

    m_statusPicture =
        new wxStaticBitmap(this, wxID_ANY, DeviceStatusImage(DeviceStatusArt::NotConnected),
                           wxDefaultPosition, wxSize(280, 70));
    top->Add(m_statusPicture, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);

    // ---- clock ----
    auto* clockBox = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Vestavené hodiny v reálném Case"));
    wxWindow* clockParent = clockBox->GetStaticBox();
    struct TimePart {
        wxString title;
        int spinId;
        wxTextCtrl** field;
        wxSpinButton** spin;
    } parts[] = {{_("Hodina"), ID_HOURS_SPIN, &m_hoursField, &m_hoursSpin},
                 {_("Minuta"), ID_MINUTES_SPIN, &m_minutesField, &m_minutesSpin},
                 {_("Sekunda"), ID_SECONDS_SPIN, &m_secondsField, &m_secondsSpin}};
    // The table holds the addresses of the members, so one loop can create the three field and
    // stepper pairs and store them where ShowTime expects them.
    for (const TimePart& part : parts) {
        auto* box = new wxStaticBoxSizer(wxHORIZONTAL, clockParent, part.title);
        *part.field = MakeClockField(box->GetStaticBox(), bold11);
        *part.spin = MakeStepper(box->GetStaticBox(), part.spinId);
        box->Add(*part.field, 0, wxALIGN_CENTER_VERTICAL);
        box->Add(*part.spin, 0, wxALIGN_CENTER_VERTICAL);
        clockBox->Add(box, 0, wxALL, 3);
    }
    auto* dateBox = new wxStaticBoxSizer(wxHORIZONTAL, clockParent, _("Datum"));
    // This date is a placeholder. ShowLoggerSettings replaces it, but when the settings cannot be
    // read it stays in the locked picker.
    m_datePicker =
        new DateField(dateBox->GetStaticBox(), ID_DATE, wxDateTime(1, wxDateTime::Feb, 2011),
                      wxDefaultPosition, wxSize(100, 25));
    m_datePicker->SetFont(bold11);
    EnsureRoom(m_datePicker, m_datePicker->GetBestSize());
    // The logger keeps two BCD digits of the year, counted from 2000.
    m_datePicker->SetRange(wxDateTime(1, wxDateTime::Jan, 2000),
                           wxDateTime(31, wxDateTime::Dec, 2099));
    dateBox->Add(m_datePicker, 0, wxALIGN_CENTER_VERTICAL);
    clockBox->Add(dateBox, 0, wxALL, 3);
    m_setNowButton = new wxButton(clockParent, wxID_ANY, _("Set to this computer's time"));
    m_setNowButton->Bind(wxEVT_BUTTON, &SettingsDialog::OnSetToComputerTime, this);
    clockBox->Add(m_setNowButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    left->Add(clockBox, 0, wxEXPAND | wxALL, 5);

    // ---- sample rate ----
    auto* rateBox =
        new wxStaticBoxSizer(wxHORIZONTAL, this, _("Vzorkovací frekvence zarízení (sekundy)"));
    wxWindow* rateParent = rateBox->GetStaticBox();
    // The slider counts tenths of a second: 1 to 159 stands for 0.1 to 15.9 s, and the starting 10
    // for 1.0 s. m_period uses the same unit.
    m_rateSlider = new wxSlider(rateParent, ID_RATE_SLIDER, 10, 1, 159, wxDefaultPosition,
                                wxSize(180, -1), wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    m_rateSlider->SetTickFreq(10);
    m_periodField = new wxTextCtrl(rateParent, ID_PERIOD_FIELD, wxEmptyString, wxDefaultPosition,
                                   wxSize(40, 25), wxTE_RIGHT);
    EnsureRoomFor(m_periodField, "15.9");
    m_rateSpin = MakeStepper(rateParent, ID_RATE_SPIN);
    rateBox->Add(m_rateSlider, 0, wxALIGN_CENTER_VERTICAL);
    rateBox->Add(m_periodField, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    rateBox->Add(m_rateSpin, 0, wxALIGN_CENTER_VERTICAL);
    left->Add(rateBox, 0, wxEXPAND | wxALL, 5);

    // ---- pressure unit and buttons ----
    auto* unitRow = new wxBoxSizer(wxHORIZONTAL);
    auto* pressureBox = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Tlakové jednotky"));
    m_psiBox = new wxCheckBox(pressureBox->GetStaticBox(), ID_PSI, PressureUnitLabel(PressureUnitPsi));
    m_psiBox->SetBackgroundColour(kPanelColour);
    m_barBox = new wxCheckBox(pressureBox->GetStaticBox(), ID_BAR, PressureUnitLabel(PressureUnitBar));
    pressureBox->Add(m_psiBox, 0, wxALL, 3);
    pressureBox->Add(m_barBox, 0, wxALL, 3);
    unitRow->Add(pressureBox, 0, wxALIGN_CENTER_VERTICAL);
    unitRow->AddStretchSpacer();
    m_writeButton = new wxButton(this, ID_WRITE, _("Write to the logger"), wxDefaultPosition,
                                 wxSize(100, 30));
    EnsureRoom(m_writeButton, m_writeButton->GetBestSize());
    m_writeButton->SetBackgroundColour(kPanelColour);
    // With wxID_CANCEL the dialog closes on this button and on Escape without a handler of its
    // own.
    m_closeButton = new wxButton(this, wxID_CANCEL, _("&Zavrít"));
    unitRow->Add(m_writeButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    unitRow->Add(m_closeButton, 0, wxALIGN_CENTER_VERTICAL);
    left->Add(unitRow, 0, wxEXPAND | wxALL, 5);
    body->Add(left, 0);

    // ---- automatic logging ----
    auto* autoBox =
        new wxStaticBoxSizer(wxVERTICAL, this, _("Ovládací prvky automatického zaznamenávání dat"));
    wxWindow* autoParent = autoBox->GetStaticBox();
    m_autoLoggingBox = new wxCheckBox(autoParent, ID_AUTO_LOGGING,
                                      _("Povolit funkci automatického zaznamenávání dat"));
    autoBox->Add(m_autoLoggingBox, 0, wxALL, 5);
    std::vector<wxStaticText*> rowLabels;
    // Builds one group of two rows, the level with its unit and the delay in seconds, and hands
    // the new controls back through the pointers. The four entry fields share the id ID_THRESHOLD,
    // so an event's id alone does not tell which of them changed. The row labels are also
    // collected, to be aligned once both groups exist.
    auto addThresholdGroup = [&](const char* title, const char* levelText, wxTextCtrl** level,
                                 wxStaticText** unit, const wxString& unitText, wxTextCtrl** delay) {
        auto* group = new wxStaticBoxSizer(wxVERTICAL, autoParent, Translated(title));
        wxWindow* gp = group->GetStaticBox();
        auto* grid = new wxFlexGridSizer(3, 5, 5);
        *level = new wxTextCtrl(gp, ID_THRESHOLD, wxEmptyString, wxDefaultPosition, wxSize(60, -1),
                                wxTE_RIGHT);
        *unit = new wxStaticText(gp, wxID_ANY, unitText);
        *delay = new wxTextCtrl(gp, ID_THRESHOLD, wxEmptyString, wxDefaultPosition, wxSize(60, -1),
                                wxTE_RIGHT);
        rowLabels.push_back(new wxStaticText(gp, wxID_ANY, Translated(levelText)));
        grid->Add(rowLabels.back(), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(*level, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(*unit, 0, wxALIGN_CENTER_VERTICAL);
        rowLabels.push_back(new wxStaticText(gp, wxID_ANY, _("pro více než")));
        grid->Add(rowLabels.back(), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(*delay, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxStaticText(gp, wxID_ANY, _("sekund")), 0, wxALIGN_CENTER_VERTICAL);
        group->Add(grid, 0, wxALL, 5);
        autoBox->Add(group, 0, wxEXPAND | wxALL, 5);
    };
    // The units given here are provisional; ShowLoggerSettings sets both labels anew from the
    // metric setting.
    addThresholdGroup(wxTRANSLATE("Zapnout záznam dat, pokud:"),
                      wxTRANSLATE("Prutok je vetší než:"), &m_onLevelField, &m_onUnitLabel,
                      ThresholdUnitText(1), &m_onDelayField);
    addThresholdGroup(wxTRANSLATE("Vypnout záznam dat, pokud:"),
                      wxTRANSLATE("Prutok je menší než:"), &m_offLevelField, &m_offUnitLabel,
                      LoggerFlowLabel(1), &m_offDelayField);
    // One label column for both groups, so that their fields line up.
    int labelWidth = 0;
    for (wxStaticText* label : rowLabels)
        labelWidth = std::max(labelWidth, label->GetBestSize().x);
    for (wxStaticText* label : rowLabels)
        label->SetMinSize(wxSize(labelWidth, -1));
    body->Add(autoBox, 0, wxEXPAND | wxALL, 5);
    top->Add(body, 0);

    auto* infoRow = new wxBoxSizer(wxHORIZONTAL);
    // As wide as their texts (a translation may be longer), at least as before.
    m_infoLine1 = new wxStaticText(this, wxID_ANY, wxEmptyString);
    m_infoLine1->SetMinSize(wxSize(300, 30));
    m_infoLine2 = new wxStaticText(this, wxID_ANY, wxEmptyString);
    m_infoLine2->SetMinSize(wxSize(200, 30));
    infoRow->Add(m_infoLine1, 0, wxRIGHT, 10);
    infoRow->Add(m_infoLine2, 0);
    top->Add(infoRow, 0, wxALL, 5);

    // What the write button will send, kept up to date as the controls change.
    m_previewLine = new wxStaticText(this, wxID_ANY, wxEmptyString);
    top->Add(m_previewLine, 0, wxEXPAND | wxALL, 5);

    SetSizerAndFit(top);
}

// Fills the dialog from one read of the settings block. A good block goes to ShowLoggerSettings;
// otherwise the picture says not connected and the controls are locked. Both ways then meet to
// clear the edit flags, refresh the preview and fit the window to its texts.
void SettingsDialog::ReadDevice() {
    // After a failed read the thresholds stay at these zeros; a good block overwrites them.
    m_onLevel = m_onDelay = m_offLevel = m_offDelay = 0;

    const SettingsBlockRead read = ReadSettingsBlock(*m_usb);
    // Stored even when the read failed, so the program's settings then hold whatever the failed
    // read reported.
    TheSettings().firmwareVersion = read.firmware;
    if (read.ok) {
        ShowLoggerSettings(read.block);
    } else {
        m_statusPicture->SetBitmap(DeviceStatusImage(DeviceStatusArt::NotConnected));
        // The write button is among these, so it cannot be pressed without a settings block to
        // start from.
        wxWindow* locked[] = {m_writeButton,  m_barBox,        m_psiBox,         m_rateSlider,
                              m_rateSpin,     m_periodField,   m_hoursField,     m_minutesField,
                              m_secondsField, m_datePicker,    m_autoLoggingBox, m_onLevelField,
                              m_onDelayField, m_offLevelField, m_offDelayField};
        for (wxWindow* w : locked)
            w->Disable();
        m_setNowButton->Disable();
        // 100 tenths, so the locked field shows ten seconds; PeriodUpdate brings the slider and
        // the rate word into line with it.
        m_period = 100;
        PeriodUpdate();
        // The clock was never read: its spin buttons step from 0:00:00, which is shown.
        ShowTime();
    }
    // Filling the fields raised their change events; nothing has been edited yet.
    m_thresholdsChanged = false;
    m_timeChanged = false;
    m_dateChanged = false;
    // The previews made while filling ran with the flags still set; this one sees them cleared.
    UpdatePreview();
    // Room for the longest preview: the dialog does not grow under the user's hand.
    m_previewLine->Wrap(GetClientSize().x - 10);
    Layout();
    Fit();
}

// Copies a settings block into the members, the controls and the program's settings. The order
// matters: the period must be known before the delays are turned into seconds, the metric setting
// before the unit labels are made, and the automatic logging box must be set before
// EnableThresholdFields looks at it.
void SettingsDialog::ShowLoggerSettings(const SettingsBlock& block) {
    AppSettings& settings = TheSettings();

    m_statusPicture->SetBitmap(DeviceStatusImage(DeviceStatusArt::Connected));
    m_rateWord = block.rateWord;
    // The held word stays as the logger gave it, while PeriodUpdate recomputes m_rateWord from the
    // limited period. For a logger at 16.0 s the 160 tenths are cut to 159, so m_rateWord then
    // stands for 15.9 s and only the held word still tells the real setting.
    m_heldRateWord = block.rateWord;
    m_heldRecordings = block.incidentCount;
    // A reload value of 408 or less spells 16.0 s, beyond the slider and the spin button.
    m_period = std::min(RateWordToTenths(block.rateWord), 159);
    ApplyFlowUnitRule(block, settings);
    m_rateSlider->SetValue(m_period);
    PeriodUpdate();

    m_pressureUnit = block.pressureUnit;
    // A unit that is neither of the two leaves both boxes unticked, as they were built.
    if (m_pressureUnit == PressureUnitPsi) {
        m_psiBox->SetValue(true);
        m_barBox->SetValue(false);
    } else if (m_pressureUnit == PressureUnitBar) {
        m_barBox->SetValue(true);
        m_psiBox->SetValue(false);
    }
    // These change the program's settings as soon as the logger is read; they do not wait for the
    // write button.
    settings.pressureUnit = block.pressureUnit;
    settings.metric = block.litreLogger ? 1 : 0;
    m_autoLoggingBox->SetValue(block.autoLogging);

    // A failed clock read leaves the bytes at zero: the fields show 0:00:00 and the picker
    // today's date, and neither is written unless the user edits it.
    const std::optional<ClockReading> clock = m_usb->ReadClock();
    // The size is that of the destination, so raw must hold at least as many bytes as
    // m_clockBytes.
    if (clock)
        std::memcpy(m_clockBytes, clock->raw, sizeof m_clockBytes);
    ShowTime();
    if (clock)
        ShowDate();
    else
        m_datePicker->SetValue(wxDateTime::Today());
    // Once a second, and only for a clock that was really read: a failed read starts no ticking
    // from zero.
    if (clock)
        m_clockTimer.Start(1000);

    // Opening the dialog therefore also writes to the logger: this is sent whether or not the
    // clock could be read.
    m_usb->WriteClockConfig(0, 171);

    m_onLevel = block.onLevel;
    m_onDelay = block.onDelay;
    m_offLevel = block.offLevel;
    m_offDelay = block.offDelay;
    m_onLevelField->SetValue(wxString::Format("%d", m_onLevel));
    m_offLevelField->SetValue(wxString::Format("%d", m_offLevel));
    // Keeps the logger's own delay values with the period they were shown for, since m_period may
    // change later. The fields below show seconds worked out from both, not these values.
    m_heldDelays = {m_period, m_onDelay, m_offDelay};
    m_onDelayField->SetValue(wxString::Format("%d", DelaySecondsShown(m_onDelay, m_period)));
    m_offDelayField->SetValue(wxString::Format("%d", DelaySecondsShown(m_offDelay, m_period)));

    const wxString unit = ThresholdUnitText(settings.metric);
    m_onUnitLabel->SetLabel(unit);
    m_offUnitLabel->SetLabel(unit);

    EnableThresholdFields();

    // Only a block of this length fills in the serial number and the dates; with another, the
    // lines stay empty and the stored serial number is left alone. %x prints a byte's hexadecimal
    // digits, so 0x17 appears as 17.
    if (block.length == 41) {
        settings.serialNumber = block.serial;
        // A year byte below 0x10 keeps its leading zero: 2009, not 209.
        m_infoLine1->SetLabel(wxString::Format(_("Pulvane sériové Císlo: \t %d \n"), block.serial) +
                              wxString::Format(_("Datum výroby: \t %x:%x:20%02x"),
                                               block.manufactureDay, block.manufactureMonth,
                                               block.manufactureYear));
        m_infoLine2->SetLabel(wxString::Format(_("Datum kalibrace: \t %x:%x:20%02x \n"),
                                               block.calibrationDay, block.calibrationMonth,
                                               block.calibrationYear));
    }

    // Done last, after the controls have their values, so they still show what was read. The rate,
    // the thresholds and the write button are not in the list and stay as they were.
    if (settings.loggerFixesFlowUnit) {
        // Such a logger keeps its own clock: the time steppers are locked with the fields.
        wxWindow* locked[] = {m_datePicker, m_psiBox,       m_barBox,
                              m_hoursField, m_minutesField, m_secondsField,
                              m_hoursSpin,  m_minutesSpin,  m_secondsSpin};
        for (wxWindow* w : locked)
            w->Disable();
        m_setNowButton->Disable();
    }
}

// Expects m_clockBytes to be filled already; ClockDate decides whether they form a date.
void SettingsDialog::ShowDate() {
    const std::optional<CalendarDate> date = ClockDate(m_clockBytes);
    if (!date) {
        // Not a date: start the picker from today rather than from nonsense.
        m_datePicker->SetValue(wxDateTime::Today());
        return;
    }
    // wxDateTime counts months from zero, so February, 2 in the logger's date, becomes 1.
    m_datePicker->SetValue(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(date->day),
                                      static_cast<wxDateTime::Month>(date->month - 1), date->year));
}

// The bytes hold decimal digits in BCD, so %x prints them as they are read. The masks drop the
// upper bits that are not part of the number: a seconds byte of 0xB0 gives 0x30 and shows 30. A
// minutes byte of 0x05 shows 05.
void SettingsDialog::ShowTime() {
    const int seconds = m_clockBytes[kClockSeconds] & 0x7F;
    const int minutes = m_clockBytes[kClockMinutes] & 0x7F;
    const int hours = m_clockBytes[kClockHours] & 0x3F;
    m_secondsField->SetValue(wxString::Format("%x", seconds));
    m_minutesField->SetValue(wxString::Format(minutes < 0x10 ? "0%x" : "%x", minutes));
    m_hoursField->SetValue(wxString::Format("%x", hours));
}

// Brings everything that depends on the period into line with m_period, which the caller sets
// first, in tenths and within the slider's 1 to 159.
void SettingsDialog::PeriodUpdate() {
    m_rateSlider->SetValue(m_period);
    m_rateWord = TenthsToRateWord(m_period);
    // ChangeValue: the field's own text event must not come back here.
    m_periodField->ChangeValue(ShownNumber(m_period / 10.0, 1));
    // The delays are converted to seconds with the period, so a new period counts as a change of
    // the thresholds too.
    m_thresholdsChanged = true;
    UpdatePreview();
}

// Lets the four threshold fields follow the automatic logging box. Switched off, they are only
// greyed and keep their numbers. The change flag is set on each call, even if the box did not
// change, which is why ReadDevice clears it afterwards.
void SettingsDialog::EnableThresholdFields() {
    const bool on = m_autoLoggingBox->GetValue();
    for (wxTextCtrl* field : {m_onLevelField, m_onDelayField, m_offLevelField, m_offDelayField})
        field->Enable(on);
    m_thresholdsChanged = true;
    UpdatePreview();
}
