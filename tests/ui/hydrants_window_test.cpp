// The Hydrants window on a small register: the list with its filters, one hydrant's tests and
// its plot of available flow over the years, a test reopened as a recording, corrections and
// deletions with their history, a read-only register; and the fields of "File under hydrant".
#include "PdfTools.h"
#include "RegisterRecordings.h"
#include "TestFiles.h"
#include "dialogs/FileUnderHydrantDialog.h"
#include "dialogs/HydrantsWindow.h"
#include "dialogs/RegisterEditDialog.h"
#include "formats/Formats.h"
#include "ui/ModalExpect.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/datetime.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

// A fresh register in a temporary directory for each test. H-1 has three tests with falling flow,
// the last long past due; H-2 has one recent test; H-3 has none and no coordinates. The expected
// rows, dates and counts below all follow from this data, so a change here changes them too. The
// windows open the register file by its path, apart from the connection in reg.
class HydrantsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = MakeTempDir("pulvane-hydrants-ui");
        location = dir + "/hydrants.sqlite";
        std::string error;
        reg = HydrantRegister::Open(location, error);
        ASSERT_TRUE(reg) << error;
        // Dates are written day first: 3/06/2019 is listed below as 2019-06-03. Only this filing
        // gives H-1 its coordinates, and the two later ones without any must not erase them, which
        // the GeoJSON export and the correction dialog rely on.
        File("H-1", HydrantRecording(70, 50, 3000, "3/06/2019 10:00:00"), 50.08, 14.42);
        // The line break in the note is deliberate, as the list has to show the note on one line.
        File("H-1", HydrantRecording(70, 52, 2900, "5/06/2021 10:00:00"), {}, {},
             "cap stuck\nfreed with a wrench");
        File("H-1", HydrantRecording(70, 58, 2200, "2/06/2023 10:00:00"), {}, {}, "", true);
        // Tested a month ago: not due whatever day the test runs.
        const wxDateTime recent = wxDateTime::Now() - wxDateSpan::Month();
        // Only the date comes from the clock; the time is literal text in the format.
        File("H-2",
             HydrantRecording(70, 50, 1500, recent.Format("%d/%m/%Y 10:00:00").ToStdString()),
             50.1, 14.5);
        // Added directly, because File files a test with each hydrant it names.
        Hydrant never;
        never.identifier = "H-3";
        never.label = "Dlouhá 7";
        ASSERT_TRUE(reg->AddHydrant(never, error)) << error;
    }
    void TearDown() override {
        // The window goes first, then the register, and the directory last, when this fixture no
        // longer holds the file open. The error code overload of remove_all keeps a failed
        // clean-up from throwing. The window is null in a test that makes none.
        if (window)
            window->Destroy();
        reg.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Files one test under the hydrant. The request keeps only a pointer to the recording, which
    // is enough because a temporary passed in lives until the whole call is over. A failed ASSERT
    // leaves this helper but not the test that called it.
    void File(const std::string& id, const Storage& recording, std::optional<double> lat = {},
              std::optional<double> lon = {}, const std::string& notes = "", bool csn = false) {
        FilingRequest request;
        request.notes = notes;
        request.csnForm = csn;
        request.hydrant.identifier = id;
        request.hydrant.latitude = lat;
        request.hydrant.longitude = lon;
        request.recording = &recording;
        request.technician = "J. Novák";
        std::string error;
        ASSERT_TRUE(reg->FileTest(request, error)) << error;
    }
    // One column as text, top row first; an empty list gives an empty vector. Comparing whole
    // columns checks the number and order of rows along with their contents.
    std::vector<wxString> Column(wxListCtrl* list, int column) {
        std::vector<wxString> out;
        for (long i = 0; i < list->GetItemCount(); ++i)
            out.push_back(list->GetItemText(i, column));
        return out;
    }

    std::string dir, location;
    std::unique_ptr<HydrantRegister> reg;
    // A plain pointer, since wxWidgets windows are ended with Destroy, which TearDown calls.
    HydrantsWindow* window = nullptr;
};

TEST_F(HydrantsWindowTest, ListFiltersHistoryAndReopen) {
    std::vector<Storage> opened;
    window = new HydrantsWindow(nullptr, location, 12,
                                [&](Storage&& r) { opened.push_back(std::move(r)); });
    ASSERT_TRUE(window->IsOpen());
    using V = std::vector<wxString>;
    EXPECT_EQ(Column(window->m_hydrants, 0), (V{"H-1", "H-2", "H-3"}));
    // The class follows the flow at 20 psi.
    EXPECT_EQ(Column(window->m_hydrants, 3), (V{"A", "B", ""}));
    EXPECT_EQ(Column(window->m_hydrants, 2)[2], "never tested");
    // The last test was on 2023-06-02, and the 12 given to the window, counted as months, makes
    // the next one due on 2024-06-02. That day has passed, hence the mark.
    EXPECT_EQ(Column(window->m_hydrants, 5)[0], "2024-06-02 (due)");
    // H-1's flow at 20 psi against its test before; a fall beyond the setting is flagged.
    EXPECT_EQ(Column(window->m_hydrants, 6), (V{wxString::FromUTF8("−"
                                                                   "6 %"),
                                                "", ""}));
    // A fall of 6 % is beyond 5 but was not flagged under the setting before. The list is read
    // again without a Reload, so the setter has to refresh it by itself.
    window->SetFallPercent(5);
    EXPECT_EQ(Column(window->m_hydrants, 6)[0], wxString::FromUTF8("−"
                                                                   "6 % (fall)"));
    window->SetFallPercent(20);

    // Filter 1 leaves the hydrant that is due and filter 2 the one never tested. The unfiltered
    // list comes last because the rows selected afterwards count on it.
    const struct {
        int filter;
        V rows;
    } filters[] = {{1, {"H-1"}}, {2, {"H-3"}}, {0, {"H-1", "H-2", "H-3"}}};
    for (const auto& f : filters) {
        window->m_filter->SetSelection(f.filter);
        // Setting the selection of a wxChoice from code sends no event, so the list has to be
        // reloaded by hand.
        window->Reload();
        EXPECT_EQ(Column(window->m_hydrants, 0), f.rows) << f.filter;
    }

    window->SelectHydrant(0);
    EXPECT_EQ(Column(window->m_tests, 0),
              (V{"2019-06-03 10:00", "2021-06-05 10:00", "2023-06-02 10:00"}));
    EXPECT_EQ(Column(window->m_tests, 1)[0], wxString::FromUTF8("J. Novák"));
    // The tests' notes, on one line each.
    EXPECT_EQ(Column(window->m_tests, 10), (V{"", "cap stuck freed with a wrench", ""}));
    // How long the water flowed, how much of it and the report's form, as filed.
    EXPECT_EQ(Column(window->m_tests, 7), (V{"19.0 s", "19.0 s", "19.0 s"}));
    // The volume is the flow held for the 19 seconds: 3000 L/min gives 3000 x 19 / 60 = 950.0 L,
    // 2900 gives 918.3 and 2200 gives 696.7.
    EXPECT_EQ(Column(window->m_tests, 8), (V{"950.0 L", "918.3 L", "696.7 L"}));
    EXPECT_EQ(Column(window->m_tests, 9),
              (V{"NFPA 291", "NFPA 291", wxString::FromUTF8("ČSN 73 0873")}));

    // The plot: one dot per test in its class colour (A green, B orange) on white.
    int testsA = 0, testsB = 0;
    // The classes are counted from the list, so the plot is held against what the window itself
    // shows. The assertion below makes sure that no test has a third class, whose colour would not
    // be counted.
    for (const wxString& c : Column(window->m_tests, 6)) {
        testsA += c == "A";
        testsB += c == "B";
    }
    ASSERT_EQ(testsA + testsB, 3);
    wxBitmap picture(420, 160);
    {
        // The inner block ends the drawing context before the bitmap is converted; a bitmap should
        // not be read while it is still selected into one.
        wxMemoryDC dc(picture);
        window->m_plot->Draw(dc, picture.GetSize());
    }
    const wxImage img = picture.ConvertToImage();
    int green = 0, orange = 0;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x) {
            const wxColour c(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
            // Only exact matches count, so pixels blended at the edge of a dot are left out.
            green += c == wxColour(40, 160, 60);
            orange += c == wxColour(240, 140, 20);
        }
    // This works in both directions: the colour must be there if a test has the class and must be
    // missing if none has.
    EXPECT_EQ(green > 10, testsA > 0) << green;
    EXPECT_EQ(orange > 10, testsB > 0) << orange;

    // The middle test comes back as the recording it was filed with.
    window->m_tests->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    window->OpenSelectedTest();
    ASSERT_EQ(opened.size(), 1u);
    // The expected recording is built again from the same numbers but without the date, which is
    // compared separately on the next line.
    EXPECT_EQ(opened[0].pressure, HydrantRecording(70, 52, 2900).pressure);
    EXPECT_EQ(opened[0].GetStartText(), "5/06/2021 10:00:00");
    // "Compare on the graph" stays off until the main window takes the recordings, then hands
    // the same recording over.
    EXPECT_FALSE(window->m_compare->IsEnabled());
    // No receiver is set yet, so this call must do nothing although a test is selected. The single
    // entry in compared further down shows that the call was not kept for later.
    window->CompareSelectedTest();
    std::vector<Storage> compared;
    window->SetCompareRecording([&](Storage&& r) { compared.push_back(std::move(r)); });
    window->m_tests->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    window->CompareSelectedTest();
    ASSERT_EQ(compared.size(), 1u);
    EXPECT_EQ(compared[0].pressure, opened[0].pressure);
    // Comparing must not also open the test, so the count stays at the one from before.
    EXPECT_EQ(opened.size(), 1u);

    // Its report names the hydrant and lists the one test before it, not the one after.
    const std::string pdf = dir + "/middle.pdf";
    // The middle test is still selected: 2019 lies before it and belongs in its report, 2023 lies
    // after it and does not.
    ASSERT_TRUE(window->SaveSelectedTestReport(pdf));
    const std::string text = pdftools::Text(pdf);
    EXPECT_NE(text.find("Earlier tests of the hydrant"), std::string::npos) << text;
    EXPECT_NE(text.find("2019-06-03"), std::string::npos) << text;
    EXPECT_EQ(text.find("2023-06-02"), std::string::npos) << text;

    // Neither is written over the workspace open in the main window.
    const std::string workspace = dir + "/site.zorq";
    WriteAll(workspace, "workspace");
    // The window gets a function and not a path, so it can ask for the workspace open at the
    // moment of writing.
    window->SetWorkspaceFile([&] { return wxString(workspace); });
    {
        // Keeps the logged refusals from appearing as message boxes, which would hold up the test.
        // The block limits the silence to these two calls.
        wxLogNull quiet;
        EXPECT_FALSE(window->SaveSelectedTestReport(workspace));
        EXPECT_FALSE(window->ExportRegister(workspace, HydrantsWindow::ExportFormat::Csv));
    }
    // The refusals must come before the file is opened for writing, or its contents would be gone
    // already.
    EXPECT_EQ(ReadAll(workspace), "workspace");

    // The export takes every hydrant, whatever the filter shows.
    window->m_filter->SetSelection(2);
    window->Reload();
    // The filter now shows H-3 alone, yet the file has four lines: the heading and three hydrants.
    ASSERT_TRUE(window->ExportRegister(dir + "/all.csv", HydrantsWindow::ExportFormat::Csv));
    const std::string csv = ReadAll(dir + "/all.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4) << csv;
    ASSERT_TRUE(
        window->ExportRegister(dir + "/all.geojson", HydrantsWindow::ExportFormat::GeoJson));
    // H-1 and H-2 have coordinates and H-3 has none. The message has to say so, since the file
    // alone would look complete.
    EXPECT_EQ(window->m_status->GetLabel(),
              "Wrote 2 hydrants to " + dir + "/all.geojson (1 without coordinates left out)");

    // Pictures for the documentation, when asked for.
    if (const char* shots = std::getenv("PULVANE_SHOT_DIR")) {
        window->SetSize(920, 620);
        window->Show();
        window->Raise();
        window->m_hydrants->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        // Showing a window only queues its painting. The events have to be handled before the
        // picture is copied from the window, or it could come out blank.
        for (int i = 0; i < 20; ++i)
            wxYield();
        window->Update();
        wxClientDC client(window);
        const wxSize size = window->GetClientSize();
        wxBitmap shot(size);
        {
            wxMemoryDC dc(shot);
            dc.Blit(0, 0, size.x, size.y, &client, 0, 0);
        }
        shot.SaveFile(std::string(shots) + "/hydrants-window.png", wxBITMAP_TYPE_PNG);
        wxBitmap plot(640, 260);
        {
            wxMemoryDC dc(plot);
            window->m_plot->Draw(dc, plot.GetSize());
        }
        plot.SaveFile(std::string(shots) + "/hydrant-history-plot.png", wxBITMAP_TYPE_PNG);
    }
}

// A correction or a deletion asks its reason (a deletion then asks again, No by default),
// and the hydrant's history shows it with the values before.
TEST_F(HydrantsWindowTest, CorrectionsAndDeletionsWithTheirReasonsInTheHistory) {
    window = new HydrantsWindow(nullptr, location, 12, nullptr);
    ASSERT_TRUE(window->IsOpen());
    // The buttons follow the selection: correcting a hydrant needs a selected hydrant, and
    // deleting a test needs a selected test on top of that.
    EXPECT_FALSE(window->m_editHydrant->IsEnabled());
    window->SelectHydrant(0);
    EXPECT_TRUE(window->m_editHydrant->IsEnabled());
    EXPECT_FALSE(window->m_deleteTest->IsEnabled());
    auto selectTest = [&](long row) {
        window->m_tests->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    };

    // Without a reason the correction is refused and the dialog comes back as typed.
    wxString refusal;
    // The three dialogs are expected in this order: the form sent without a reason, the refusal,
    // and the form again with the new label still in it. A missing or additional dialog fails the
    // test. The one call covers the whole exchange and succeeds only at the end.
    wxTEST_DIALOG(EXPECT_TRUE(window->EditSelectedHydrant()),
                  ExpectModalDo<RegisterEditDialog>([](RegisterEditDialog* d) {
                      EXPECT_EQ(d->m_fields.size(), 5u);
                      // The latitude from the first filing is still there after two filings
                      // without one.
                      EXPECT_EQ(d->m_fields[2]->GetValue(), "50.08");
                      d->m_fields[0]->SetValue(wxString::FromUTF8("U školy"));
                      return static_cast<int>(wxID_OK);
                  }),
                  ExpectModalDo<wxMessageDialog>([&](wxMessageDialog* d) {
                      refusal = d->GetMessage();
                      return static_cast<int>(wxID_OK);
                  }),
                  ExpectModalDo<RegisterEditDialog>([](RegisterEditDialog* d) {
                      EXPECT_EQ(d->m_fields[0]->GetValue(), wxString::FromUTF8("U školy"));
                      d->m_reason->SetValue("the plate was read again");
                      return static_cast<int>(wxID_OK);
                  }));
    EXPECT_EQ(refusal, "Give the reason for the change.");
    EXPECT_EQ(Column(window->m_hydrants, 1)[0], wxString::FromUTF8("U školy"));

    selectTest(1);
    wxTEST_DIALOG(EXPECT_TRUE(window->EditSelectedTest()),
                  ExpectModalDo<RegisterEditDialog>([](RegisterEditDialog* d) {
                      EXPECT_EQ(d->m_fields[0]->GetValue(), wxString::FromUTF8("J. Novák"));
                      d->m_fields[0]->SetValue(wxString::FromUTF8("P. Dvořák"));
                      d->m_reason->SetValue("the other crew tested");
                      return static_cast<int>(wxID_OK);
                  }));
    EXPECT_EQ(Column(window->m_tests, 1)[1], wxString::FromUTF8("P. Dvořák"));

    // A deletion answered No deletes nothing; answered Yes the test goes.
    selectTest(0);
    bool safeDefault = false;
    // Makes the answer to the yes-or-no question and notes whether No is its default button. The
    // id is captured by value because the returned object is used after this lambda has ended.
    auto answer = [&](int id) {
        return ExpectModalDo<wxMessageDialog>([&safeDefault, id](wxMessageDialog* d) {
            safeDefault = (d->GetMessageDialogStyle() & wxNO_DEFAULT) != 0;
            return id;
        });
    };
    // Two dialogs come up, first for the reason and then for the confirmation. Answering No after
    // giving a reason must still leave all three tests in place.
    wxTEST_DIALOG(EXPECT_FALSE(window->DeleteSelectedTest()), ExpectTextEntry("mistake"),
                  answer(wxID_NO));
    EXPECT_TRUE(safeDefault);
    EXPECT_EQ(window->m_tests->GetItemCount(), 3);
    selectTest(0);
    wxTEST_DIALOG(EXPECT_TRUE(window->DeleteSelectedTest()),
                  ExpectTextEntry("filed under the wrong hydrant"), answer(wxID_YES));
    // Row 0 was the test of 2019. The list closes up, so the test corrected above moves from row 1
    // to row 0.
    EXPECT_EQ(Column(window->m_tests, 0),
              (std::vector<wxString>{"2021-06-05 10:00", "2023-06-02 10:00"}));
    EXPECT_EQ(Column(window->m_hydrants, 0)[0], "H-1");

    // The history: when, who, what, why and the values before.
    using V = std::vector<wxString>;
    // There are exactly three entries, oldest first. Neither the correction first refused for want
    // of a reason nor the deletion answered No may leave one.
    ASSERT_EQ(window->m_changes->GetItemCount(), 3);
    EXPECT_EQ(Column(window->m_changes, 2)[0], "hydrant corrected");
    // The corrected test is now the first one left, so its id is found at index 0 although its
    // entry is in row 1 of the changes.
    EXPECT_EQ(
        Column(window->m_changes, 2)[1],
        wxString::Format("test %lld corrected", static_cast<long long>(window->m_history[0].id)));
    EXPECT_TRUE(Column(window->m_changes, 2)[2].EndsWith(" deleted"));
    EXPECT_EQ(Column(window->m_changes, 3), (V{"the plate was read again", "the other crew tested",
                                               "filed under the wrong hydrant"}));
    // Only the field that changed is recorded, with its old value.
    EXPECT_EQ(Column(window->m_changes, 4)[1], wxString::FromUTF8(R"({"technician":"J. Novák"})"));
    EXPECT_FALSE(Column(window->m_changes, 1)[0].empty());

    // A hydrant with tests is not deleted, and nothing asked; one without goes.
    wxTEST_DIALOG(EXPECT_FALSE(window->DeleteSelectedHydrant()),
                  ExpectModalDo<wxMessageDialog>([&](wxMessageDialog* d) {
                      refusal = d->GetMessage();
                      return static_cast<int>(wxID_OK);
                  }));
    EXPECT_EQ(refusal, "Hydrant H-1 still has 2 tests: delete them first.");
    // Row 2 is H-3, which never had a test and so may go.
    window->SelectHydrant(2);
    wxTEST_DIALOG(EXPECT_TRUE(window->DeleteSelectedHydrant()), ExpectTextEntry("never there"),
                  answer(wxID_YES));
    EXPECT_EQ(Column(window->m_hydrants, 0), (V{"H-1", "H-2"}));

    // Pictures for the documentation, when asked for.
    if (const char* shots = std::getenv("PULVANE_SHOT_DIR")) {
        window->SetSize(980, 780);
        window->Show();
        window->Raise();
        window->m_hydrants->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        window->SelectHydrant(0);
        for (int i = 0; i < 20; ++i)
            wxYield();
        window->Update();
        wxClientDC client(window);
        const wxSize size = window->GetClientSize();
        wxBitmap shot(size);
        {
            wxMemoryDC dc(shot);
            dc.Blit(0, 0, size.x, size.y, &client, 0, 0);
        }
        shot.SaveFile(std::string(shots) + "/register-audit.png", wxBITMAP_TYPE_PNG);
    }
}

// A register file nobody may write lists, says it is read-only, and offers no change.
TEST_F(HydrantsWindowTest, ReadOnlyRegisterListsWithoutChanges) {
    // The fixture's own connection is closed before the file loses its write permission, so the
    // window meets the register as read-only from the start.
    reg.reset();
    std::filesystem::permissions(location, std::filesystem::perms(0444));
    window = new HydrantsWindow(nullptr, location, 12, nullptr);
    ASSERT_TRUE(window->IsOpen());
    EXPECT_EQ(window->m_hydrants->GetItemCount(), 3);
    EXPECT_TRUE(window->m_status->GetLabel().Contains("read-only")) << window->m_status->GetLabel();
    window->SelectHydrant(0);
    // With a hydrant and a test selected the four buttons would be on in a writable register, so
    // finding them off shows the effect of the read-only state.
    window->m_tests->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_EQ(window->m_tests->GetItemCount(), 3);
    EXPECT_FALSE(window->m_editHydrant->IsEnabled());
    EXPECT_FALSE(window->m_deleteHydrant->IsEnabled());
    EXPECT_FALSE(window->m_editTest->IsEnabled());
    EXPECT_FALSE(window->m_deleteTest->IsEnabled());
    // Write permission is put back before TearDown removes the directory, since a read-only file
    // can be refused deletion on some systems.
    std::filesystem::permissions(location, std::filesystem::perms(0644));
}

TEST_F(HydrantsWindowTest, RegisterThatCannotBeOpenedIsReported) {
    WriteAll(dir + "/not.sqlite", "not a database");
    wxLogNull quiet;
    window = new HydrantsWindow(nullptr, dir + "/not.sqlite", 12, nullptr);
    // The window is still built, only without a register, so its list can be asked and must be
    // empty.
    EXPECT_FALSE(window->IsOpen());
    EXPECT_EQ(window->m_hydrants->GetItemCount(), 0);
    // A failed opening must not turn the file into a new register.
    EXPECT_EQ(ReadAll(dir + "/not.sqlite"), "not a database");
}

TEST_F(HydrantsWindowTest, FilingFieldsKnownHydrantAndNumbers) {
    // The dialog is never shown; its fields are set and its methods called directly. It works on
    // the fixture's register, whose three hydrants fill the choice.
    FileUnderHydrantDialog dialog(nullptr, *reg, "L/min");
    EXPECT_EQ(dialog.m_hydrant->GetCount(), 3u);
    // Who tested last is offered again.
    EXPECT_EQ(dialog.m_technician->GetValue(), wxString::FromUTF8("J. Novák"));
    dialog.m_hydrant->SetValue("H-2");
    // Called by hand after the identifier is set; it fills in what the register knows of H-2.
    dialog.ShowKnown();
    EXPECT_EQ(dialog.m_latitude->GetValue(), "50.1");

    // A comma is accepted as the decimal sign, so 49,5 is read as 49.5. Leaving both fields empty
    // is valid and gives no latitude, which differs from a latitude of zero.
    struct Case {
        const char* lat;
        const char* lon;
        bool ok;
        std::optional<double> latitude;
    } cases[] = {
        {"49,5", "16.25", true, 49.5},
        {"", "", true, {}},
        {"north", "14", false, {}},
    };
    for (const Case& c : cases) {
        // The spaces around the identifier must be cut off; otherwise the same hydrant could be
        // filed under two names.
        dialog.m_hydrant->SetValue("  NEW-9 ");
        dialog.m_latitude->SetValue(c.lat);
        dialog.m_longitude->SetValue(c.lon);
        FilingRequest request;
        wxString problem;
        EXPECT_EQ(dialog.TransferFrom(request, problem), c.ok) << c.lat;
        if (c.ok) {
            EXPECT_EQ(request.hydrant.identifier, "NEW-9");
            EXPECT_EQ(request.hydrant.latitude, c.latitude);
        } else {
            EXPECT_EQ(problem, "The latitude is not a number.");
        }
    }
    // The last case left "north" in the latitude. Unless it is cleared, every filing below would
    // be refused for that and not for the field under test.
    dialog.m_latitude->SetValue("");
    dialog.m_longitude->SetValue("");
    // A null problem marks input that is accepted. The date 2024-02-30 has the right form but is
    // no day of the calendar, so checking the pattern alone would let it pass.
    struct Filed {
        const char* calibrated;
        const char* required;
        const char* problem;
    } filed[] = {
        {"2024-03-01", "12,5", nullptr},
        {"2024-02-30", "", "The calibration date is not a date YYYY-MM-DD."},
        {"", "much", "The required flow is not a number of 0 or more."},
        {"", "-1", "The required flow is not a number of 0 or more."},
    };
    for (const Filed& f : filed) {
        dialog.m_witness->SetValue(wxString::FromUTF8("P. Dvořák"));
        dialog.m_calibrated->SetValue(f.calibrated);
        dialog.m_required->SetValue(f.required);
        dialog.m_form->SetSelection(1);
        FilingRequest request;
        wxString problem;
        EXPECT_EQ(dialog.TransferFrom(request, problem), f.problem == nullptr) << f.calibrated;
        if (f.problem) {
            EXPECT_EQ(problem, f.problem);
            // After a refusal the contents of the request are not looked at.
            continue;
        }
        EXPECT_EQ(request.witness, "P. Dvořák");
        EXPECT_EQ(request.calibrationDate, f.calibrated);
        // The expected 12.5 fits the single accepted row, 12,5. Another accepted row with a
        // different flow would need its own expected value.
        EXPECT_EQ(request.analysis.requiredFlow, 12.5);
        EXPECT_TRUE(request.csnForm);
    }
}

// The register's Export offers the formats of the core's table this program can write, and
// the filter chosen is the format written.
TEST_F(HydrantsWindowTest, ExportOffersTheRegisterFormatsOfTheTable) {
    window = new HydrantsWindow(nullptr, location, 12, nullptr);
    ASSERT_TRUE(window->IsOpen());
    const std::vector<const RegisterFormat*> offered = AvailableRegisterFormats();
    // The position in the table also serves as the filter index in the dialog, so the wildcard has
    // to list the formats in the same order.
    for (size_t i = 0; i < offered.size(); ++i) {
        SCOPED_TRACE(offered[i]->name);
        // The name has no extension, so the window must add that of the chosen format. Each format
        // gets its own name, so a file left by the one before cannot make the check pass.
        const std::string stem = dir + "/register" + std::to_string(i);
        // The click goes through the button's own event handling, so the file dialog opens as it
        // would for a user.
        wxCommandEvent click(wxEVT_BUTTON, window->m_export->GetId());
        click.SetEventObject(window->m_export);
        wxTEST_DIALOG(window->m_export->ProcessWindowEvent(click),
                      ExpectModalDo<wxFileDialog>([&](wxFileDialog* d) {
                          EXPECT_EQ(d->GetWildcard(), FileDialogWildcard(offered));
                          d->SetPath(stem);
                          d->SetFilterIndex(static_cast<int>(i));
                          return static_cast<int>(wxID_OK);
                      }));
        const std::string path = stem + offered[i]->extension;
        EXPECT_FALSE(ReadAll(path).empty());
        EXPECT_NE(window->m_status->GetLabel().find(wxString::FromUTF8(path)), wxNOT_FOUND);
    }
}

} // namespace
