// The startup tips: line breaking, stepping through the tips, the show-at-startup choice and
// how it survives a restart of the program.
#include "app/AppEvents.h"
#include "settings/AppSettings.h"
#include "app/Application.h"
#include "app/CommandIds.h"
#include "frame/MainFrame.h"
#include "app/TipsDialog.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}

// Runs BreakTipText and turns the result into UTF-8 strings, so that it can be compared directly
// with the expected lines in the case table.
std::vector<std::string> Lines(const wxString& text) {
    std::vector<std::string> out;
    for (const wxString& line : BreakTipText(text))
        out.push_back(line.utf8_string());
    return out;
}

// Pins down the breaking rule. A line ends at the last blank among its first 40 characters,
// positions 0 to 39, and that blank is dropped. A blank at position 0 or 1 does not count. Without
// a usable blank the whole remaining text stays on one line, even when it is longer than 40 and
// has a blank further on: 45 letters followed by " cc" stay together as 48 characters. Empty text
// gives no lines.
TEST(TipText, BreaksOnlyAtBlanksWithinFortyCharacters) {
    const std::string a39(39, 'a'), a40(40, 'a'), a45(45, 'a');
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"Jeden radek", {"Jeden radek"}},
        {a40, {a40}},                                     // exactly 40: one line
        {a39 + " bbb", {a39, "bbb"}},                     // blank at position 39 is used
        {a40 + " bbb", {a40 + " bbb"}},                   // blank at 40 is not among the first 40
        {a45, {a45}},                                     // one long word is never cut
        {"a " + a45, {"a " + a45}},                       // blank at position 1 is not used
        {"ab " + a45, {"ab", a45}},                       // blank at position 2 is
        {"aa bb " + a45 + " cc", {"aa bb", a45 + " cc"}}, // after a break, a long word again
        // Characters, not bytes: the second line has 40 characters and 42 bytes.
        {"Cte a zaznamenává živá merení ze Pulvane pri souCasném pripojení pres USB",
         {"Cte a zaznamenává živá merení ze", "Pulvane pri souCasném pripojení pres USB"}},
        {"Smazat všechny nahrávky na Pulvane. Tento úkon vymaže pamet, vyžaduje pripojení USB",
         {"Smazat všechny nahrávky na Pulvane.", "Tento úkon vymaže pamet, vyžaduje",
          "pripojení USB"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lines(U8(c.text.c_str())), c.lines) << "text: " << c.text;
}

TEST(TipText, FirstTipDependsOnTheStartTime) {
    std::set<int> seen;
    // Tries 200 start times one second apart. The two range checks keep each index within 0 to 6,
    // so seven distinct values afterwards mean that each tip can come first.
    for (std::time_t t = 1700000000; t < 1700000200; ++t) {
        int first = FirstTipIndex(t, 7);
        ASSERT_GE(first, 0);
        ASSERT_LT(first, 7);
        seen.insert(first);
    }
    EXPECT_EQ(seen.size(), 7u);
    // The same start shows the same first tip, whatever drew random numbers in between.
    const int first = FirstTipIndex(1700000123, 7);
    // Reseeds and advances the C library's shared random generator. An index drawn from that
    // state, and not from the arguments alone, could differ in the repeated call below.
    std::srand(42);
    for (int i = 0; i < 5; ++i)
        (void)std::rand();
    (void)FirstTipIndex(1700000124, 7);
    EXPECT_EQ(FirstTipIndex(1700000123, 7), first);
}

// A parent window that records the tips flag events it receives.
class Owner : public wxFrame {
public:
    // The handler does not call Skip, so the event ends here. The event's id is stored because it
    // carries the state of the check box, 1 for ticked and 0 for unticked, and the object because
    // it tells who sent the event.
    Owner() : wxFrame(nullptr, wxID_ANY, "owner") {
        Bind(wxEVT_TIPS_FLAG, [this](wxCommandEvent& e) {
            ids.push_back(e.GetId());
            objects.push_back(e.GetEventObject());
        });
    }
    std::vector<int> ids;
    std::vector<wxObject*> objects;
};

// Tests the dialog under a plain owner window, without the main window or the settings file. The
// tests create their dialogs with new and do not delete them: as children of the owner they go
// with it when TearDown destroys it and runs the idle processing.
class TipsDialogTest : public ::testing::Test {
protected:
    void SetUp() override { owner = new Owner(); }
    void TearDown() override {
        owner->Destroy();
        wxTheApp->ProcessIdle();
    }
    // Stands in for a mouse click. The event is handed to the button's own handler, from where a
    // command event travels up to the parent dialog if the button does not handle it.
    void PressNext(TipsDialog& dialog) {
        wxWindow* next = dialog.FindWindow(ID_TIP_NEXT);
        ASSERT_NE(next, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, ID_TIP_NEXT);
        click.SetEventObject(next);
        next->GetEventHandler()->ProcessEvent(click);
    }
    void ClickCheck(TipsDialog& dialog, bool ticked) {
        wxCheckBox* check = dialog.GetShowCheck();
        // SetValue changes the box without sending an event, so the click has to be sent
        // separately, after the box has its new state.
        check->SetValue(ticked);
        wxCommandEvent click(wxEVT_CHECKBOX, ID_TIP_SHOW_CHECK);
        click.SetInt(ticked ? 1 : 0);
        click.SetEventObject(check);
        check->GetEventHandler()->ProcessEvent(click);
    }
    Owner* owner = nullptr;
};

TEST_F(TipsDialogTest, IsBuiltWithItsTipsAndControls) {
    // Created with a parent, so the owner deletes it; deleting it here as well would free it
    // twice.
    auto* dialog = new TipsDialog(owner, true);
    EXPECT_EQ(dialog->GetTitle(), U8("Tipy pro nápovedu"));
    EXPECT_EQ(dialog->GetName(), "dialog");
    EXPECT_EQ(dialog->GetParent(), owner);
    EXPECT_EQ(dialog->GetBackgroundColour(), wxColour(236, 233, 216));
    EXPECT_FALSE(dialog->HasFlag(wxRESIZE_BORDER));

    const auto& tips = dialog->GetTips();
    ASSERT_EQ(tips.size(), 7u);
    EXPECT_EQ(tips[0].text, U8("Cte a zaznamenává živá merení ze Pulvane pri souCasném "
                               "pripojení pres USB"));
    EXPECT_EQ(tips[5].text,
              U8("Presunte kurzor na ikonu a automaticky se zobrazí poznámka s nápovedou"));
    EXPECT_EQ(tips[6].text, U8("Uložit obrázek aktuálního grafu. Uložený obrázek lze importovat "
                               "MS Word nebo Excel"));
    // Expected width and height of each picture in tip order; the tips at index 4 and 6 have the
    // smaller ones.
    const int sizes[7] = {70, 70, 70, 70, 50, 70, 50};
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(tips[i].picture.IsOk()) << i;
        EXPECT_EQ(tips[i].picture.GetSize(), wxSize(sizes[i], sizes[i])) << i;
    }
    // The first tip varies with the start time, so only its range can be checked.
    EXPECT_GE(dialog->GetCurrent(), 0);
    EXPECT_LT(dialog->GetCurrent(), 7);

    wxCheckBox* check = dialog->GetShowCheck();
    EXPECT_EQ(check->GetId(), 1);
    EXPECT_EQ(check->GetLabel(), U8("Zobrazit tipy pri spuštení"));
    EXPECT_EQ(check->GetName(), "check");
    EXPECT_TRUE(check->GetValue());
    // The casts give null both for a missing window and for one of another class, so the two
    // assertions below cover either case. The ids are written as plain numbers here, which fixes
    // their values and not just their names.
    auto* next = dynamic_cast<wxButton*>(dialog->FindWindow(0));
    auto* ok = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_OK));
    ASSERT_NE(next, nullptr);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(next->GetLabel(), U8("Další tip"));
    EXPECT_EQ(ok->GetLabel(), "OK");
    EXPECT_EQ(next->GetName(), "button");
    EXPECT_EQ(ok->GetName(), "button");
    EXPECT_EQ(next->GetSize(), wxSize(100, 30));
    EXPECT_EQ(ok->GetSize(), wxSize(100, 30));
    for (wxWindow* control : {static_cast<wxWindow*>(check), static_cast<wxWindow*>(next),
                              static_cast<wxWindow*>(ok)}) {
        EXPECT_EQ(control->GetParent(), dialog);
        // The painted tip keeps the top 100 pixels; the controls sit below it, in that order.
        EXPECT_GE(control->GetPosition().y, 100);
    }
    // Left to right: check box, next button, OK button.
    EXPECT_LT(check->GetPosition().x, next->GetPosition().x);
    EXPECT_LT(next->GetPosition().x, ok->GetPosition().x);
    // Fitted: the controls are inside the client area.
    EXPECT_LE(ok->GetRect().GetRight(), dialog->GetClientSize().x);
    EXPECT_LE(ok->GetRect().GetBottom(), dialog->GetClientSize().y);

    // The second constructor argument sets the initial state of the check box.
    auto* unticked = new TipsDialog(owner, false);
    EXPECT_FALSE(unticked->GetShowCheck()->GetValue());
}

// The starting tip is not known in advance, so the expected sequence is worked out from it.
// Starting at 4, the seven presses show 5, 6, 0, 1, 2, 3 and 4.
TEST_F(TipsDialogTest, NextTipWrapsAroundAndSevenPressesReturnToTheFirst) {
    TipsDialog* dialog = new TipsDialog(owner, true);
    const int first = dialog->GetCurrent();
    std::vector<int> shown;
    for (int i = 0; i < 7; ++i) {
        PressNext(*dialog);
        shown.push_back(dialog->GetCurrent());
    }
    EXPECT_EQ(shown.back(), first);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(shown[i], (first + 1 + i) % 7);
    // The step from the last tip: whichever tip came first, the seven presses passed 6 -> 0.
    const auto six = std::find(shown.begin(), shown.end(), 6);
    ASSERT_NE(six, shown.end());
    // If the dialog started at tip 6, the presses show 0 to 6 and 6 stands last with nothing after
    // it. The step from 6 to 0 was then the first press, so the value is taken from the front.
    const int afterSix = six + 1 == shown.end() ? shown.front() : *(six + 1);
    EXPECT_EQ(afterSix, 0);
    EXPECT_TRUE(owner->ids.empty()); // stepping reports nothing
}

// The state travels in the event's id, hence the expected 0, 1, 0 for untick, tick, untick. The
// event object is the dialog and not the check box that was clicked.
TEST_F(TipsDialogTest, CheckBoxSendsTheFlagEventToTheOwner) {
    TipsDialog* dialog = new TipsDialog(owner, true);
    ClickCheck(*dialog, false);
    ClickCheck(*dialog, true);
    ClickCheck(*dialog, false);
    EXPECT_EQ(owner->ids, (std::vector<int>{0, 1, 0}));
    for (wxObject* object : owner->objects)
        EXPECT_EQ(object, dialog);
}

TEST_F(TipsDialogTest, DrawsThePictureAndTheBrokenText) {
    TipsDialog* dialog = new TipsDialog(owner, true);
    // Stepping goes round all seven tips, so this ends after at most six presses wherever the
    // dialog started.
    while (dialog->GetCurrent() != 3) // the tip of three lines
        PressNext(*dialog);
    const Tip& tip = dialog->GetTips()[3];

    // Drawing into a bitmap with black text on a white ground makes the result readable pixel by
    // pixel, without showing the dialog on the screen.
    wxBitmap canvas(500, 100, 24);
    wxMemoryDC dc(canvas);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetTextForeground(*wxBLACK);
    dialog->DrawTip(dc);
    // The bitmap has to be released from the memory DC before its pixels are read.
    dc.SelectObject(wxNullBitmap);
    const wxImage drawn = canvas.ConvertToImage();
    const wxImage picture = tip.picture.ConvertToImage();

    // The picture, unmasked, with its top left corner at 10, 10.
    for (const wxPoint p : {wxPoint(0, 0), wxPoint(35, 35), wxPoint(69, 69)}) {
        EXPECT_EQ(drawn.GetRed(10 + p.x, 10 + p.y), picture.GetRed(p.x, p.y));
        EXPECT_EQ(drawn.GetGreen(10 + p.x, 10 + p.y), picture.GetGreen(p.x, p.y));
        EXPECT_EQ(drawn.GetBlue(10 + p.x, 10 + p.y), picture.GetBlue(p.x, p.y));
    }
    // Text: nothing left of x = 100 besides the picture, three lines 20 pixels apart from 15.
    auto darkInRows = [&](int x0, int x1, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (drawn.GetRed(x, y) < 128)
                    return true;
        return false;
    };
    // The picture covers columns 10 to 79, so this is the gap between it and the text.
    EXPECT_FALSE(darkInRows(80, 100, 0, 100));
    EXPECT_FALSE(darkInRows(100, 500, 0, 15));
    EXPECT_TRUE(darkInRows(100, 500, 15, 35));
    EXPECT_TRUE(darkInRows(100, 500, 35, 55));
    EXPECT_TRUE(darkInRows(100, 500, 55, 75));
    // Starts at 78 and not at 75, leaving three rows below the third band unchecked.
    EXPECT_FALSE(darkInRows(100, 500, 78, 100));
}

// The program's own path: opened at start by the settings, the choice kept in the settings
// file when the program ends, and the next start honouring it.
class TipsAtStart : public ::testing::Test {
protected:
    void TearDown() override { Close(); }
    void Open(const char* showTips) {
        WriteTestSettings({"1", "98", "0", showTips, "0", "0", "0"});
        frame = CreateMainWindow();
        // The tips come once the window is up (in front of it), not inside its constructor.
        EXPECT_TRUE(TipsDialogs().empty());
        wxTheApp->ProcessPendingEvents();
    }
    void Close() {
        if (frame) {
            frame->Session().MarkSaved();
            frame->Destroy();
            frame = nullptr;
        }
        wxTheApp->ProcessIdle(); // runs the pending deletion, which writes the settings file
    }
    std::vector<TipsDialog*> TipsDialogs() const {
        std::vector<TipsDialog*> found;
        for (wxWindow* child : frame->GetChildren())
            if (auto* tips = dynamic_cast<TipsDialog*>(child))
                found.push_back(tips);
        return found;
    }
    std::string SettingsLine(int number) const {
        std::ifstream in(TestSettingsPath());
        std::string line;
        for (int i = 0; i < number && std::getline(in, line); ++i) {
        }
        return line;
    }
    MainFrame* frame = nullptr;
};

TEST_F(TipsAtStart, UntickedBoxMeansNoTipsAtTheNextStartAndAnUntickedDialogOnRequest) {
    Open("1");
    auto atStart = TipsDialogs();
    ASSERT_EQ(atStart.size(), 1u);
    EXPECT_TRUE(atStart[0]->IsShown());
    EXPECT_TRUE(atStart[0]->GetShowCheck()->GetValue());
    // A modal dialog would block the start until it was closed; this one leaves the main window
    // usable.
    EXPECT_FALSE(atStart[0]->IsModal());

    wxCheckBox* check = atStart[0]->GetShowCheck();
    check->SetValue(false);
    wxCommandEvent click(wxEVT_CHECKBOX, ID_TIP_SHOW_CHECK);
    // The event's integer is left at its default of 0. The tick sent further down does the same
    // and still turns the setting on, so the outcome follows the box itself and not the event.
    click.SetEventObject(check);
    check->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(TheSettings().showTips);
    // The settings file is written while the window is being deleted, so the line can be checked
    // only after closing.
    Close();
    EXPECT_EQ(SettingsLine(4), "0");

    Open("0"); // as written above; read back by the new window
    EXPECT_FALSE(TheSettings().showTips);
    EXPECT_TRUE(TipsDialogs().empty());

    // The command opens the dialog even though tips are switched off; the setting governs just the
    // start and the state of the box.
    wxCommandEvent tipsCommand(wxEVT_MENU, ID_TIPS);
    frame->GetEventHandler()->ProcessEvent(tipsCommand);
    auto requested = TipsDialogs();
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_TRUE(requested[0]->IsShown());
    EXPECT_FALSE(requested[0]->GetShowCheck()->GetValue());

    // Ticking it again is kept as well; each request makes a new dialog.
    check = requested[0]->GetShowCheck();
    check->SetValue(true);
    wxCommandEvent tick(wxEVT_CHECKBOX, ID_TIP_SHOW_CHECK);
    tick.SetEventObject(check);
    check->GetEventHandler()->ProcessEvent(tick);
    EXPECT_TRUE(TheSettings().showTips);
    frame->GetEventHandler()->ProcessEvent(tipsCommand);
    auto again = TipsDialogs();
    // The dialog from the first request is still a child of the frame, so the new one is the
    // second entry.
    ASSERT_EQ(again.size(), 2u);
    EXPECT_TRUE(again[1]->GetShowCheck()->GetValue());
    Close();
    EXPECT_EQ(SettingsLine(4), "1");
}

// Both ways of dismissing the dialog keep the object alive as a child of the frame, which is why
// the same pointer can be used throughout. Neither may change the show-at-startup setting.
TEST_F(TipsAtStart, OkAndTheCloseBoxOnlyHideTheDialog) {
    Open("1");
    auto tips = TipsDialogs();
    ASSERT_EQ(tips.size(), 1u);
    const bool before = TheSettings().showTips;
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(tips[0]->FindWindow(wxID_OK));
    tips[0]->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
    EXPECT_FALSE(tips[0]->IsShown());
    ASSERT_EQ(TipsDialogs().size(), 1u); // still there, hidden

    // Shown again first, because OK has already hidden it and the close step would otherwise prove
    // nothing.
    tips[0]->Show();
    tips[0]->Close();
    EXPECT_FALSE(tips[0]->IsShown());
    EXPECT_EQ(TipsDialogs().size(), 1u);
    EXPECT_EQ(TheSettings().showTips, before);
}

} // namespace
