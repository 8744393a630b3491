// The device settings dialog's handlers: the controls that edit the values and the write.
#include "dialogs/SettingsDialog.h"

#include "settings/AppSettings.h"
#include "app/Images.h"
#include "device/ArdoUSB.h"
#include "device/Codec.h"
#include "device/Thresholds.h"
#include "device/RateChange.h"
#include "units/UnitLabels.h"
#include "units/Units.h"
#include "i18n/Translate.h"
#include "i18n/NumberText.h"
#include "settings/NumberEntry.h"
#include "operations/WriteSettingsOperation.h"
#include "app/Question.h"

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
#include <wx/stattext.h>
#include <wx/stockitem.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Carries the write's plain messages (WriteAnswers::Tell); its failures go to wxLogError instead.
void Message(const wxString& text) {
    wxMessageBox(text, _("Message"), wxOK | wxCENTRE);
}
} // namespace

// ---- sample rate ---------------------------------------------------------------------------

void SettingsDialog::OnRateSlider(wxScrollEvent&) {
    // The slider counts in the same tenths of a second as m_period, so position 25 is 2.5 s and
    // needs no conversion.
    m_period = m_rateSlider->GetValue();
    PeriodUpdate();
}

// Runs as the field's text changes, so half-typed input is normal: text that is no number, or is
// out of range, returns early and leaves the last good period in force.
void SettingsDialog::OnPeriodText(wxCommandEvent&) {
    double seconds = 0;
    if (!ParseNumberEntry(m_periodField->GetValue().utf8_string(), seconds))
        return;
    // Rounded to the nearest tenth before the range check: "2.54" becomes 25, "0.04" becomes 0 and
    // is ignored, "15.96" becomes 160 and is ignored.
    const int tenths = static_cast<int>(std::lround(seconds * 10));
    if (tenths < 1 || tenths > 159)
        return;
    // The field keeps what the user is typing; slider, rate word and preview follow it.
    m_period = tenths;
    // Setting a wxSlider from code sends no scroll event, so OnRateSlider does not run here and
    // PeriodUpdate does not touch the field being typed in.
    m_rateSlider->SetValue(m_period);
    m_rateWord = TenthsToRateWord(m_period);
    // The delays are kept as sample counts, so a new period changes what they mean: 10 s is 4
    // samples at 2.5 s but 2 samples at 5 s.
    m_thresholdsChanged = true;
    UpdatePreview();
}

// The veto keeps the spin button's own position where it is; m_period alone holds the value, and
// the button only gives the direction.
void SettingsDialog::OnRateUp(wxSpinEvent& event) {
    event.Veto();
    // The last step up goes from 158 to 159; at 159 the click does nothing.
    if (m_period > 0 && m_period < 159) {
        ++m_period;
        PeriodUpdate();
    }
}

void SettingsDialog::OnRateDown(wxSpinEvent& event) {
    event.Veto();
    // The last step down goes from 2 to 1, so the period never reaches 0 here.
    if (m_period > 1 && m_period < 160) {
        --m_period;
        PeriodUpdate();
    }
}

// ---- pressure unit -------------------------------------------------------------------------
// The two boxes act as a pair: the clicked one is the unit that will be written, so it stays
// ticked even when the click cleared it.

void SettingsDialog::OnPsi(wxCommandEvent&) {
    // SetValue on a wxCheckBox sends no checkbox event, so setting the pair here does not call
    // OnBar or this handler again.
    m_barBox->SetValue(false);
    m_psiBox->SetValue(true);
    m_pressureUnit = PressureUnitPsi;
    // The program's own setting takes the unit at the click; the logger gets it from
    // m_pressureUnit at the write.
    TheSettings().pressureUnit = PressureUnitPsi;
    UpdatePreview();
}

void SettingsDialog::OnBar(wxCommandEvent&) {
    m_psiBox->SetValue(false);
    m_barBox->SetValue(true);
    m_pressureUnit = PressureUnitBar;
    TheSettings().pressureUnit = PressureUnitBar;
    UpdatePreview();
}

// ---- clock ---------------------------------------------------------------------------------

void SettingsDialog::OnDateChanged(wxDateEvent& event) {
    const wxDateTime date = event.GetDate();
    if (!date.IsValid())
        return;
    m_dateChanged = true;
    // wxDateTime counts months from 0 and the clock from 1, so January goes in as 0 + 1.
    PlaceClockDate(m_clockBytes, date.GetDay(), static_cast<int>(date.GetMonth()) + 1,
                   date.GetYear());
    UpdatePreview();
}

void SettingsDialog::OnClockTick(wxTimerEvent&) {
    // A time or date the user is setting stays as set until it is written.
    if (m_timeChanged || m_dateChanged)
        return;
    // The tick carries by hand, from seconds to minutes to hours to the date. The preview needs no
    // refresh, because it names the time and date only once they are edited, and then the tick
    // stops.
    m_clockBytes[kClockSeconds] = StepClockByte(m_clockBytes[kClockSeconds], kClockSeconds, +1);
    // A zero after a step up means the byte wrapped, as from 59 to 0, and the next one is due. The
    // masks leave out the bits above the digits: 0x7F for seconds and minutes, 0x3F for hours.
    if ((m_clockBytes[kClockSeconds] & 0x7F) == 0) {
        m_clockBytes[kClockMinutes] = StepClockByte(m_clockBytes[kClockMinutes], kClockMinutes, +1);
        if ((m_clockBytes[kClockMinutes] & 0x7F) == 0) {
            m_clockBytes[kClockHours] = StepClockByte(m_clockBytes[kClockHours], kClockHours, +1);
            const std::optional<CalendarDate> date = ClockDate(m_clockBytes);
            // Midnight moves the date only when the clock bytes hold one that can be read;
            // otherwise the time goes on alone.
            if ((m_clockBytes[kClockHours] & 0x3F) == 0 && date) {
                wxDateTime next(static_cast<wxDateTime::wxDateTime_t>(date->day),
                                static_cast<wxDateTime::Month>(date->month - 1), date->year);
                // A calendar day, so month ends, leap years and year ends come out right: 31
                // December 2025 gives 1 January 2026.
                next += wxDateSpan::Day();
                // The clock keeps two year digits, shown after a fixed "20". After 31 December
                // 2099 the date therefore stays and only the time starts again.
                if (next.GetYear() <= 2099) {
                    PlaceClockDate(m_clockBytes, next.GetDay(),
                                   static_cast<int>(next.GetMonth()) + 1, next.GetYear());
                    ShowDate();
                }
            }
        }
    }
    ShowTime();
}

void SettingsDialog::OnSetToComputerTime(wxCommandEvent&) {
    // Read once, so that time and date come from the same moment even around midnight.
    const wxDateTime now = m_now();
    PlaceClockTime(m_clockBytes, now.GetHour(), now.GetMinute(), now.GetSecond());
    PlaceClockDate(m_clockBytes, now.GetDay(), static_cast<int>(now.GetMonth()) + 1, now.GetYear());
    ShowTime();
    ShowDate();
    // Both flags go up together: they put the time and date in the write and stop OnClockTick from
    // moving them.
    m_timeChanged = m_dateChanged = true;
    UpdatePreview();
}

void SettingsDialog::StepClock(ClockByteIndex index, int direction) {
    // Only the chosen byte changes, without a carry: stepping the seconds past 59 leaves the
    // minutes alone, unlike in OnClockTick.
    m_clockBytes[index] = StepClockByte(m_clockBytes[index], index, direction);
    ShowTime();
    m_timeChanged = true;
    UpdatePreview();
}

// One handler for the three clock spinners: the control says which byte, the event which way.
void SettingsDialog::OnClockSpin(wxSpinEvent& event) {
    event.Veto();
    // The three spinners send both kinds of event here; whatever is not a step up counts as a step
    // down.
    const int direction = event.GetEventType() == wxEVT_SPIN_UP ? +1 : -1;
    switch (event.GetId()) {
    case ID_HOURS_SPIN:
        StepClock(kClockHours, direction);
        break;
    case ID_MINUTES_SPIN:
        StepClock(kClockMinutes, direction);
        break;
    case ID_SECONDS_SPIN:
        StepClock(kClockSeconds, direction);
        break;
    default:
        break;
    }
}

// ---- automatic logging ---------------------------------------------------------------------

void SettingsDialog::OnAutoLogging(wxCommandEvent&) {
    EnableThresholdFields();
}

void SettingsDialog::OnThresholdText(wxCommandEvent&) {
    m_thresholdsChanged = true;
    UpdatePreview();
}

// ---- what will be written ------------------------------------------------------------------

wxString SettingsDialog::WritePreview() const {
    // Built from the current edits alone, with nothing sent or changed. The interval is always
    // named; the other parts appear only when they apply.
    wxString text = _("Will be written:") + " ";
    text += wxString::Format(_("sample interval %s s"), ShownNumber(m_period / 10.0, 1));
    if (m_pressureUnit == PressureUnitPsi || m_pressureUnit == PressureUnitBar)
        text += ", " + wxString::Format(_("pressure unit %s"),
                                        PressureUnitSymbol(PressureUnitOfCode(m_pressureUnit)));
    // The clock bytes hold decimal digits in hex form, so %x prints them as they read: 0x45
    // appears as 45. The hour's upper two bits and the top bit of the others are masked off.
    if (m_timeChanged)
        text += ", " + wxString::Format(_("time %x:%02x:%02x"), m_clockBytes[kClockHours] & 0x3F,
                                        m_clockBytes[kClockMinutes] & 0x7F,
                                        m_clockBytes[kClockSeconds] & 0x7F);
    if (m_dateChanged)
        text += ", " + wxString::Format(_("date %x. %x. 20%02x"), m_clockBytes[4], m_clockBytes[5],
                                        m_clockBytes[6]);
    if (m_thresholdsChanged && m_onLevelField) {
        wxTextCtrl* const fields[kThresholdFieldCount] = {m_onLevelField, m_offLevelField,
                                                          m_onDelayField, m_offDelayField};
        std::string texts[kThresholdFieldCount];
        for (int i = 0; i < kThresholdFieldCount; ++i)
            texts[i] = fields[i]->GetValue().utf8_string();
        // The field order must match the one in OnWriteSettings: both levels, then both delays.
        // The held delays go along so that an unedited one is not moved by rounding.
        const ThresholdPlan plan = PlanThresholds(texts, m_period, m_heldDelays);
        const wxString unit = m_onUnitLabel->GetLabel().Strip(wxString::both);
        text += ", ";
        text += m_autoLoggingBox->GetValue() ? _("automatic logging on") : _("automatic logging off");
        if (plan.verdict == ThresholdVerdict::Ok) {
            // The delays are whole samples: say so when that is not what the field shows.
            auto delay = [](int shown, const wxString& typed) {
                wxString d = wxString::Format(_("%d s"), shown);
                if (typed.Strip(wxString::both) != wxString::Format("%d", shown))
                    d += " " + wxString::Format(_("(not %s s: whole samples)"), typed);
                return d;
            };
            // If "4" is typed and the plan comes to 5 s, this reads "5 s (not 4 s: whole
            // samples)".
            text += "; " + wxString::Format(_("start above %d %s after %s"), plan.onLevel, unit,
                                            delay(plan.onDelayShown, m_onDelayField->GetValue()));
            text += "; " + wxString::Format(_("stop below %d %s after %s"), plan.offLevel, unit,
                                            delay(plan.offDelayShown, m_offDelayField->GetValue()));
        } else {
            text += "; " + _("thresholds to be corrected");
        }
    }
    if (RateChangeRetimesRecordings(m_heldRecordings, m_heldRateWord, m_rateWord))
        text += "\n" + wxString::Format(wxPLURAL("The logger holds %d recording taken at the "
                                                  "old interval: download it first.",
                                                  "The logger holds %d recordings taken at the "
                                                  "old interval: download them first.",
                                                  m_heldRecordings),
                                        m_heldRecordings);
    return text;
}

void SettingsDialog::UpdatePreview() {
    if (!m_previewLine)
        return;
    // The label is set anew before each Wrap, because Wrap puts its line breaks into the label's
    // text.
    m_previewLine->SetLabel(WritePreview());
    // The floor of 200 pixels keeps the width usable in a small window: a client width of 400
    // wraps at 390, one of 150 at 200.
    m_previewLine->Wrap(std::max(200, GetClientSize().x - 10));
}

// ---- the write -----------------------------------------------------------------------------

class SettingsDialog::WriteAnswers : public SettingsWriteQuestions {
public:
    // Keeps references to the dialog and to the caller's array, so it must not outlive either;
    // OnWriteSettings holds it on the stack for one write.
    WriteAnswers(SettingsDialog& dialog, wxTextCtrl* const (&fields)[kThresholdFieldCount])
        : m_dialog(dialog), m_fields(fields) {}

    RateChangeAnswer AskRateChange(int recordings, uint16_t heldRateWord,
                                   uint16_t newRateWord) override {
        // The rate words become milliseconds, then seconds with one decimal: 2500 ms is shown as
        // 2.5.
        const wxString held = ShownNumber(RateWordToIntervalMs(heldRateWord) / 1000.0, 1);
        const wxString wanted = ShownNumber(RateWordToIntervalMs(newRateWord) / 1000.0, 1);
        const wxString text =
            wxString::Format(wxPLURAL("The logger holds %d recording taken every %s s.",
                                      "The logger holds %d recordings taken every %s s.",
                                      recordings),
                             recordings, held) +
            "\n\n" +
            wxString::Format(_("The logger keeps one sample interval for its whole memory: after "
                               "the change to %s s they would be read with the new interval, and "
                               "their times and volumes would be wrong.\n\nDownload them first?"),
                             wanted);
        wxMessageDialog ask(&m_dialog, text, _("Change the sample interval"),
                            wxYES_NO | wxCANCEL | wxICON_WARNING);
        ask.SetYesNoCancelLabels(_("&Download first"), _("&Write anyway"),
                                 wxGetStockLabel(wxID_CANCEL));
        switch (ask.ShowModal()) {
        case wxID_YES:
            return RateChangeAnswer::DownloadFirst;
        case wxID_NO:
            return RateChangeAnswer::WriteAnyway;
        // Closing the box or pressing Escape lands here too, so only an explicit button lets the
        // write go on.
        default:
            return RateChangeAnswer::Cancel;
        }
    }
    // The box is titled with what the field holds.
    void Retype(int field) override {
        // The index follows the array in OnWriteSettings: 0 and 1 are the start and stop levels, 2
        // and 3 the start and stop delays.
        wxMessageBox(_("Znovu zadejte hodnotu"), m_fields[field]->GetValue(), wxOK | wxCENTRE);
    }
    void Tell(const wxString& message) override { Message(message); }
    // The message is passed as an argument, not as the format, so a percent sign in it prints as
    // it is.
    void Failed(const wxString& message) override { wxLogError("%s", message); }

private:
    SettingsDialog& m_dialog;
    wxTextCtrl* const (&m_fields)[kThresholdFieldCount];
};

// Copies the dialog's state into one set of edits, lets WriteLoggerSettings do the write and ask
// through WriteAnswers, then brings the dialog in line with what the result reports.
void SettingsDialog::OnWriteSettings(wxCommandEvent&) {
    // Fields in the order they are checked; the first that is no number names the box.
    wxTextCtrl* const fields[kThresholdFieldCount] = {m_onLevelField, m_offLevelField,
                                                      m_onDelayField, m_offDelayField};
    LoggerSettingsEdits edits;
    edits.rateWord = m_rateWord;
    edits.pressureUnit = m_pressureUnit;
    // The count is the size of the target array, so both clock arrays must keep the same length.
    std::memcpy(edits.clock, m_clockBytes, sizeof edits.clock);
    edits.timeChanged = m_timeChanged;
    edits.dateChanged = m_dateChanged;
    edits.thresholdsChanged = m_thresholdsChanged;
    for (int i = 0; i < kThresholdFieldCount; ++i)
        edits.thresholdTexts[i] = fields[i]->GetValue().utf8_string();
    edits.autoLogging = m_autoLoggingBox->GetValue();
    edits.periodTenths = m_period;
    edits.heldDelays = m_heldDelays;
    edits.heldRecordings = m_heldRecordings;
    edits.heldRateWord = m_heldRateWord;

    WriteAnswers answers(*this, fields);
    const SettingsWriteResult result = WriteLoggerSettings(*m_usb, edits, answers);
    if (result.outcome == SettingsWriteOutcome::DownloadFirst) {
        // EndModal may be called only on a dialog shown modally, and a test can drive this handler
        // without that.
        if (IsModal())
            EndModal(kDownloadFirst);
        return;
    }
    // A cancelled write leaves the edits and their flags in place, so the next press offers the
    // same again.
    if (result.outcome == SettingsWriteOutcome::Cancelled)
        return;
    if (result.settingsWritten) {
        m_statusPicture->SetBitmap(DeviceStatusImage(DeviceStatusArt::Success));
        // From here on the rate just written is the held one, so neither the preview nor the next
        // write takes it for a change.
        m_heldRateWord = m_rateWord;
    }
    // With both flags down, OnClockTick moves the fields on again.
    m_timeChanged = false;
    m_dateChanged = false;
    const ThresholdPlan& plan = result.plan;
    // Refused thresholds update the levels only; their delays and the changed flag stay, so the
    // next write includes them again.
    if (result.thresholds == ThresholdsWrite::Refused ||
        result.thresholds == ThresholdsWrite::Sent) {
        m_onLevel = plan.onLevel;
        m_offLevel = plan.offLevel;
    }
    // A write that ended at a message keeps the thresholds for the next one.
    if (result.thresholds == ThresholdsWrite::Sent) {
        m_onDelay = plan.onDelay;
        m_offDelay = plan.offDelay;
        // Show the delays the logger will actually keep, on the grid of whole samples.
        m_onDelayField->SetValue(wxString::Format("%d", plan.onDelayShown));
        m_offDelayField->SetValue(wxString::Format("%d", plan.offDelayShown));
        // A sample count means a time only together with its period, so the three are stored as
        // one: 2 samples at 25 tenths are 5 s.
        if (result.thresholdsKept)
            m_heldDelays = {m_period, m_onDelay, m_offDelay};
        // This has to follow the two SetValue calls: each sends a text event, and OnThresholdText
        // sets the flag again.
        m_thresholdsChanged = false;
    }
    UpdatePreview();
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
    EVT_SPIN_UP(SettingsDialog::ID_HOURS_SPIN, SettingsDialog::OnClockSpin)
    EVT_SPIN_DOWN(SettingsDialog::ID_HOURS_SPIN, SettingsDialog::OnClockSpin)
    EVT_SPIN_UP(SettingsDialog::ID_MINUTES_SPIN, SettingsDialog::OnClockSpin)
    EVT_SPIN_DOWN(SettingsDialog::ID_MINUTES_SPIN, SettingsDialog::OnClockSpin)
    EVT_SPIN_UP(SettingsDialog::ID_SECONDS_SPIN, SettingsDialog::OnClockSpin)
    EVT_SPIN_DOWN(SettingsDialog::ID_SECONDS_SPIN, SettingsDialog::OnClockSpin)
    EVT_CHECKBOX(SettingsDialog::ID_AUTO_LOGGING, SettingsDialog::OnAutoLogging)
    EVT_TEXT(SettingsDialog::ID_THRESHOLD, SettingsDialog::OnThresholdText)
    EVT_TEXT(SettingsDialog::ID_PERIOD_FIELD, SettingsDialog::OnPeriodText)
wxEND_EVENT_TABLE()
    // clang-format on
