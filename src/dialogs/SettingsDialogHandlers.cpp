// The device settings dialog's handlers: the controls that edit the values and the write.
#include "dialogs/SettingsDialog.h"

#include "app/AppSettings.h"
#include "app/Images.h"
#include "app/Messages.h"
#include "device/ArdoUSB.h"
#include "device/Codec.h"
#include "units/Units.h"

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
wxString U8(const char* text) {
    return wxString::FromUTF8(text);
}

// The box is modal, so a warning holds up the steps after it until it is dismissed but does not
// cancel them; a caller that must stop returns by itself.
void Message(const char* text) {
    wxMessageBox(U8(text), "Message", wxOK | wxCENTRE);
}

// A threshold field holds a whole decimal number that fits the logger's 16-bit words.
bool ParseThreshold(const wxString& text, uint16_t& out) {
    long value = 0;
    // ToLong fails on empty text and on trailing characters. The range is tested on the long,
    // before the cast could wrap it: 65535 passes, 65536 and -1 do not. On failure `out` keeps its
    // old value.
    if (!text.ToLong(&value, 10) || value < 0 || value > 0xFFFF)
        return false;
    out = static_cast<uint16_t>(value);
    return true;
}
} // namespace

// ---- sample rate ---------------------------------------------------------------------------

void SettingsDialog::OnRateSlider(wxScrollEvent&) {
    m_period = m_rateSlider->GetValue();
    PeriodUpdate();
}

void SettingsDialog::OnRateUp(wxSpinEvent& event) {
    // The veto keeps the spin button from moving its own position, so it never reaches an end
    // where an arrow stops working. m_period alone holds the count.
    event.Veto();
    // Steps up end at 159: 158 still moves, 159 does not.
    if (m_period > 0 && m_period < 159) {
        ++m_period;
        PeriodUpdate();
    }
}

void SettingsDialog::OnRateDown(wxSpinEvent& event) {
    event.Veto();
    // Steps down end at 1. A period of 0 or of 160 and more is moved by neither arrow.
    if (m_period > 1 && m_period < 160) {
        --m_period;
        PeriodUpdate();
    }
}

// ---- pressure unit -------------------------------------------------------------------------
// The two boxes act as a pair: the clicked one is the unit that will be written, so it stays
// ticked even when the click cleared it.

void SettingsDialog::OnPsi(wxCommandEvent&) {
    // SetValue on a check box raises no checkbox event, so setting the pair here does not call the
    // other handler.
    m_barBox->SetValue(false);
    m_psiBox->SetValue(true);
    m_pressureUnit = PressureUnitPsi;
    // The program's settings take the unit at once, while the logger gets it only when
    // OnWriteSettings passes m_pressureUnit on.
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
    // An invalid date leaves the stored bytes and the change flag alone.
    if (!date.IsValid())
        return;
    m_dateChanged = true;
    m_clockBytes[4] = ToBcd(date.GetDay());
    // wxDateTime counts months from 0, so December arrives as 11 and is stored as 12.
    m_clockBytes[5] = ToBcd(static_cast<int>(date.GetMonth()) + 1);
    m_clockBytes[6] = ToBcd(date.GetYear() - 2000);
}

// Moves one BCD time byte by one step: index 0 is seconds, 1 minutes, 2 hours. Each byte wraps by
// itself with no carry, so minutes go from 59 to 0 and leave the hours unchanged.
void SettingsDialog::StepClock(int index, int direction) {
    // The masks keep only the bits of the two BCD digits; hours need two bits for the tens,
    // minutes and seconds three. The bits masked off are not put back when the byte is stored.
    const uint8_t mask = index == 2 ? 0x3F : 0x7F;
    const int top = index == 2 ? 23 : 59;
    int value = FromBcd(m_clockBytes[index] & mask);
    // Two tests are needed: a byte such as 0x75 has proper digits but exceeds 59, while 0x1A has a
    // units digit above 9 yet may decode to a number within range.
    if (value > top || (m_clockBytes[index] & 0x0F) > 9)
        value = 0; // not a time the clock can hold: start again from zero
    value += direction;
    if (value > top)
        value = 0;
    else if (value < 0)
        value = top;
    m_clockBytes[index] = ToBcd(value);
    ShowTime();
    m_timeChanged = true;
}

void SettingsDialog::OnHoursUp(wxSpinEvent& event) {
    // As with the rate arrows, the button's own position stays put and the clock byte holds the
    // value.
    event.Veto();
    StepClock(2, +1);
}
void SettingsDialog::OnHoursDown(wxSpinEvent& event) {
    event.Veto();
    StepClock(2, -1);
}
void SettingsDialog::OnMinutesUp(wxSpinEvent& event) {
    event.Veto();
    StepClock(1, +1);
}
void SettingsDialog::OnMinutesDown(wxSpinEvent& event) {
    event.Veto();
    StepClock(1, -1);
}
void SettingsDialog::OnSecondsUp(wxSpinEvent& event) {
    event.Veto();
    StepClock(0, +1);
}
void SettingsDialog::OnSecondsDown(wxSpinEvent& event) {
    event.Veto();
    StepClock(0, -1);
}

// ---- automatic logging ---------------------------------------------------------------------

void SettingsDialog::OnAutoLogging(wxCommandEvent&) {
    EnableThresholdFields();
}

void SettingsDialog::OnThresholdText(wxCommandEvent&) {
    // Fires for text set by the program as well as for typing, which matters for where
    // WriteThresholds clears this flag.
    m_thresholdsChanged = true;
}

// ---- the write -----------------------------------------------------------------------------

void SettingsDialog::OnWriteSettings(wxCommandEvent&) {
    // The parts are written independently: a failure here is logged and the clock and threshold
    // steps still run.
    if (m_usb->WriteSettings(m_rateWord, m_pressureUnit))
        m_statusPicture->SetBitmap(DeviceStatusImage(DeviceStatusArt::Success));
    else
        wxLogError("%s", U8("Download nastavení selhal: Odpojte USB a znovu vložte"));

    // Time and date are sent only if edited here. Otherwise the write would set the logger's
    // running clock to the bytes the dialog happens to hold.
    if (m_timeChanged) {
        if (!m_usb->SetClockTime(m_clockBytes[0], m_clockBytes[1], m_clockBytes[2],
                                 m_clockBytes[3]))
            wxLogError("%s", U8(kMsgClockChangeFailed));
        m_timeChanged = false;
    }
    if (m_dateChanged) {
        if (!m_usb->SetClockDate(m_clockBytes[4], m_clockBytes[5], m_clockBytes[6]))
            wxLogError("%s", U8(kMsgClockChangeFailed));
        m_dateChanged = false;
    }
    if (m_thresholdsChanged)
        WriteThresholds();
}

// Checks all the fields before the first threshold call to the logger. Each early return therefore
// sends no thresholds and leaves m_thresholdsChanged set, so the next write tries again.
void SettingsDialog::WriteThresholds() {
    const bool autoLogging = m_autoLoggingBox->GetValue();

    // Fields in the order they are checked; the first that is no number names the box.
    wxTextCtrl* const fields[] = {m_onLevelField, m_offLevelField, m_onDelayField, m_offDelayField};
    uint16_t values[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (!ParseThreshold(fields[i]->GetValue(), values[i])) {
            wxMessageBox(U8("Znovu zadejte hodnotu"), fields[i]->GetValue(), wxOK | wxCENTRE);
            return;
        }
    }
    m_onLevel = values[0];
    m_offLevel = values[1];
    const int onDelaySeconds = values[2];
    const int offDelaySeconds = values[3];

    // The limits of 2000 here and 4000 below only warn; the values are still sent.
    if (m_onLevel > 2000)
        Message("Varování velmi velké prahové hodnoty");
    if (m_offLevel > 2000)
        Message("Varování velmi velké prahové hodnoty");
    if (m_offLevel > m_onLevel) {
        Message("Auto ON úroven musí být vyšší než úroven OFF!");
        return;
    }
    // m_period counts tenths of a second. A period of 20 gives 2 whole seconds, so a delay of 1
    // second is turned down.
    const int wholeSeconds = m_period / 10;
    const char* const rateAdvice = "Pro dosažení tohoto zpoždení je treba snížit vzorkovací "
                                   "frekvenci";
    if (onDelaySeconds < wholeSeconds || offDelaySeconds < wholeSeconds) {
        Message(rateAdvice);
        return;
    }
    // Multiplying first keeps the tenths: 10 seconds at a period of 15 is 100 / 15, cut to 6
    // samples. m_period must not be 0 here.
    const int onSamples = onDelaySeconds * 10 / m_period;
    const int offSamples = offDelaySeconds * 10 / m_period;
    // The logger counts the delay in a 16-bit word of samples; a longer delay needs a slower
    // rate rather than a silently wrapped count.
    if (onSamples > 0xFFFF || offSamples > 0xFFFF) {
        Message(rateAdvice);
        return;
    }
    m_onDelay = static_cast<uint16_t>(onSamples);
    m_offDelay = static_cast<uint16_t>(offSamples);
    // This limit counts samples, not seconds: at a period of 20 it stands for 8000 seconds.
    if (m_onDelay > 4000)
        Message("Varování velmi velké zpoždení prahové hodnoty");
    if (m_offDelay > 4000)
        Message("Varování velmi velké zpoždení prahové hodnoty");

    // Show the delays the logger will actually keep, on the grid of whole samples.
    m_onDelayField->SetValue(wxString::Format("%d", m_onDelay * m_period / 10));
    // Continuing the example, 6 samples at a period of 15 come back as 9 seconds in place of the
    // 10 typed.
    m_offDelayField->SetValue(wxString::Format("%d", m_offDelay * m_period / 10));

    if (!m_usb->SetFlowOnThreshold(m_onLevel, m_onDelay))
        wxLogError("%s", U8("Zmena prahového prutoku se nezdarila"));
    if (!m_usb->SetFlowOffThreshold(m_offLevel, m_offDelay))
        wxLogError("%s", U8("Zmena prahového prutoku se nezdarila"));
    // The switch goes last, so the levels and delays have been sent before automatic logging is
    // turned on. It is attempted even if one of those calls failed.
    if (!m_usb->SetAutoLogging(autoLogging))
        wxLogError("%s", U8("Funkce automatického prihlášení se nezdarila"));
    // Cleared after the SetValue calls above, because SetValue on a text field raises a text event
    // and OnThresholdText would set the flag again.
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
