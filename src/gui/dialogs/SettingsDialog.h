#pragma once
// The device settings dialog: reads the logger's clock, sample rate, pressure unit and
// automatic logging thresholds while it is built, and writes them back when the user presses
// "Stáhnout". It talks to the logger through the link it is given, which stays its owner's.

#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include "device/ClockEdit.h"
#include "device/Thresholds.h"

#include <cstdint>
#include <functional>

class ArdoUSB;
struct SettingsBlock;
class wxButton;
class wxCheckBox;
class wxDateEvent;
class DateField;
class wxScrollEvent;
class wxSlider;
class wxSpinButton;
class wxSpinEvent;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

class SettingsDialog : public wxDialog {
public:
    // Control ids. The four threshold fields share one id.
    enum {
        ID_RATE_SLIDER = 3,
        ID_RATE_SPIN = 4,
        ID_WRITE = 5,
        ID_PSI = 6,
        ID_BAR = 7,
        ID_MINUTES_SPIN = 8,
        ID_HOURS_SPIN = 9,
        ID_DATE = 10,
        ID_SECONDS_SPIN = 11,
        ID_AUTO_LOGGING = 12,
        ID_THRESHOLD = 13,
        ID_PERIOD_FIELD = 14,
    };

    // ShowModal()'s result when the user chose to download the logger's recordings before
    // changing its sample rate: nothing was written.
    static constexpr int kDownloadFirst = 1001;

    SettingsDialog(wxWindow* parent, ArdoUSB& usb);

    // ---- handlers (public so that tests can drive them directly) ----------------------------
    void OnRateSlider(wxScrollEvent& event);
    void OnRateUp(wxSpinEvent& event);
    void OnRateDown(wxSpinEvent& event);
    void OnPsi(wxCommandEvent& event);
    void OnBar(wxCommandEvent& event);
    void OnWriteSettings(wxCommandEvent& event);
    void OnDateChanged(wxDateEvent& event);
    void OnClockSpin(wxSpinEvent& event);
    void OnAutoLogging(wxCommandEvent& event);
    void OnThresholdText(wxCommandEvent& event);
    // The period typed into its field (seconds, "2.5" or "2,5").
    void OnPeriodText(wxCommandEvent& event);

    // Slider, RateWord and period field follow m_period; the thresholds must be written again
    // because their delays are counted in samples.
    void PeriodUpdate();
    // Fills the hours, minutes and seconds fields from m_clockBytes.
    void ShowTime();
    // The line that lists what the write button will send, as the logger will keep it.
    wxString WritePreview() const;
    void UpdatePreview();

    // ---- controls --------------------------------------------------------------------------
    wxStaticBitmap* m_statusPicture = nullptr;
    wxTextCtrl* m_hoursField = nullptr;
    wxTextCtrl* m_minutesField = nullptr;
    wxTextCtrl* m_secondsField = nullptr;
    wxSpinButton* m_hoursSpin = nullptr;
    wxSpinButton* m_minutesSpin = nullptr;
    wxSpinButton* m_secondsSpin = nullptr;
    DateField* m_datePicker = nullptr;
    wxSlider* m_rateSlider = nullptr;
    wxTextCtrl* m_periodField = nullptr;
    wxSpinButton* m_rateSpin = nullptr;
    wxCheckBox* m_psiBox = nullptr;
    wxCheckBox* m_barBox = nullptr;
    wxButton* m_writeButton = nullptr;
    wxButton* m_closeButton = nullptr;
    wxCheckBox* m_autoLoggingBox = nullptr;
    wxTextCtrl* m_onLevelField = nullptr;
    wxTextCtrl* m_onDelayField = nullptr;
    wxTextCtrl* m_offLevelField = nullptr;
    wxTextCtrl* m_offDelayField = nullptr;
    wxStaticText* m_onUnitLabel = nullptr;
    wxStaticText* m_offUnitLabel = nullptr;
    wxStaticText* m_infoLine1 = nullptr;
    wxStaticText* m_infoLine2 = nullptr;
    wxStaticText* m_previewLine = nullptr;

    // ---- state -----------------------------------------------------------------------------
    ArdoUSB* m_usb = nullptr; // not owned
    uint16_t m_onLevel = 0;
    uint16_t m_onDelay = 0; // samples
    uint16_t m_offLevel = 0;
    uint16_t m_offDelay = 0; // samples
    // What the logger holds, so that a delay nobody edited is not moved by rounding.
    HeldDelays m_heldDelays;
    bool m_thresholdsChanged = false;
    ClockBytes m_clockBytes = {};
    bool m_timeChanged = false;
    bool m_dateChanged = false;
    uint16_t m_rateWord = 0;
    int m_pressureUnit = 0;
    int m_period = 100; // tenths of a second, 1 to 159
    // The rate word the logger holds and how many recordings it keeps at that rate: the
    // logger has one rate for its whole memory, so a new rate re-times what it holds.
    uint16_t m_heldRateWord = 0;
    int m_heldRecordings = 0;

    // The logger's clock as read goes on ticking in the fields until the user edits it; the
    // button sets it to this computer's time (m_now, the tests' own clock).
    void OnClockTick(wxTimerEvent& event);
    void OnSetToComputerTime(wxCommandEvent& event);
    std::function<wxDateTime()> m_now = [] { return wxDateTime::Now(); };
    wxTimer m_clockTimer;
    wxButton* m_setNowButton = nullptr;

private:
    void BuildControls();
    void ReadDevice();
    void ShowLoggerSettings(const SettingsBlock& block);
    void ShowDate();
    void EnableThresholdFields();
    // Steps the seconds, minutes or hours of m_clockBytes up or down.
    void StepClock(ClockByteIndex index, int direction);
    // The write's questions (operations/WriteSettingsOperation), answered with message boxes.
    class WriteAnswers;

    wxDECLARE_EVENT_TABLE();
};
