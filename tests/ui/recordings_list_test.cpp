// The recordings list and the commands that edit a recording in place.
#include "analysis/SmoothedView.h"
#include "app/Application.h"
#include "app/CommandIds.h"
#include "frame/MainFrame.h"
#include "ui/FrameAccess.h"
#include "graph/FilterDialog.h"
#include "ui/ModalExpect.h"
#include "ui/graph_fixture.h"
#include "ui/UiTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>
#include <wx/stattext.h>

namespace {

// Czech captions are UTF-8 bytes in the source. Building a wxString straight from a char pointer
// would decode them with the current locale, so the comparisons would depend on the machine.
wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}

// Builds a recording whose length follows from its arguments: samples times interval in
// milliseconds, so 3600 samples at 1000 ms make one hour. Zero samples give an empty recording.
// The same arguments give the same samples, which a later test relies on to prove that nothing
// changed them.
Storage Recording(const char* title, const char* start, int samples, int interval = 1000) {
    // The fifth argument is the flow unit code; 0 is litres per minute, which the expected texts
    // "Množství (L)" and "0 l/min" depend on.
    Storage r(start, interval, 1, false, 0, 1);
    r.SetTitle(title);
    r.SetPressureCalibration(0, 1, 0, 112);
    // The first raw value cycles through 0, 30, 60, 90, 120 and the second stays at 100. The cycle
    // is as long as the default five-point filter window.
    for (int i = 0; i < samples; ++i)
        r.AddRawSample(i % 5 * 30, 100);
    return r;
}

// Each test gets its own main window with three recordings, and works on it from both sides: it
// changes the session or sends commands, then reads the list control, the buttons and the session
// to see that they agree.
class RecordingsList : public ::testing::Test {
protected:
    void SetUp() override {
        // Written before the window is created so that it starts with these settings. The fifth
        // value is the flow unit, 0 for litres per minute.
        WriteTestSettings({"1", "98", "0", "0", "0", "0", "0"});
        frame = CreateMainWindow();
        // The first two lie on either side of the hour, 3600 and 3599 samples at one second each,
        // to show both forms of the duration text.
        frame->Session().Recordings().push_back(Recording("Hydrant A", "5/06/2023 14:07:09", 3600));
        frame->Session().Recordings().push_back(Recording("Hydrant B", "6/06/2023 09:00:00", 3599));
        // The edge case of the three: a start text without a space to split at, and no samples at
        // all.
        frame->Session().Recordings().push_back(Recording("Pump", "nospace", 0, 500));
        // The recordings went straight into the session's container, which the list control does
        // not watch, so its rows have to be rebuilt by hand.
        frame->RefreshRecordingList();
    }
    // Destroy only schedules a top-level window for deletion. The idle pass carries it out, so the
    // window is gone before the next test makes its own.
    void TearDown() override {
        frame->Session().MarkSaved();
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    // Reads the text from the control and not from the session, so a check on it fails when the
    // list was not refreshed after a change.
    wxString Cell(long row, int column) { return Inside(frame).m_list->GetItemText(row, column); }
    // The list allows several selected rows, so Select alone would add to the selection, and the
    // edit commands want exactly one selected row.
    void SelectOnly(long row) {
        // As a click does: the others lose their selection before the row gets it.
        for (long i = 0; i < Inside(frame).m_list->GetItemCount(); ++i)
            if (i != row)
                Inside(frame).m_list->Select(i, false);
        Inside(frame).m_list->Select(row);
    }
    // Sends the command through the frame's event handling, so the binding of the id is tested
    // along with the handler. It does not go through the button, so a disabled button does not
    // stop it. The call returns after the handler has run, dialogs included, which is why it can
    // be wrapped in wxTEST_DIALOG.
    void Command(int id) {
        wxCommandEvent e(wxEVT_BUTTON, id);
        frame->ProcessWindowEvent(e);
    }
    MainFrame* frame = nullptr;
};

TEST_F(RecordingsList, ColumnsAndRows) {
    wxListView* list = Inside(frame).m_list;
    ASSERT_EQ(list->GetColumnCount(), 7);
    const char* headers[] = {"Nadpis",       "Datum",  "Čas",         "Trvání",
                             "Množství (L)", "Špicka", "Tlak min–max"};
    const int widths[] = {80, 80, 80, 80, 150, 80, 110};
    for (int c = 0; c < 7; ++c) {
        wxListItem col;
        // The mask tells GetColumn which fields to fill in; without the text flag the header
        // comparison would have nothing to rely on.
        col.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH);
        list->GetColumn(c, col);
        EXPECT_EQ(col.GetText(), U8(headers[c]));
        // The width given, or more where a text would be cut.
        int widest = list->GetTextExtent(col.GetText()).x;
        for (long row = 0; row < list->GetItemCount(); ++row)
            widest = std::max(widest, list->GetTextExtent(Cell(row, c)).x);
        EXPECT_GE(list->GetColumnWidth(c), widths[c]) << c;
        // Strictly greater, because a column exactly as wide as its text leaves no room for the
        // cell's margins.
        EXPECT_GT(list->GetColumnWidth(c), widest) << c;
    }
    EXPECT_TRUE(list->GetFont().GetWeight() == wxFONTWEIGHT_BOLD);
    EXPECT_EQ(list->GetFont().GetPointSize(), 9);
    EXPECT_FALSE(list->HasFlag(wxLC_SINGLE_SEL));
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(Cell(0, 0), "Hydrant A");
    // The start text is split at its space: the date goes to column 1, the time to column 2.
    EXPECT_EQ(Cell(0, 1), "5/06/2023");
    EXPECT_EQ(Cell(0, 2), "14:07:09");
    // 3600 samples of one second reach the hour and show three parts; one sample less shows
    // minutes and seconds alone.
    EXPECT_EQ(Cell(0, 3), "01:00:00");
    EXPECT_EQ(Cell(1, 3), "59:59");
    // With no space to split at, the whole start text stands in the date column and the time stays
    // empty.
    EXPECT_EQ(Cell(2, 1), "nospace");
    EXPECT_EQ(Cell(2, 2), "");
    EXPECT_EQ(Cell(2, 3), "00:00");
    EXPECT_EQ(Cell(2, 4), "0.00");
    EXPECT_EQ(Cell(0, 4),
              wxString::Format("%.2f", frame->Session().Recordings()[0].GetTotalVolume()));
}

// Larger fonts (a higher DPI) or a long title must not cut a column's text; a width once
// widened (or chosen by the user) stays when the texts get shorter.
TEST_F(RecordingsList, AColumnWidensToItsLongestTextAndNeverNarrows) {
    wxListView* list = Inside(frame).m_list;
    frame->Session().Recordings()[0].SetTitle(
        U8("Hydrant na rohu Nádražní a Školní, severní vývod"));
    frame->RefreshRecordingList();
    const int widened = list->GetColumnWidth(0);
    EXPECT_GT(widened, list->GetTextExtent(Cell(0, 0)).x);
    // 80 is the title column's starting width, so this rules out a pass with a column that was
    // barely widened.
    EXPECT_GT(widened, 2 * 80);

    frame->Session().Recordings()[0].SetTitle("A");
    frame->RefreshRecordingList();
    EXPECT_EQ(list->GetColumnWidth(0), widened);
}

TEST_F(RecordingsList, SelectingEnablesTheEditCommandsAndShowsTheRecording) {
    SelectOnly(1);
    EXPECT_EQ(frame->Session().Selected(), 1);
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (wxWindow* w : {static_cast<wxWindow*>(Inside(frame).m_deleteButton),
                        static_cast<wxWindow*>(Inside(frame).m_renameButton),
                        static_cast<wxWindow*>(Inside(frame).m_noteButton),
                        static_cast<wxWindow*>(Inside(frame).m_textFieldButton),
                        static_cast<wxWindow*>(Inside(frame).m_targetFlowButton)})
        EXPECT_TRUE(w->IsEnabled());
    EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(ID_EXPORT_CSV));
    // With this row deselected nothing is selected, so the commands must go off again.
    Inside(frame).m_list->Select(1, false);
    EXPECT_FALSE(Inside(frame).m_renameButton->IsEnabled());
    EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(ID_EXPORT_CSV));
}

TEST_F(RecordingsList, EditCommandsStoreOnOkAndKeepOnCancel) {
    SelectOnly(0);
    TextEntrySeen seen;
    // Cleared first, so that the unsaved state checked below can come from the rename alone.
    frame->Session().MarkSaved();
    wxTEST_DIALOG(Command(ID_RENAME_RECORDING), ExpectTextEntry("Hydrant 7", wxID_OK, &seen));
    EXPECT_EQ(seen.caption, U8("Zmenit název"));
    EXPECT_EQ(seen.value, "Hydrant A");
    EXPECT_EQ(frame->Session().Recordings()[0].GetTitle(), "Hydrant 7");
    EXPECT_EQ(Cell(0, 0), "Hydrant 7");
    EXPECT_FALSE(frame->Session().Saved());
    // The rename changes the row's text, and the row must come through that both selected and
    // focused, or the next command would have no recording to act on.
    EXPECT_TRUE(Inside(frame).m_list->IsSelected(0));
    EXPECT_EQ(Inside(frame).m_list->GetFocusedItem(), 0);

    // An empty title confirmed with OK is stored as a dash, so the row keeps a visible name.
    wxTEST_DIALOG(Command(ID_RENAME_RECORDING), ExpectTextEntry(""));
    EXPECT_EQ(frame->Session().Recordings()[0].GetTitle(), "-");

    frame->Session().MarkSaved();
    wxTEST_DIALOG(Command(ID_NOTE), ExpectTextEntry("ignored", wxID_CANCEL, &seen));
    EXPECT_EQ(seen.caption, U8("Poznámka"));
    EXPECT_TRUE(seen.message.StartsWith("The note on the recording")) << seen.message;
    EXPECT_TRUE(frame->Session().Recordings()[0].note.empty());
    EXPECT_TRUE(frame->Session().Saved());

    wxTEST_DIALOG(Command(ID_NOTE), ExpectTextEntry("after the pump service"));
    EXPECT_EQ(frame->Session().Recordings()[0].note, "after the pump service");

    wxTEST_DIALOG(Command(ID_TEXT_FIELD), ExpectTextEntry("line 1\nline 2", wxID_OK, &seen));
    EXPECT_TRUE(seen.multiline);
    EXPECT_EQ(seen.caption, U8("Textové pole")); // not the note's
    EXPECT_NE(seen.message, "");
    EXPECT_EQ(frame->Session().Recordings()[0].textBox, "line 1\nline 2");

    wxTEST_DIALOG(Command(ID_TARGET_FLOW), ExpectTextEntry("450.5", wxID_OK, &seen));
    EXPECT_EQ(seen.caption, U8("Cílová Prutok"));
    EXPECT_FLOAT_EQ(frame->Session().Recordings()[0].GetTargetFlow(), 450.5f);
}

TEST_F(RecordingsList, TargetFlowTakesACommaShowsItsUnitAndAsksAgainForAnythingElse) {
    SelectOnly(0);
    // The field shows the value plainly, the flow unit beside it.
    TextEntrySeen seen;
    // The comma is read as a decimal separator: "1100,5" is stored as 1100.5 and shown with a
    // point the next time. What `seen` holds is the field as the dialog opened, before the typing.
    wxTEST_DIALOG(Command(ID_TARGET_FLOW), ExpectTextEntry("1100,5", wxID_OK, &seen));
    EXPECT_EQ(seen.value, "0");
    EXPECT_EQ(seen.message, "0 l/min");
    EXPECT_FLOAT_EQ(frame->Session().Recordings()[0].GetTargetFlow(), 1100.5f);
    wxTEST_DIALOG(Command(ID_TARGET_FLOW), ExpectTextEntry("", wxID_CANCEL, &seen));
    EXPECT_EQ(seen.value, "1100.5");
    EXPECT_EQ(seen.message, "1100.5 l/min");

    // Anything that is not a number is refused with a message and asked for again, with what
    // was typed still in the field; Cancel then keeps the old value.
    struct Case {
        const char* typed;
        int second; // the answer to the second dialog
        const char* retyped;
        // The value expected after both dialogs. The cases run in order on one recording, so the
        // two cancelled ones expect the 7.25 that the second case left. "1.100,5" is refused for
        // having both a point and a comma, while the blanks around " 7,25 " are accepted.
        float stored;
    } cases[] = {
        {"fast", wxID_OK, "12", 12.0f},
        {"1.100,5", wxID_OK, " 7,25 ", 7.25f},
        {"", wxID_CANCEL, "", 7.25f},
        {"12 l/min", wxID_CANCEL, "", 7.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        frame->Session().MarkSaved();
        TextEntrySeen again;
        // Three dialogs in this order: the entry, the message refusing it, and the entry again. A
        // missing or additional one fails the test.
        wxTEST_DIALOG(Command(ID_TARGET_FLOW), ExpectTextEntry(c.typed),
                      ExpectModalDo<wxMessageDialog>([](wxMessageDialog* d) {
                          EXPECT_EQ(d->GetMessage(), "Znovu zadejte hodnotu");
                          return static_cast<int>(wxID_OK);
                      }),
                      ExpectTextEntry(c.retyped, c.second, &again));
        EXPECT_EQ(again.value, c.typed);
        EXPECT_FLOAT_EQ(frame->Session().Recordings()[0].GetTargetFlow(), c.stored);
        // Only a value confirmed with OK counts as an edit; after Cancel the session is still
        // saved.
        EXPECT_EQ(frame->Session().Saved(), c.second != wxID_OK);
    }
}

TEST_F(RecordingsList, EditCommandsNeedExactlyOneSelectedRow) {
    // Select adds to the selection here, so two rows are selected when the commands arrive.
    Inside(frame).m_list->Select(0);
    Inside(frame).m_list->Select(1);
    wxTestingModalHook hook; // no dialog may appear
    Command(ID_RENAME_RECORDING);
    Command(ID_DELETE_RECORDING);
    hook.CheckUnmetExpectations();
    EXPECT_EQ(frame->Session().Recordings().size(), 3u);
}

TEST_F(RecordingsList, DeleteAsksFirstAndNoKeepsTheRecording) {
    SelectOnly(1);
    frame->Session().MarkSaved();
    wxString asked;
    wxTEST_DIALOG(Command(ID_DELETE_RECORDING), ExpectModalDo<wxMessageDialog>([&](auto* d) {
                      asked = d->GetMessage();
                      EXPECT_TRUE(d->GetMessageDialogStyle() & wxYES_NO);
                      return static_cast<int>(wxID_NO);
                  }));
    EXPECT_EQ(asked, U8("Odstranit záznam „Hydrant B“?"));
    EXPECT_EQ(frame->Session().Recordings().size(), 3u);
    EXPECT_TRUE(frame->Session().Saved());
    EXPECT_EQ(frame->Session().Selected(), 1);
}

TEST_F(RecordingsList, AfterADeleteTheSelectedFocusedAndShownRowAreOne) {
    // The row before the deleted one takes over, so 2 leads to 1 and 1 to 0. Deleting row 0 has
    // none before it, and the next recording moves up into row 0.
    struct Case {
        long deleted;
        long after; // selected, focused and shown
        const char* remaining;
    } cases[] = {{1, 0, "Hydrant A,Pump"}, {0, 0, "Hydrant B,Pump"}, {2, 1, "Hydrant A,Hydrant B"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted);
        // Each case starts from three fresh recordings, since the one before it deleted one and
        // renamed another.
        frame->Session().Recordings() = {Recording("Hydrant A", "5/06/2023 14:07:09", 30),
                                         Recording("Hydrant B", "6/06/2023 09:00:00", 20),
                                         Recording("Pump", "nospace", 10)};
        frame->RefreshRecordingList();
        SelectOnly(c.deleted);
        frame->Session().MarkSaved();
        wxTEST_DIALOG(Command(ID_DELETE_RECORDING), wxExpectModal<wxMessageDialog>(wxID_YES));
        wxString titles;
        for (const Storage& r : frame->Session().Recordings())
            titles += (titles.empty() ? "" : ",") + r.GetTitle();
        EXPECT_EQ(titles, c.remaining);
        EXPECT_FALSE(frame->Session().Saved());
        EXPECT_EQ(Inside(frame).m_list->GetSelectedItemCount(), 1);
        EXPECT_TRUE(Inside(frame).m_list->IsSelected(c.after));
        EXPECT_EQ(Inside(frame).m_list->GetFocusedItem(), c.after);
        EXPECT_EQ(frame->Session().Selected(), c.after);
        // The edit commands act on the recording the graph draws.
        wxTEST_DIALOG(Command(ID_RENAME_RECORDING), ExpectTextEntry("Renamed"));
        EXPECT_EQ(frame->Session().Recordings()[static_cast<size_t>(c.after)].GetTitle(),
                  "Renamed");
    }
    // The last one: nothing is left to select and the edit commands are off.
    frame->Session().Recordings().erase(frame->Session().Recordings().begin() + 1,
                                        frame->Session().Recordings().end());
    frame->RefreshRecordingList();
    SelectOnly(0);
    wxTEST_DIALOG(Command(ID_DELETE_RECORDING), wxExpectModal<wxMessageDialog>(wxID_YES));
    EXPECT_TRUE(frame->Session().Recordings().empty());
    // -1 is the session's value for no selected recording.
    EXPECT_EQ(frame->Session().Selected(), -1);
    EXPECT_FALSE(Inside(frame).m_deleteButton->IsEnabled());
}

// The filter smooths the focused recording's curves, never its samples. Each recording keeps
// its own filter: the button shows the selected one's, the list marks every smoothed one, and
// nothing of it is an edit.
TEST_F(RecordingsList, FilterToggleSmoothsTheCurvesAndTheButtonFollowsTheSelection) {
    SelectOnly(0);
    // A copy, not a reference: a reference would follow any change the filter made to the samples,
    // and the comparisons below would still pass.
    const std::vector<float> raw = frame->Session().Recordings()[0].flow;
    const bool saved = frame->Session().Saved();
    Command(ID_FILTER);
    EXPECT_TRUE(Inside(frame).m_filterOn);
    EXPECT_TRUE(graphtest::LooksPressed(Inside(frame).m_filterButton));
    EXPECT_EQ(Cell(0, 0), "Hydrant A (smoothed, 5 points)");
    // The filter's width counts the points on each side, so 2 gives the 2 * 2 + 1 = 5 points named
    // in the list.
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->GetYs(), MovingAverage(raw, 2));
    EXPECT_EQ(frame->Session().Recordings()[0].flow, raw);
    EXPECT_EQ(frame->Session().Edits().Count(), 0u);
    EXPECT_EQ(frame->Session().Saved(), saved);
    Command(ID_FILTER);
    EXPECT_FALSE(Inside(frame).m_filterOn);
    EXPECT_FALSE(graphtest::LooksPressed(Inside(frame).m_filterButton));
    EXPECT_EQ(Cell(0, 0), "Hydrant A");
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->GetYs(), raw);

    Command(ID_FILTER);
    SelectOnly(1); // another recording: its own filter, off
    EXPECT_FALSE(Inside(frame).m_filterOn);
    EXPECT_FALSE(graphtest::LooksPressed(Inside(frame).m_filterButton));
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->GetYs(), frame->Session().Recordings()[1].flow);
    EXPECT_EQ(Cell(0, 0), "Hydrant A (smoothed, 5 points)") << "the list shows the other's filter";
    EXPECT_EQ(Cell(1, 0), "Hydrant B");
    EXPECT_EQ(frame->Session().Recordings()[0].flow, raw);
    SelectOnly(0); // back: drawn smoothed again, and the button says so
    EXPECT_TRUE(Inside(frame).m_filterOn);
    EXPECT_TRUE(graphtest::LooksPressed(Inside(frame).m_filterButton));
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->GetYs(), MovingAverage(raw, 2));
    EXPECT_EQ(frame->Session().Edits().Count(), 0u);
}

TEST_F(RecordingsList, FilterDialogDrawsTheSmoothingAgainWithTheNewWidth) {
    SelectOnly(0);
    Command(ID_FILTER);
    auto pick = [](int width) {
        return ExpectModalDo<FilterDialog>([width](FilterDialog* d) {
            EXPECT_EQ(d->GetTextLabel()->GetLabel(), U8("5 bod pohyblivý prumer filtru"));
            // Setting a slider's value from code sends no event, so the handler is called by hand,
            // as a user's move would do.
            d->GetSlider()->SetValue(width);
            wxScrollEvent e(wxEVT_SCROLL_CHANGED);
            d->OnSlider(e);
            return static_cast<int>(FilterDialog::ID_OK);
        });
    };
    wxTEST_DIALOG(
        frame->ProcessWindowEvent(*wxCommandEvent(wxEVT_MENU, ID_FILTER_SETTINGS).Clone()),
        pick(10));
    EXPECT_EQ(Inside(frame).m_filterWidth, 10);
    EXPECT_TRUE(Inside(frame).m_filterOn);
    // Ten points on each side and the middle one: 2 * 10 + 1 = 21.
    EXPECT_EQ(Cell(0, 0), "Hydrant A (smoothed, 21 points)");
    const Storage& r = frame->Session().Recordings()[0];
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->GetYs(), MovingAverage(r.flow, 10));
    EXPECT_EQ(Inside(frame).m_graph.PressureCurve()->GetYs(), MovingAverage(r.pressure, 10));
    // A recording built again from the same arguments has the original samples, so equality shows
    // that the wider smoothing left them alone.
    EXPECT_EQ(r.flow, Recording("Hydrant A", "5/06/2023 14:07:09", 3600).flow);
}

// Needs no main window, so it does without the fixture and creates the dialog with no parent. It
// is not shown modally; the handler is called directly.
TEST(FilterDialogLabel, ShowsTheWindowLength) {
    FilterDialog dialog(nullptr, 2);
    EXPECT_EQ(dialog.GetTitle(), U8("Nastavení filtru"));
    EXPECT_EQ(dialog.GetEscapeId(), FilterDialog::ID_CLOSE); // Escape closes it
    EXPECT_EQ(dialog.GetTextLabel()->GetLabel(), U8("5 bod pohyblivý prumer filtru"));
    EXPECT_EQ(dialog.GetSlider()->GetValue(), 2);
    dialog.GetSlider()->SetValue(10);
    // The event sent while the thumb is being dragged: the label must follow then, not just once
    // the slider is released.
    wxScrollEvent e(wxEVT_SCROLL_THUMBTRACK);
    dialog.OnSlider(e);
    EXPECT_EQ(dialog.GetTextLabel()->GetLabel(), U8("21 bod pohyblivý prumer filtru"));
    EXPECT_EQ(dialog.GetHalfWidth(), 10);
}

} // namespace
