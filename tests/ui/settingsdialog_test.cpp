// The device settings dialog against the virtual logger: what it shows when it opens, how its
// controls edit the values, and exactly which requests "Stáhnout" sends.
#include "settings/AppSettings.h"
#include "app/Application.h"
#include "app/CommandIds.h"
#include "frame/MainFrame.h"
#include "ui/FrameAccess.h"
#include "device/ArdoUSB.h"
#include "device/Codec.h"
#include "dialogs/SettingsDialog.h"
#include "dialogs/DateField.h"
#include "i18n/Language.h"
#include "ui/UiTestSupport.h"
#include "ui/ModalExpect.h"

#include "VirtualLogger.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combo.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace {

// Decodes UTF-8 whatever the locale is, which matters here because one test switches the session
// to Czech.
wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}

// ---- wire traffic ---------------------------------------------------------------------------

struct Request {
    // The setup fields of a control transfer that the tests compare. Direction and data are left
    // out, so reads and writes look alike here.
    int request;
    int value;
    int index;
    // Lets whole vectors of requests be compared, so a missing, extra or misplaced request fails a
    // test.
    bool operator==(const Request& o) const {
        return request == o.request && value == o.value && index == o.index;
    }
};
// GoogleTest prints a mismatch through this. Value and index are in hex because they often pack
// two bytes, as in 0x0509 for 5 min 9 s. The stream goes back to decimal at the end, so numbers
// printed later are not affected.
std::ostream& operator<<(std::ostream& os, const Request& r) {
    return os << "{" << r.request << ", 0x" << std::hex << r.value << ", 0x" << r.index << std::dec
              << "}";
}

// The vendor requests the logger received, in order (the link's SET_CONFIGURATION left out).
std::vector<Request> VendorRequests() {
    // Bits 5 and 6 of the request type hold its kind, and 0x40 there means vendor. The direction
    // bit is masked off, so 0x40 (out) and 0xC0 (in) both pass, while a standard request such as
    // 0x00 does not.
    std::vector<Request> out;
    for (const vlog::Transfer& t : vlog::Log())
        if ((t.requestType & 0x60) == 0x40)
            out.push_back({t.request, t.value, t.index});
    return out;
}

// What a write sends for the default scenario when nothing was edited: the rate word for 1.0 s and
// the unit code for bar. Most expected lists begin with these two.
const Request kRate1s{vlog::kReqRate, 0xF000, 0};
const Request kBar{vlog::kReqPressureUnit, 98, 0};

// ---- message boxes --------------------------------------------------------------------------

struct Box {
    wxString text;
    wxString title;
};
// "Message" is the caption wxMessageBox uses when the caller gives none.
Box Msg(const char* text) {
    return {U8(text), "Message"};
}
// The box for a bad number carries the rejected text as its caption, so the test can tell which
// field was refused.
Box Retype(const char* fieldText) {
    return {U8("Znovu zadejte hodnotu"), U8(fieldText)};
}

// A message box with this text and title, answered with OK.
class ExpectBox : public wxExpectModalBase<wxMessageDialog, ExpectBox> {
public:
    explicit ExpectBox(const Box& box) : m_box(box) {}

protected:
    // Returning the id answers the dialog without showing it. The checks do not stop the test, so
    // the code under test goes on as if OK had been pressed.
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(dialog->GetMessage(), m_box.text);
        EXPECT_EQ(dialog->GetCaption(), m_box.title);
        EXPECT_TRUE(dialog->GetMessageDialogStyle() & wxOK);
        return wxID_OK;
    }
    // Names the box in the report when it never appeared.
    wxString GetDefaultDescription() const override { return "message box \"" + m_box.text + "\""; }

private:
    Box m_box;
};

// Runs code, answering exactly these message boxes in this order.
void ExpectBoxes(const std::function<void()>& code, const std::vector<Box>& boxes) {
    // The hook keeps pointers to the expectations. They are therefore all built before the first
    // is added, in a vector that no longer grows and is declared before the hook so that it
    // outlives it.
    std::vector<ExpectBox> expectations;
    expectations.reserve(boxes.size());
    for (const Box& box : boxes)
        expectations.emplace_back(box);
    wxTestingModalHook hook(__FILE__, __LINE__, "ExpectBoxes");
    for (const ExpectBox& e : expectations)
        hook.AddExpectation(e);
    code();
    // Reports the boxes that were expected but did not appear. With an empty list the call demands
    // that code shows none.
    hook.CheckUnmetExpectations();
}

// Answers any dialog that no expectation took, so that a stray box fails the test instead of
// blocking the run.
class StrayDialogGuard : public wxModalDialogHook {
public:
    // Hooks registered later are asked first. The testing hooks that tests create while this guard
    // exists therefore see a dialog before it does.
    StrayDialogGuard() { Register(); }

protected:
    // Any result other than wxID_NONE keeps the dialog from being shown and becomes the result of
    // ShowModal. A message box is reported by its text, other dialogs by their title.
    int Enter(wxDialog* dialog) override {
        wxString text = dialog->GetTitle();
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
            text = box->GetMessage();
        ADD_FAILURE() << "unexpected dialog: " << text;
        return wxID_CANCEL;
    }
    // Pure virtual in the base class, so it needs a body although there is nothing to undo.
    void Exit(wxDialog*) override {}
};

// ---- user actions, as the toolkit reports them ----------------------------------------------

void Send(wxWindow* control, wxEvent& event) {
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
}
void Press(wxButton* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    Send(button, event);
}
// SetValue raises no event, so the box is flipped first and the event is sent afterwards. The
// handler then finds the new state, as after a real click.
void Click(wxCheckBox* box) {
    box->SetValue(!box->GetValue());
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetInt(box->GetValue());
    Send(box, event);
}
// Sends one event per step: +3 gives three up events, -1 one down event, 0 none. The button's own
// position is not moved, so the dialog has to count by itself.
void Spin(wxSpinButton* spin, int steps) {
    for (int i = 0; i < std::abs(steps); ++i) {
        wxSpinEvent event(steps > 0 ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN, spin->GetId());
        Send(spin, event);
    }
}
// Setting the value raises no event. The thumb event that follows makes the dialog take the new
// position.
void Slide(wxSlider* slider, int value) {
    slider->SetValue(value);
    wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), value, wxHORIZONTAL);
    Send(slider, event);
}
// The picker gets the date before the event, so a handler may read it from either.
void Pick(wxDatePickerCtrlBase* picker, const wxDateTime& date) {
    picker->SetValue(date);
    wxDateEvent event(picker, date, wxEVT_DATE_CHANGED);
    Send(picker, event);
}

// Joins the three fields as they stand. Only the minutes are padded, so 14 h 7 min 9 s reads
// "14:07:9".
wxString TimeShown(const SettingsDialog* d) {
    return d->m_hoursField->GetValue() + ":" + d->m_minutesField->GetValue() + ":" +
           d->m_secondsField->GetValue();
}

// ---- fixture ---------------------------------------------------------------------------------

class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLogger();
        TheSettings() = AppSettings();
    }
    // The default logger without recordings: a rate change then re-times nothing and asks
    // nothing (the question over recordings has its own test).
    void ResetLogger() {
        vlog::ResetToDefaultScenario();
        Logger().MakeEmpty();
    }
    void TearDown() override {
        Close();
        EXPECT_TRUE(log.errors.empty()) << log.errors.front();
    }
    vlog::Logger& Logger() { return vlog::Device().logger(); }
    void EditHeader(const std::function<void(vlog::Header&)>& edit) {
        vlog::Header h = Logger().GetHeader();
        edit(h);
        Logger().SetHeader(h);
    }
    // A dialog on a link of its own, as if the main window had just made it.
    void Open() {
        Close();
        link = std::make_unique<ArdoUSB>();
        dialog = new SettingsDialog(nullptr, *link);
    }
    void Close() {
        delete dialog;
        dialog = nullptr;
    }
    // Presses "Stáhnout" and returns what reached the logger.
    std::vector<Request> Write() {
        vlog::ClearLog();
        Press(dialog->m_writeButton);
        return VendorRequests();
    }
    void SetThresholds(const char* onLevel, const char* onDelay, const char* offLevel,
                       const char* offDelay) {
        dialog->m_onLevelField->SetValue(onLevel);
        dialog->m_onDelayField->SetValue(onDelay);
        dialog->m_offLevelField->SetValue(offLevel);
        dialog->m_offDelayField->SetValue(offDelay);
    }

    // Exists for the whole test, so it was registered before any hook a test adds and gets what
    // those leave over.
    StrayDialogGuard guard;
    // Collects logged errors; TearDown fails the test if there are any.
    LogCatcher log;
    // Declared before the dialog and released after TearDown has closed it, so the dialog has its
    // link for as long as it lives.
    std::unique_ptr<ArdoUSB> link;
    SettingsDialog* dialog = nullptr;
};

// ---- opening ----------------------------------------------------------------------------------

TEST_F(SettingsDialogTest, OpeningShowsWhatTheLoggerHolds) {
    // Delays are stored as sample counts, so their length depends on the rate: 4 samples at 2.5 s
    // are 10 s. The values differ from the scenario's, so a field left at its default would show.
    EditHeader([](vlog::Header& h) {
        h.rateWord = TenthsToRateWord(25);
        h.pressureUnit = 112;
        h.autoLogging = true;
        h.onLevel = 300;
        h.onDelay = 4; // 10 s at 2.5 s
        h.offLevel = 120;
        h.offDelay = 3; // 7.5 s, shown as 7
        h.calibrated = {15, 1, 2009};
    });
    Logger().SetClock({2024, 6, 5, 14, 7, 9});
    Open();

    EXPECT_EQ(dialog->GetTitle(), U8("Nastavení zarízení"));
    EXPECT_EQ(dialog->m_period, 25);
    EXPECT_EQ(dialog->m_rateSlider->GetValue(), 25);
    EXPECT_EQ(dialog->m_periodField->GetValue(), "2.5");
    EXPECT_TRUE(dialog->m_psiBox->GetValue());
    EXPECT_FALSE(dialog->m_barBox->GetValue());
    EXPECT_EQ(TimeShown(dialog), "14:07:9");
    EXPECT_EQ(dialog->m_datePicker->GetValue(), wxDateTime(5, wxDateTime::Jun, 2024));
    // Only the years two BCD digits from 2000 can hold are offered.
    wxDateTime first, last;
    ASSERT_TRUE(dialog->m_datePicker->GetRange(&first, &last));
    EXPECT_EQ(first, wxDateTime(1, wxDateTime::Jan, 2000));
    // Only the date part is compared, since the end of the range may carry a time of day.
    EXPECT_EQ(last.GetDateOnly(), wxDateTime(31, wxDateTime::Dec, 2099));
    EXPECT_TRUE(dialog->m_autoLoggingBox->GetValue());
    EXPECT_EQ(dialog->m_onLevelField->GetValue(), "300");
    EXPECT_EQ(dialog->m_onDelayField->GetValue(), "10");
    EXPECT_EQ(dialog->m_offLevelField->GetValue(), "120");
    EXPECT_EQ(dialog->m_offDelayField->GetValue(), "8"); // 3 samples of 2.5 s, to the second
    EXPECT_TRUE(dialog->m_onLevelField->IsEnabled());
    EXPECT_EQ(dialog->m_onUnitLabel->GetLabel(), " L/min");
    EXPECT_EQ(dialog->m_offUnitLabel->GetLabel(), " L/min");
    EXPECT_EQ(dialog->m_infoLine1->GetLabel(),
              U8("Pulvane sériové Císlo: \t 2317 \nDatum výroby: \t 12:3:2021"));
    EXPECT_EQ(dialog->m_infoLine2->GetLabel(), U8("Datum kalibrace: \t 15:1:2009 \n"));
    EXPECT_TRUE(dialog->m_writeButton->IsEnabled());
    EXPECT_FALSE(dialog->m_thresholdsChanged);
    EXPECT_FALSE(dialog->m_timeChanged);
    EXPECT_FALSE(dialog->m_dateChanged);

    // Opening also copies what it read into the shared settings, before anything is written to the
    // logger.
    const AppSettings& s = TheSettings();
    EXPECT_EQ(s.firmwareVersion, 1027);
    EXPECT_EQ(s.serialNumber, 2317);
    EXPECT_EQ(s.pressureUnit, 112);
    EXPECT_EQ(s.metric, 1);
    EXPECT_FALSE(s.loggerFixesFlowUnit);

    // Version, the 41-byte block, the clock, and the clock configuration.
    EXPECT_EQ(VendorRequests(), (std::vector<Request>{{vlog::kReqFirmware, 0, 0},
                                                      {vlog::kReqMemory, 0, 41 << 8},
                                                      {vlog::kReqClockRead, 0, 0},
                                                      {vlog::kReqClockConfig, 171 << 8, 0}}));
}

TEST_F(SettingsDialogTest, ShortBlockOfAGallonLogger) {
    Logger().SetFirmware(1026);
    EditHeader([](vlog::Header& h) {
        h.litre = false;
        h.autoLogging = false;
        h.pressureUnit = 8; // metres of water: neither box
    });
    Open();
    // Firmware 1026 is asked for 21 bytes where 1027 is asked for 41. The length travels in the
    // high byte of the index.
    EXPECT_EQ(vlog::LogOf(vlog::kReqMemory).at(0).index, 21 << 8);
    EXPECT_EQ(dialog->m_onUnitLabel->GetLabel(), "G/min");
    EXPECT_EQ(dialog->m_offUnitLabel->GetLabel(), "G/min");
    EXPECT_FALSE(dialog->m_psiBox->GetValue());
    EXPECT_FALSE(dialog->m_barBox->GetValue());
    EXPECT_FALSE(dialog->m_autoLoggingBox->GetValue());
    for (wxTextCtrl* f : {dialog->m_onLevelField, dialog->m_onDelayField, dialog->m_offLevelField,
                          dialog->m_offDelayField})
        EXPECT_FALSE(f->IsEnabled());
    // The short block brings no serial number or dates, so both lines stay empty and the serial
    // number below is 0.
    EXPECT_EQ(dialog->m_infoLine1->GetLabel(), "");
    EXPECT_EQ(dialog->m_infoLine2->GetLabel(), "");
    EXPECT_EQ(TheSettings().firmwareVersion, 1026);
    EXPECT_EQ(TheSettings().serialNumber, 0);
    EXPECT_EQ(TheSettings().metric, 0);
    // The unit it does not know is written back as read.
    EXPECT_EQ(Write(), (std::vector<Request>{kRate1s, {vlog::kReqPressureUnit, 8, 0}}));
}

TEST_F(SettingsDialogTest, WithoutLoggerControlsAreDisabledAndPeriodIsTen) {
    // Done before Open, because the dialog looks for the logger while it is being built.
    vlog::RemoveAllDevices();
    Open();
    EXPECT_EQ(dialog->m_periodField->GetValue(), "10.0");
    // The period is counted in tenths of a second, so 100 is the 10.0 in the field.
    EXPECT_EQ(dialog->m_period, 100);
    EXPECT_EQ(dialog->m_rateSlider->GetValue(), 100);
    wxWindow* disabled[] = {
        dialog->m_writeButton,  dialog->m_barBox,         dialog->m_psiBox,
        dialog->m_rateSlider,   dialog->m_rateSpin,       dialog->m_periodField,
        dialog->m_hoursField,   dialog->m_minutesField,   dialog->m_secondsField,
        dialog->m_datePicker,   dialog->m_autoLoggingBox, dialog->m_onLevelField,
        dialog->m_onDelayField, dialog->m_offLevelField,  dialog->m_offDelayField};
    for (wxWindow* w : disabled)
        EXPECT_FALSE(w->IsEnabled()) << w->GetClassInfo()->GetClassName();
    EXPECT_TRUE(dialog->m_closeButton->IsEnabled());
    // wxWidgets treats a button with this id as the one Escape presses, so the dialog can be left
    // without a logger too.
    EXPECT_EQ(dialog->m_closeButton->GetId(), wxID_CANCEL);
    EXPECT_EQ(dialog->m_datePicker->GetValue(), wxDateTime(1, wxDateTime::Feb, 2011));
    EXPECT_FALSE(dialog->m_thresholdsChanged);

    // The clock was never read: its steppers, still usable, start from 0:00:00.
    EXPECT_EQ(TimeShown(dialog), "0:00:0");
    // One step down from hour 0 wraps to 23.
    Spin(dialog->m_hoursSpin, -1);
    Spin(dialog->m_minutesSpin, +1);
    EXPECT_EQ(TimeShown(dialog), "23:01:0");
}

TEST_F(SettingsDialogTest, FailedClockReadShowsZerosAndWritesNoTime) {
    vlog::Device().FailNext(vlog::kReqClockRead, 2); // the transfer and its retry
    Open();
    EXPECT_EQ(TimeShown(dialog), "0:00:0");
    // With no clock to show, the picker falls back to today's date.
    EXPECT_EQ(dialog->m_datePicker->GetValue(), wxDateTime::Today());
    EXPECT_EQ(vlog::LogOf(vlog::kReqClockConfig).size(), 1u);
    // The zeros shown are not taken for an edit, so neither a time nor a date is sent.
    EXPECT_EQ(Write(), (std::vector<Request>{kRate1s, kBar}));
}

TEST_F(SettingsDialogTest, LoggerThatFixesItsFlowUnitLocksClockAndPressureUnit) {
    EditHeader([](vlog::Header& h) {
        // Marker 5 with code 4 is read as a fixed flow unit and arrives in the settings as 2.
        h.flowUnitMarker = 5;
        h.flowUnitCode = 4;
    });
    Open();
    EXPECT_TRUE(TheSettings().loggerFixesFlowUnit);
    EXPECT_EQ(TheSettings().flowUnit, 2);
    wxWindow* locked[] = {dialog->m_datePicker, dialog->m_psiBox,       dialog->m_barBox,
                          dialog->m_hoursField, dialog->m_minutesField, dialog->m_secondsField,
                          dialog->m_hoursSpin,  dialog->m_minutesSpin,  dialog->m_secondsSpin};
    for (wxWindow* w : locked)
        EXPECT_FALSE(w->IsEnabled()) << w->GetClassInfo()->GetClassName();
    // The lock covers the clock and the pressure unit; the rate can still be changed and written.
    EXPECT_TRUE(dialog->m_rateSlider->IsEnabled());
    EXPECT_TRUE(dialog->m_writeButton->IsEnabled());
}

TEST_F(SettingsDialogTest, DeviceSettingsCommandShowsTheDialogOverTheMainWindow) {
    WriteTestSettings({"1", "98", "0", "0", "0", "0", "0"});
    MainFrame* frame = CreateMainWindow();
    wxWindow* parent = nullptr;
    ArdoUSB* usb = nullptr;
    // OnInvoked is const and the dialog is gone once the command returns, so what is needed from
    // it is stored through pointers to the test's own variables.
    class ExpectSettings : public wxExpectModalBase<SettingsDialog, ExpectSettings> {
    public:
        ExpectSettings(wxWindow** parent, ArdoUSB** usb) : m_parent(parent), m_usb(usb) {}

    protected:
        int OnInvoked(SettingsDialog* d) const override {
            *m_parent = d->GetParent();
            *m_usb = d->m_usb;
            return wxID_CANCEL;
        }
        wxWindow** m_parent;
        ArdoUSB** m_usb;
    };
    wxCommandEvent event(wxEVT_BUTTON, ID_DEVICE_SETTINGS);
    wxTEST_DIALOG(frame->OnDeviceSettings(event), ExpectSettings(&parent, &usb));
    EXPECT_EQ(parent, frame);
    EXPECT_EQ(usb, Inside(frame).m_usb); // the main window's link, which outlives the dialog
    // The fixture knows nothing of this window, so the test takes it down itself. The idle pass
    // deletes what Destroy() has queued.
    frame->Session().MarkSaved();
    frame->Destroy();
    wxTheApp->ProcessIdle();
}

// ---- the controls -----------------------------------------------------------------------------

TEST_F(SettingsDialogTest, RateSliderAndArrowsStayWithinOneToHundredFiftyNine) {
    Open();
    Slide(dialog->m_rateSlider, 1);
    EXPECT_EQ(dialog->m_periodField->GetValue(), "0.1");
    // The rate word must follow each move, because it is what a write sends.
    EXPECT_EQ(dialog->m_rateWord, TenthsToRateWord(1));
    // At 1, the lowest value, a step down is ignored; it neither wraps nor reaches 0. The same
    // holds for a step up at 159.
    Spin(dialog->m_rateSpin, -1);
    EXPECT_EQ(dialog->m_period, 1);
    Spin(dialog->m_rateSpin, +1);
    EXPECT_EQ(dialog->m_period, 2);
    EXPECT_EQ(dialog->m_rateSlider->GetValue(), 2);
    EXPECT_EQ(dialog->m_periodField->GetValue(), "0.2");

    Slide(dialog->m_rateSlider, 159);
    Spin(dialog->m_rateSpin, +1);
    EXPECT_EQ(dialog->m_period, 159);
    EXPECT_EQ(dialog->m_periodField->GetValue(), "15.9");
    Spin(dialog->m_rateSpin, -1);
    EXPECT_EQ(dialog->m_periodField->GetValue(), "15.8");
    EXPECT_EQ(dialog->m_rateWord, TenthsToRateWord(158));
}

TEST_F(SettingsDialogTest, ClockStepsWrapAndShowAsTheLoggerWritesThem) {
    struct Case {
        vlog::DateTime clock;
        // An index into spins below, which lists the buttons in the same order.
        int field; // 0 seconds, 1 minutes, 2 hours
        int step;
        // The fields wrap on their own without a carry: a minute after 12:59:30 is 12:00:30, with
        // the hour unchanged.
        const char* shown;
    } cases[] = {
        {{2024, 6, 5, 23, 30, 30}, 2, +1, "0:30:30"},  {{2024, 6, 5, 0, 30, 30}, 2, -1, "23:30:30"},
        {{2024, 6, 5, 12, 59, 30}, 1, +1, "12:00:30"}, {{2024, 6, 5, 12, 0, 30}, 1, -1, "12:59:30"},
        {{2024, 6, 5, 12, 8, 30}, 1, +1, "12:09:30"},  {{2024, 6, 5, 12, 30, 8}, 0, +1, "12:30:9"},
        {{2024, 6, 5, 12, 30, 59}, 0, +1, "12:30:0"},  {{2024, 6, 5, 12, 30, 0}, 0, -1, "12:30:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Logger().SetClock(c.clock);
        Open();
        wxSpinButton* spins[] = {dialog->m_secondsSpin, dialog->m_minutesSpin, dialog->m_hoursSpin};
        Spin(spins[c.field], c.step);
        EXPECT_EQ(TimeShown(dialog), c.shown);
        EXPECT_TRUE(dialog->m_timeChanged);
    }

    // Bits the clock keeps beside the digits are not part of the time.
    dialog->m_clockBytes[0] = 0xD9;
    dialog->m_clockBytes[2] = 0xE3;
    // The digits are BCD. 0xD9 without its top bit is 0x59, so 59 seconds; 0xE3 without its top
    // two bits is 0x23, so 23 hours.
    dialog->ShowTime();
    EXPECT_EQ(dialog->m_secondsField->GetValue(), "59");
    EXPECT_EQ(dialog->m_hoursField->GetValue(), "23");
    // The step must also ignore the extra bit, or 59 would not wrap to 0.
    Spin(dialog->m_secondsSpin, +1);
    EXPECT_EQ(dialog->m_secondsField->GetValue(), "0");
}

TEST_F(SettingsDialogTest, PressureUnitBoxesActAsAPair) {
    Open(); // bar
    Click(dialog->m_psiBox);
    EXPECT_TRUE(dialog->m_psiBox->GetValue());
    EXPECT_FALSE(dialog->m_barBox->GetValue());
    // The unit reaches the shared settings on the click, before any write.
    EXPECT_EQ(TheSettings().pressureUnit, 112);
    Click(dialog->m_psiBox); // a click on the ticked box keeps the unit it shows
    EXPECT_TRUE(dialog->m_psiBox->GetValue());
    EXPECT_EQ(Write(), (std::vector<Request>{kRate1s, {vlog::kReqPressureUnit, 112, 0}}));

    Click(dialog->m_barBox);
    EXPECT_FALSE(dialog->m_psiBox->GetValue());
    EXPECT_TRUE(dialog->m_barBox->GetValue());
    EXPECT_EQ(TheSettings().pressureUnit, 98);
    EXPECT_EQ(Write(), (std::vector<Request>{kRate1s, kBar}));
}

TEST_F(SettingsDialogTest, AutoLoggingBoxEnablesTheFieldsAndIsWritten) {
    Open(); // auto logging on
    Click(dialog->m_autoLoggingBox);
    EXPECT_FALSE(dialog->m_onLevelField->IsEnabled());
    EXPECT_FALSE(dialog->m_offDelayField->IsEnabled());
    // Switching the box counts as a threshold change, so both levels go out with their delays,
    // unchanged, before the switch itself. Its value is 0 for off and 2 for on.
    EXPECT_EQ(Write(), (std::vector<Request>{kRate1s,
                                             kBar,
                                             {vlog::kReqFlowOn, 50, 5},
                                             {vlog::kReqFlowOff, 20, 10},
                                             {vlog::kReqAutoLogging, 0, 0}}));
    EXPECT_FALSE(Logger().AutoLogging());
    Click(dialog->m_autoLoggingBox);
    EXPECT_TRUE(dialog->m_onLevelField->IsEnabled());
    EXPECT_EQ(Write().back(), (Request{vlog::kReqAutoLogging, 2, 0}));
}

// ---- the write --------------------------------------------------------------------------------

TEST_F(SettingsDialogTest, UntouchedWriteSendsRateAndPressureUnitOnly) {
    struct Case {
        // The raw word in the logger, including values that no slider position produces.
        uint16_t stored;
        const char* shown;
        int period;
        uint16_t written;
    } cases[] = {
        {0xF000, "1.0", 10, 0xF000},
        {0xF000 + 256, "1.0", 10, 0xF000}, // back on the grid of tenths
        {0xFFFF, "0.1", 1, TenthsToRateWord(1)},
        {0x0000, "15.9", 159, TenthsToRateWord(159)}, // 16.0 s is beyond the slider
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EditHeader([&](vlog::Header& h) { h.rateWord = c.stored; });
        Open();
        EXPECT_EQ(dialog->m_period, c.period);
        EXPECT_EQ(dialog->m_periodField->GetValue(), c.shown);
        // The second write must match the first. Rounding the stored rate to a tenth is not taken
        // for a rate change, so no thresholds follow.
        const std::vector<Request> once{{vlog::kReqRate, c.written, 0}, kBar};
        EXPECT_EQ(Write(), once);
        EXPECT_EQ(Write(), once);
    }
}

TEST_F(SettingsDialogTest, TimeAndDateEditsSendTheirRequests) {
    // The day before 28 February and a second below 9 leave room for one small edit of each kind.
    Logger().SetClock({2019, 2, 27, 14, 5, 8});
    Logger().SetClockByte3(0x5A);
    Open();
    // The time packs BCD minutes and seconds into the value, 05 and 09, and the hour 14 into the
    // low byte of the index. The high byte is the clock's fourth byte, 0x5A, sent back as it was
    // read.
    Spin(dialog->m_secondsSpin, +1);
    EXPECT_EQ(Write(),
              (std::vector<Request>{kRate1s, kBar, {vlog::kReqClockTime, 0x0509, 0x5A14}}));
    EXPECT_FALSE(dialog->m_timeChanged);

    // The date has month and day in the value, 02 and 28, and the two year digits in the index.
    Pick(dialog->m_datePicker, wxDateTime(28, wxDateTime::Feb, 2019));
    EXPECT_EQ(Write(),
              (std::vector<Request>{kRate1s, kBar, {vlog::kReqClockDate, 0x0228, 0x0019}}));
    EXPECT_EQ(Logger().Clock(), (vlog::DateTime{2019, 2, 28, 14, 5, 9}));
    // A sent edit is no longer pending, so a further write carries neither time nor date.
    EXPECT_EQ(Write(), (std::vector<Request>{kRate1s, kBar}));
}

// The date reads day/month/year as the recordings list does, also in a Czech session whose
// locale is not generated (the C library would write month/day/year), and a typed date is
// read in that order.
TEST_F(SettingsDialogTest, TheDateReadsDayMonthYearAndIsTypedSo) {
    ::setenv("LANG", "cs_CZ.UTF-8", 1);
    ::unsetenv("LANGUAGE");
    // Both variables are changed before this call, which sets up the translations for the new
    // language.
    SetUpTranslations();
    Logger().SetClock({2026, 12, 15, 14, 5, 9});
    Open();
    // The text field is the picker's inner combo control. The cast gives null if the picker is
    // built otherwise, and the test then stops at the assertion.
    auto* combo = dynamic_cast<wxComboCtrl*>(dialog->m_datePicker->GetChildren().front());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetValue(), "15/12/2026");

    // ChangeValue raises no event, so the text counts as typed only when the Enter event arrives.
    auto type = [&](const char* text) {
        combo->ChangeValue(text);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, combo->GetId());
        enter.SetEventObject(combo);
        combo->GetEventHandler()->ProcessEvent(enter);
    };
    // Not dates, or not ones the logger's two year digits hold: the field keeps its date.
    for (const char* wrong : {"31/02/2027", "12/15/2026", "15/12/26", "1/1/2100", "zítra"}) {
        // In turn: a day February does not have, a month 15, a two-digit year, a year past 2099,
        // and a word.
        SCOPED_TRACE(wrong);
        type(wrong);
        EXPECT_EQ(combo->GetValue(), "15/12/2026");
        EXPECT_FALSE(dialog->m_dateChanged);
    }
    // Dots and single digits are accepted, and the field then shows the date padded and with
    // slashes. Read month first, it would have been 1 March.
    type("3.1.2027");
    EXPECT_EQ(combo->GetValue(), "03/01/2027");
    EXPECT_EQ(dialog->m_datePicker->GetValue(), wxDateTime(3, wxDateTime::Jan, 2027));
    EXPECT_EQ(Write(),
              (std::vector<Request>{kRate1s, kBar, {vlog::kReqClockDate, 0x0103, 0x0027}}));

    ::setenv("LANG", "C", 1);
    // The language applies to the whole process, so it is set back for the tests that follow.
    SetUpTranslations();
}

TEST_F(SettingsDialogTest, ThresholdsAreCheckedInOrderBeforeTheyAreWritten) {
    const char* const tooShort =
        "Pro dosažení tohoto zpoždení je treba snížit vzorkovací frekvenci";
    struct Case {
        const char* name;
        int period; // tenths
        const char *onLevel, *onDelay, *offLevel, *offDelay;
        std::vector<Box> boxes;
        std::vector<Request> thresholds; // what follows the rate and pressure unit
        const char *onDelayShown, *offDelayShown;
    } cases[] = {
        {"equal levels accepted",
         10,
         "100",
         "5",
         "100",
         "10",
         {},
         {{30, 100, 5}, {31, 100, 10}, {3, 2, 0}},
         "5",
         "10"},
        {"OFF above ON refused",
         10,
         "100",
         "5",
         "101",
         "10",
         {Msg("Auto ON úroven musí být vyšší než úroven OFF!")},
         {},
         "5",
         "10"},
        {"ON 2500 warns and is written",
         10,
         "2500",
         "5",
         "100",
         "10",
         {Msg("Varování velmi velké prahové hodnoty")},
         {{30, 2500, 5}, {31, 100, 10}, {3, 2, 0}},
         "5",
         "10"},
        {"both warnings, then the order",
         10,
         "2500",
         "5",
         "2600",
         "10",
         {Msg("Varování velmi velké prahové hodnoty"), Msg("Varování velmi velké prahové hodnoty"),
          Msg("Auto ON úroven musí být vyšší než úroven OFF!")},
         {},
         "5",
         "10"},
        {"ON level not a number", 10, "12a", "5", "20", "10", {Retype("12a")}, {}, "5", "10"},
        {"OFF delay not whole", 10, "50", "5", "20", "1.5", {Retype("1.5")}, {}, "5", "1.5"},
        {"first bad field names the box", 10, "x", "5", "y", "10", {Retype("x")}, {}, "5", "10"},
        {"above 16 bits", 10, "70000", "5", "20", "10", {Retype("70000")}, {}, "5", "10"},
        {"negative", 10, "50", "5", "-1", "10", {Retype("-1")}, {}, "5", "10"},
        {"1 s at 2.5 s too short", 25, "50", "1", "20", "10", {Msg(tooShort)}, {}, "1", "10"},
        {"7 s at 2.5 s is the nearest 3 samples",
         25,
         "50",
         "7",
         "20",
         "10",
         {},
         {{30, 50, 3}, {31, 20, 4}, {3, 2, 0}},
         "8",
         "10"},
        {"rate change recounts the delays",
         20,
         "50",
         "5",
         "20",
         "10",
         {},
         {{30, 50, 3}, {31, 20, 5}, {3, 2, 0}},
         "6",
         "10"},
        {"over 4000 samples warns",
         10,
         "50",
         "4001",
         "20",
         "10",
         {Msg("Varování velmi velké zpoždení prahové hodnoty")},
         {{30, 50, 4001}, {31, 20, 10}, {3, 2, 0}},
         "4001",
         "10"},
        {"over 16 bits of samples refused",
         1,
         "50",
         "6554",
         "20",
         "10",
         {Msg(tooShort)},
         {},
         "6554",
         "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLogger(); // the previous case wrote to the logger
        Open();
        if (c.period != 10)
            Slide(dialog->m_rateSlider, c.period);
        SetThresholds(c.onLevel, c.onDelay, c.offLevel, c.offDelay);
        std::vector<Request> sent;
        ExpectBoxes([&] { sent = Write(); }, c.boxes);
        std::vector<Request> expected{{vlog::kReqRate, TenthsToRateWord(c.period), 0}, kBar};
        expected.insert(expected.end(), c.thresholds.begin(), c.thresholds.end());
        EXPECT_EQ(sent, expected);
        EXPECT_EQ(dialog->m_onDelayField->GetValue(), c.onDelayShown);
        EXPECT_EQ(dialog->m_offDelayField->GetValue(), c.offDelayShown);
        // A write that ended at a message keeps the thresholds for the next one.
        EXPECT_EQ(dialog->m_thresholdsChanged, c.thresholds.empty());
    }
}

TEST_F(SettingsDialogTest, RefusedThresholdsFollowTheClockAndAreSentOnceCorrected) {
    Open();
    Spin(dialog->m_hoursSpin, +1); // 11:00:00
    Pick(dialog->m_datePicker, wxDateTime(6, wxDateTime::Jun, 2024));
    dialog->m_onLevelField->SetValue("12a");
    std::vector<Request> sent;
    wxTEST_DIALOG(sent = Write(), ExpectBox(Retype("12a")));
    // Clock and date have already been sent when the bad level stops the write. Hour 11 is the low
    // byte of 0x0111.
    EXPECT_EQ(sent, (std::vector<Request>{kRate1s,
                                          kBar,
                                          {vlog::kReqClockTime, 0x0000, 0x0111},
                                          {vlog::kReqClockDate, 0x0606, 0x0024}}));
    dialog->m_onLevelField->SetValue("120");
    // Time and date do not go out again, but all the thresholds do, including those that were
    // valid the first time.
    EXPECT_EQ(Write(), (std::vector<Request>{kRate1s,
                                             kBar,
                                             {vlog::kReqFlowOn, 120, 5},
                                             {vlog::kReqFlowOff, 20, 10},
                                             {vlog::kReqAutoLogging, 2, 0}}));
    EXPECT_EQ(Logger().GetHeader().onLevel, 120);
}

// The logger holds 5 and 10 samples at 1.0 s. Changing only the rate to 1.2 s recounts them to
// the samples nearest 5 s and 10 s, which still show as 5 and 10.
TEST_F(SettingsDialogTest, ARateChangeKeepsTheDelaysTheUserSees) {
    Open();
    ASSERT_EQ(dialog->m_onDelayField->GetValue(), "5");
    ASSERT_EQ(dialog->m_offDelayField->GetValue(), "10");
    Slide(dialog->m_rateSlider, 12);
    // 5 s / 1.2 s is 4.17, so 4 samples or 4.8 s; 10 s / 1.2 s is 8.33, so 8 samples or 9.6 s.
    // Keeping 5 and 10 samples would have stretched the delays to 6 s and 12 s.
    EXPECT_EQ(Write(), (std::vector<Request>{{vlog::kReqRate, TenthsToRateWord(12), 0},
                                             kBar,
                                             {vlog::kReqFlowOn, 50, 4},
                                             {vlog::kReqFlowOff, 20, 8},
                                             {vlog::kReqAutoLogging, 2, 0}}));
    EXPECT_EQ(dialog->m_onDelayField->GetValue(), "5");
    EXPECT_EQ(dialog->m_offDelayField->GetValue(), "10");
    EXPECT_EQ(Logger().GetHeader().onDelay, 4);
    EXPECT_EQ(Logger().GetHeader().offDelay, 8);
}

// The logger keeps one rate for its whole memory: before a new rate re-times the recordings it
// holds, the user is asked, and may download them first (nothing written, the dialog ends
// asking for the download), write anyway, or cancel.
TEST_F(SettingsDialogTest, ARateChangeOverRecordingsIsAskedAboutFirst) {
    struct Case {
        const char* name;
        int answer;
        bool written;
    } cases[] = {
        {"download first", wxID_YES, false},
        {"write anyway", wxID_NO, true},
        {"cancel", wxID_CANCEL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vlog::ResetToDefaultScenario();
        const int held = Logger().IncidentCount();
        ASSERT_GT(held, 0);
        Open();
        Slide(dialog->m_rateSlider, 30);
        EXPECT_NE(dialog->m_previewLine->GetLabel().Find("download them first"), wxNOT_FOUND)
            << dialog->m_previewLine->GetLabel();
        wxString asked;
        std::vector<Request> sent;
        wxTEST_DIALOG(sent = Write(), ExpectModalDo<wxMessageDialog>([&](wxMessageDialog* box) {
                          asked = box->GetMessage();
                          return c.answer;
                      }));
        EXPECT_NE(asked.Find(wxString::Format("holds %d recordings taken every 1.0 s", held)),
                  wxNOT_FOUND)
            << asked;
        EXPECT_NE(asked.Find("3.0 s"), wxNOT_FOUND) << asked;
        EXPECT_EQ(!sent.empty(), c.written);
        EXPECT_EQ(Logger().GetHeader().rateWord, c.written ? TenthsToRateWord(30) : 0xF000);
    }
    // Once written, the same rate is not asked about again; an untouched rate never is.
    Open();
    Slide(dialog->m_rateSlider, 30);
    wxTEST_DIALOG(Write(), wxExpectModal<wxMessageDialog>(wxID_NO));
    EXPECT_EQ(Write().front(), (Request{vlog::kReqRate, TenthsToRateWord(30), 0}));
    Open();
    EXPECT_EQ(Write().front(), (Request{vlog::kReqRate, TenthsToRateWord(30), 0}));
}

// Before the write the dialog lists what the logger will really keep: at 3 s a sample the
// delays of 5 s and 10 s become 2 and 3 samples, 6 s and 9 s, and the list says so. The rate
// can be typed too.
TEST_F(SettingsDialogTest, ThePreviewShowsWhatWillReallyBeWritten) {
    Open();
    dialog->m_periodField->SetValue("3,0");
    EXPECT_EQ(dialog->m_period, 30);
    EXPECT_EQ(dialog->m_rateSlider->GetValue(), 30);
    // The line is wrapped to the dialog's width.
    wxString preview = dialog->m_previewLine->GetLabel();
    preview.Replace("\n", " ");
    for (const char* part : {"sample interval 3.0 s", "pressure unit bar",
                             "after 6 s (not 5 s: whole samples)",
                             "after 9 s (not 10 s: whole samples)"})
        EXPECT_NE(preview.Find(part), wxNOT_FOUND) << part << " in " << preview;
    EXPECT_EQ(preview.Find("download"), wxNOT_FOUND) << preview;
    EXPECT_EQ(Write(), (std::vector<Request>{{vlog::kReqRate, TenthsToRateWord(30), 0},
                                             kBar,
                                             {vlog::kReqFlowOn, 50, 2},
                                             {vlog::kReqFlowOff, 20, 3},
                                             {vlog::kReqAutoLogging, 2, 0}}));
    EXPECT_EQ(dialog->m_onDelayField->GetValue(), "6");
    EXPECT_EQ(dialog->m_offDelayField->GetValue(), "9");
    // Nonsense typed into the rate field changes nothing.
    for (const char* typed : {"", "abc", "0", "16", "-1"}) {
        dialog->m_periodField->SetValue(typed);
        EXPECT_EQ(dialog->m_period, 30) << typed;
    }
}

TEST_F(SettingsDialogTest, WriteFailuresAreReportedAndLaterStepsStillRun) {
    struct Case {
        int request;
        int failures; // two for requests that the link retries once
        const char* error;
        std::vector<int> sent; // bRequest of every vendor request, failed ones included
    } cases[] = {
        {vlog::kReqRate,
         2,
         "Download nastavení selhal: Odpojte USB a znovu vložte",
         {4, 4, 27, 30, 31, 3}},
        {vlog::kReqPressureUnit,
         2,
         "Download nastavení selhal: Odpojte USB a znovu vložte",
         {4, 12, 12, 27, 30, 31, 3}},
        {vlog::kReqClockTime, 1, "Zmena Casu se nezdarila", {4, 12, 27, 30, 31, 3}},
        {vlog::kReqFlowOn, 2, "Zmena prahového prutoku se nezdarila", {4, 12, 27, 30, 30, 31, 3}},
        {vlog::kReqAutoLogging,
         2,
         "Funkce automatického prihlášení se nezdarila",
         {4, 12, 27, 30, 31, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        ResetLogger();
        Open();
        Spin(dialog->m_hoursSpin, +1);
        dialog->m_onLevelField->SetValue("60");
        vlog::Device().FailNext(c.request, c.failures);
        LogCatcher errors;
        vlog::ClearLog();
        Press(dialog->m_writeButton);
        std::vector<int> sent;
        for (const Request& r : VendorRequests())
            sent.push_back(r.request);
        EXPECT_EQ(sent, c.sent);
        ASSERT_EQ(errors.errors.size(), 1u);
        EXPECT_EQ(errors.errors[0], U8(c.error));
        // Transfer failures do not keep anything for a second attempt.
        EXPECT_FALSE(dialog->m_timeChanged);
        EXPECT_FALSE(dialog->m_thresholdsChanged);
    }
}

} // namespace

// ---- real clicks --------------------------------------------------------------------------------

// The toolkit's spin buttons keep a position of their own and stop reporting at its ends; the
// dialog's arrows must keep stepping however often they are clicked.
TEST_F(SettingsDialogTest, SpinArrowsKeepSteppingUnderRealClicks) {
    Open(); // 10:00:00, 1.0 s
    dialog->Move(0, 0);
    // Shown without a modal loop, so the test goes on and can click.
    dialog->Show();
    wxUIActionSimulator sim;
    // Clicks a spin button's up (right or top) or down half and waits until the toolkit has
    // delivered it.
    auto clickArrow = [&](wxSpinButton* spin, bool up, wxTextCtrl* field) {
        const wxString before = field->GetValue();
        const wxRect r = spin->GetScreenRect();
        // The aim is the middle of one half: three quarters across for up when the arrows lie side
        // by side, a quarter down when they are stacked.
        const bool across = r.width > r.height; // GTK 3 lays the arrows side by side
        wxPoint at = across
                         ? wxPoint(r.x + (up ? r.width * 3 / 4 : r.width / 4), r.y + r.height / 2)
                         : wxPoint(r.x + r.width / 2, r.y + (up ? r.height / 4 : r.height * 3 / 4));
        // The spin button ignores a press while it still holds the previous one, so each
        // release must have reached it before the next press; a loaded machine can take a while
        // to deliver either (a lost click still fails).
        bool released = false;
        // Skip() passes the release on to the spin button, which must see it to let go of the
        // press.
        auto onUp = [&released](wxMouseEvent& e) {
            released = true;
            e.Skip();
        };
        // Unbind finds the handler by the same object, so the lambda has a name. It refers to a
        // local variable and must be removed before the function returns.
        spin->Bind(wxEVT_LEFT_UP, onUp);
        sim.MouseMove(at);
        sim.MouseDown();
        // The button stays down until the field changes. The limit ends the wait when a click is
        // lost, so the test fails rather than hangs.
        for (int i = 0; i < 2000000 && field->GetValue() == before; ++i)
            wxYield();
        sim.MouseUp();
        for (int i = 0; i < 2000000 && !released; ++i)
            wxYield();
        spin->Unbind(wxEVT_LEFT_UP, onUp);
        EXPECT_TRUE(released);
    };
    // Until the window is on screen, its rectangle gives no position to click.
    for (int i = 0; i < 2000000 && !dialog->m_hoursSpin->IsShownOnScreen(); ++i)
        wxYield();
    // Three separate clicks take the hour from 10 to 7. The rate arrows then go from 1.0 to 0.8
    // and back up to 0.9, so a change of direction is covered too.
    for (int i = 0; i < 3; ++i)
        clickArrow(dialog->m_hoursSpin, false, dialog->m_hoursField);
    EXPECT_EQ(dialog->m_hoursField->GetValue(), "7");
    for (int i = 0; i < 2; ++i)
        clickArrow(dialog->m_rateSpin, false, dialog->m_periodField);
    EXPECT_EQ(dialog->m_periodField->GetValue(), "0.8");
    clickArrow(dialog->m_rateSpin, true, dialog->m_periodField);
    EXPECT_EQ(dialog->m_periodField->GetValue(), "0.9");
    dialog->Hide();
}

// The clock as read goes on ticking (the timer's handler called here), carrying into the
// minutes, hours and the date, until the user edits it; the button sets this computer's
// time, which is then written. The dialog can be resized.
TEST_F(SettingsDialogTest, TheClockTicksAndCanBeSetToThisComputersTime) {
    Logger().SetClock({2019, 2, 28, 23, 59, 58});
    Open();
    EXPECT_TRUE(dialog->HasFlag(wxRESIZE_BORDER));
    EXPECT_TRUE(dialog->m_clockTimer.IsRunning());
    wxTimerEvent tick(dialog->m_clockTimer);
    dialog->OnClockTick(tick);
    EXPECT_EQ(dialog->m_secondsField->GetValue(), "59");
    dialog->OnClockTick(tick);
    EXPECT_EQ(dialog->m_secondsField->GetValue(), "0");
    EXPECT_EQ(dialog->m_minutesField->GetValue(), "00");
    EXPECT_EQ(dialog->m_hoursField->GetValue(), "0");
    EXPECT_EQ(dialog->m_datePicker->GetValue().GetDay(), 1); // 1 March
    EXPECT_FALSE(dialog->m_timeChanged);

    dialog->m_now = [] { return wxDateTime(4, wxDateTime::Jan, 2027, 13, 5, 9); };
    Press(dialog->m_setNowButton);
    EXPECT_EQ(dialog->m_hoursField->GetValue(), "13");
    EXPECT_EQ(dialog->m_minutesField->GetValue(), "05");
    EXPECT_EQ(dialog->m_secondsField->GetValue(), "9");
    dialog->OnClockTick(tick); // the time set stays until it is written
    EXPECT_EQ(dialog->m_secondsField->GetValue(), "9");
    Write();
    EXPECT_EQ(Logger().Clock(), (vlog::DateTime{2027, 1, 4, 13, 5, 9}));

    // Escape closes it, as its Close button does.
    dialog->Show();
    wxKeyEvent esc(wxEVT_CHAR_HOOK);
    esc.m_keyCode = WXK_ESCAPE;
    esc.SetEventObject(dialog);
    dialog->ProcessWindowEvent(esc);
    EXPECT_FALSE(dialog->IsShown());
}
