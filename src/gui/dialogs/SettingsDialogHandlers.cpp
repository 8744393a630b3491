// The device settings dialog's handlers: the controls that edit the values and the write.
#include "dialogs/SettingsDialog.h"

#include "settings/AppSettings.h"
#include "app/Images.h"
#include "i18n/Messages.h"
#include "device/ArdoUSB.h"
#include "device/Codec.h"
#include "device/LoggerClock.h"
#include "device/Thresholds.h"
#include "units/Units.h"
#include "i18n/Translate.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

namespace {

void Message(const wxString& text) {
    wxMessageBox(text, _("Message"), wxOK | wxCENTRE);
}
} // namespace

// ---- sample rate ---------------------------------------------------------------------------

void SettingsDialog::OnRateSlider(wxScrollEvent&) {
    m_period = m_rateSlider->GetValue();
    PeriodUpdate();
}

void SettingsDialog::OnRateUp(wxSpinEvent& event) {
    event.Veto();
    if (m_period > 0 && m_period < 159) {
        ++m_period;
        PeriodUpdate();
    }
}

void SettingsDialog::OnRateDown(wxSpinEvent& event) {
    event.Veto();
    if (m_period > 1 && m_period < 160) {
        --m_period;
        PeriodUpdate();
    }
}

// ---- pressure unit -------------------------------------------------------------------------
// The two boxes act as a pair: the clicked one is the unit that will be written, so it stays
// ticked even when the click cleared it.

void SettingsDialog::OnPsi(wxCommandEvent&) {
    m_barBox->SetValue(false);
    m_psiBox->SetValue(true);
    m_pressureUnit = PressureUnitPsi;
    TheSettings().pressureUnit = PressureUnitPsi;
}

void SettingsDialog::OnBar(wxCommandEvent&) {
    m_psiBox->SetValue(false);
    m_barBox->SetValue(true);
    m_pressureUnit = PressureUnitBar;
    TheSettings().pressureUnit = PressureUnitBar;
}

// ---- clock ---------------------------------------------------------------------------------

void SettingsDialog::OnDateChanged(wxDateEvent& event) {
    const wxDateTime date = event.GetDate();
    if (!date.IsValid())
        return;
    m_dateChanged = true;
    PlaceClockDate(m_clockBytes, date.GetDay(), static_cast<int>(date.GetMonth()) + 1,
                   date.GetYear());
}

void SettingsDialog::StepClock(ClockByteIndex index, int direction) {
    m_clockBytes[index] = StepClockByte(m_clockBytes[index], index, direction);
    ShowTime();
    m_timeChanged = true;
}

void SettingsDialog::OnHoursUp(wxSpinEvent& event) {
    event.Veto();
    StepClock(kClockHours, +1);
}
void SettingsDialog::OnHoursDown(wxSpinEvent& event) {
    event.Veto();
    StepClock(kClockHours, -1);
}
void SettingsDialog::OnMinutesUp(wxSpinEvent& event) {
    event.Veto();
    StepClock(kClockMinutes, +1);
}
void SettingsDialog::OnMinutesDown(wxSpinEvent& event) {
    event.Veto();
    StepClock(kClockMinutes, -1);
}
void SettingsDialog::OnSecondsUp(wxSpinEvent& event) {
    event.Veto();
    StepClock(kClockSeconds, +1);
}
void SettingsDialog::OnSecondsDown(wxSpinEvent& event) {
    event.Veto();
    StepClock(kClockSeconds, -1);
}

// ---- automatic logging ---------------------------------------------------------------------

void SettingsDialog::OnAutoLogging(wxCommandEvent&) {
    EnableThresholdFields();
}

void SettingsDialog::OnThresholdText(wxCommandEvent&) {
    m_thresholdsChanged = true;
}

// ---- the write -----------------------------------------------------------------------------

void SettingsDialog::OnWriteSettings(wxCommandEvent&) {
    if (m_usb->WriteSettings(m_rateWord, m_pressureUnit))
        m_statusPicture->SetBitmap(DeviceStatusImage(DeviceStatusArt::Success));
    else
        wxLogError("%s", _("Download nastavení selhal: Odpojte USB a znovu vložte"));

    const ClockWriteResult clock =
        WriteLoggerClock(*m_usb, m_clockBytes, m_timeChanged, m_dateChanged);
    if (clock.timeFailed)
        wxLogError("%s", _(kMsgClockChangeFailed));
    if (clock.dateFailed)
        wxLogError("%s", _(kMsgClockChangeFailed));
    m_timeChanged = false;
    m_dateChanged = false;
    if (m_thresholdsChanged)
        WriteThresholds();
}

void SettingsDialog::WriteThresholds() {
    const bool autoLogging = m_autoLoggingBox->GetValue();

    // Fields in the order they are checked; the first that is no number names the box.
    wxTextCtrl* const fields[kThresholdFieldCount] = {m_onLevelField, m_offLevelField,
                                                      m_onDelayField, m_offDelayField};
    std::string texts[kThresholdFieldCount];
    for (int i = 0; i < kThresholdFieldCount; ++i)
        texts[i] = fields[i]->GetValue().utf8_string();
    const ThresholdPlan plan = PlanThresholds(texts, m_period, m_heldDelays);
    if (plan.verdict == ThresholdVerdict::NotANumber) {
        const wxString text = fields[plan.badField]->GetValue();
        wxMessageBox(_("Znovu zadejte hodnotu"), text, wxOK | wxCENTRE);
        return;
    }
    m_onLevel = plan.onLevel;
    m_offLevel = plan.offLevel;
    if (plan.onLevelHigh)
        Message(_("Varování velmi velké prahové hodnoty"));
    if (plan.offLevelHigh)
        Message(_("Varování velmi velké prahové hodnoty"));
    if (plan.verdict == ThresholdVerdict::OffAboveOn) {
        Message(_("Auto ON úroven musí být vyšší než úroven OFF!"));
        return;
    }
    if (plan.verdict == ThresholdVerdict::NeedsSlowerRate) {
        Message(_("Pro dosažení tohoto zpoždení je treba snížit vzorkovací frekvenci"));
        return;
    }
    m_onDelay = plan.onDelay;
    m_offDelay = plan.offDelay;
    if (plan.onDelayLong)
        Message(_("Varování velmi velké zpoždení prahové hodnoty"));
    if (plan.offDelayLong)
        Message(_("Varování velmi velké zpoždení prahové hodnoty"));

    // Show the delays the logger will actually keep, on the grid of whole samples.
    m_onDelayField->SetValue(wxString::Format("%d", plan.onDelayShown));
    m_offDelayField->SetValue(wxString::Format("%d", plan.offDelayShown));

    const bool onWritten = m_usb->SetFlowOnThreshold(m_onLevel, m_onDelay);
    if (!onWritten)
        wxLogError("%s", _("Zmena prahového prutoku se nezdarila"));
    const bool offWritten = m_usb->SetFlowOffThreshold(m_offLevel, m_offDelay);
    if (!offWritten)
        wxLogError("%s", _("Zmena prahového prutoku se nezdarila"));
    if (onWritten && offWritten)
        m_heldDelays = {m_period, m_onDelay, m_offDelay};
    if (!m_usb->SetAutoLogging(autoLogging))
        wxLogError("%s", _("Funkce automatického prihlášení se nezdarila"));
    m_thresholdsChanged = false;
}

// clang-format off
wxBEGIN_EVENT_TABLE(SettingsDialog, wxDialog)
    EVT_COMMAND_SCROLL(SettingsDialog::ID_RATE_SLIDER, SettingsDialog::OnRateSlider)
    EVT_SPIN_UP(SettingsDialog::ID_RATE_SPIN, SettingsDialog::OnRateUp)
    EVT_SPIN_DOWN(SettingsDialog::ID_RATE_SPIN, SettingsDialog::OnRateDown)
    EVT_CHECKBOX(SettingsDialog::ID_PSI, SettingsDialog::OnPsi)
    EVT_CHECKBOX(SettingsDialog::ID_BAR, SettingsDialog::OnBar)
    EVT_BUTTON(SettingsDialog::ID_WRITE, SettingsDialog::OnWriteSettings)
    EVT_DATE_CHANGED(SettingsDialog::ID_DATE, SettingsDialog::OnDateChanged)
    EVT_SPIN_UP(SettingsDialog::ID_HOURS_SPIN, SettingsDialog::OnHoursUp)
    EVT_SPIN_DOWN(SettingsDialog::ID_HOURS_SPIN, SettingsDialog::OnHoursDown)
    EVT_SPIN_UP(SettingsDialog::ID_MINUTES_SPIN, SettingsDialog::OnMinutesUp)
    EVT_SPIN_DOWN(SettingsDialog::ID_MINUTES_SPIN, SettingsDialog::OnMinutesDown)
    EVT_SPIN_UP(SettingsDialog::ID_SECONDS_SPIN, SettingsDialog::OnSecondsUp)
    EVT_SPIN_DOWN(SettingsDialog::ID_SECONDS_SPIN, SettingsDialog::OnSecondsDown)
    EVT_CHECKBOX(SettingsDialog::ID_AUTO_LOGGING, SettingsDialog::OnAutoLogging)
    EVT_TEXT(SettingsDialog::ID_THRESHOLD, SettingsDialog::OnThresholdText)
wxEND_EVENT_TABLE()
    // clang-format on
