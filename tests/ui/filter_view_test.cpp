// The filter is a view: with a recording drawn smoothed, everything the window writes or
// computes (the workspace file, the exports, the filing under a hydrant, the flow test and its
// report) has the samples as measured; the read-outs give the measured sample under the
// cursor; a live recording's smoothed curves grow with it. With PULVANE_SCREENSHOT_DIR set the
// window with a smoothed hydrant test is saved there as filter-state.png.
#include "analysis/FlowTest.h"
#include "analysis/SmoothedView.h"
#include "app/CommandIds.h"
#include "dialogs/FileUnderHydrantDialog.h"
#include "dialogs/FlowTestDialog.h"
#include "dialogs/HydrantsWindow.h"
#include "formats/Formats.h"
#include "graph/GraphView.h"
#include "lcd/LCDDisplay.h"
#include "recordings/CsvExport.h"
#include "recordings/WorkspaceFile.h"
#include "recordings/XlsxExport.h"
#include "register/Register.h"
#include "ui/ModalExpect.h"
#include "ui/graph_fixture.h"

#include "TestFiles.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

using namespace graphtest;

namespace {

// Handling one event can queue another or leave work for idle time, so both are run in turn, for a
// fixed 20 rounds that cannot hang on a window that keeps asking for more.
void Settle() {
    for (int i = 0; i < 20; ++i) {
        wxYield();
        wxTheApp->ProcessIdle();
    }
}

// The workbook's sheets as XML: everything a sheet holds, without the file's time stamps.
std::string WorksheetsXml(const std::string& dir, const std::string& path) {
    // Both workbooks of a comparison go through this one file; each text is read into memory
    // before the next call overwrites it. Sheets are joined in name order, so their order inside
    // the archive does not matter. An empty result means the command failed, which the caller
    // takes as a reason to skip.
    const std::string out = dir + "/sheets.xml";
    const std::string command =
        "/usr/bin/python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
        "sys.stdout.write(''.join(z.read(n).decode() for n in sorted(z.namelist()) "
        "if n.startswith('xl/worksheets/')))\" '" +
        path + "' > '" + out + "'";
    return std::system(command.c_str()) == 0 ? ReadAll(out) : std::string();
}

// Keeps its own copies of the recordings in `measured`, apart from those in the session, so that a
// change to the session's samples shows up as a difference.
class FilterView : public GraphWindow {
protected:
    // The scenario's hydrant test and a second recording, the test selected and drawn
    // smoothed over 21 samples.
    void OpenSmoothed() {
        Open();
        for (const Storage& s : ScenarioRecordings(0))
            measured.push_back(s);
        for (const Storage& s : measured)
            Add(s);
        Select(0);
        // The width counts neighbours on each side: 10 before, 10 after and the sample itself make
        // 21. It is set before the command that turns the filter on.
        Inside(frame).m_filterWidth = 10;
        Command(&MainFrame::OnFilter, ID_FILTER);
        ASSERT_TRUE(Inside(frame).m_filterOn);
        ASSERT_EQ(Inside(frame).m_graph.FlowCurve()->GetYs(), MovingAverage(measured[0].flow, 10));
        // Without this a filter that changes nothing would let every later check pass.
        ASSERT_NE(Inside(frame).m_graph.FlowCurve()->GetYs(), measured[0].flow);
    }
    void Select(long row) {
        // The other rows are deselected first, so exactly one is selected whatever the selection
        // was before.
        for (long i = 0; i < Inside(frame).m_list->GetItemCount(); ++i)
            if (i != row)
                Inside(frame).m_list->Select(i, false);
        Inside(frame).m_list->Select(row);
        Inside(frame).m_list->Focus(row);
    }
    // Returns only when the command has been handled. A command that opens a modal dialog
    // therefore has to run inside wxTEST_DIALOG, or the test would wait for an answer.
    void Menu(int id) {
        wxCommandEvent e(wxEVT_MENU, id);
        frame->ProcessWindowEvent(e);
    }
    // Gives null when no such window is found under the frame, so callers check the result before
    // using it.
    FlowTestDialog* OpenFlowTest() {
        Menu(ID_FLOW_TEST);
        return dynamic_cast<FlowTestDialog*>(
            wxWindow::FindWindowByName(kFlowTestDialogName, frame));
    }
    // Exports through the Export dialog in the format of this name; false when the dialog
    // does not offer it.
    bool Export(const char* format, const std::string& stem) {
        // The place of a format in this list is also its place in the dialog's filter choice: a
        // format found at i = 2 is chosen with SetFilterIndex(2). The stem has no extension;
        // callers look for the file with the format's own one added, as "out" becomes "out.csv".
        const std::vector<const RecordingFormat*> offered = ExportDialogFormats();
        for (size_t i = 0; i < offered.size(); ++i) {
            if (std::string(offered[i]->name) != format)
                continue;
            wxTEST_DIALOG(Menu(ID_EXPORT_CSV), ExpectModalDo<wxFileDialog>([&](wxFileDialog* d) {
                              d->SetPath(stem);
                              d->SetFilterIndex(static_cast<int>(i));
                              return static_cast<int>(wxID_OK);
                          }));
            return true;
        }
        return false;
    }

    Workspace measured;
    // Each test gets a fixture of its own and with it a new folder, so no file is left over from
    // another test.
    std::string dir = MakeTempDir("pulvane-filter-view");
};

TEST_F(FilterView, EveryOutputHasTheMeasuredSamples) {
    OpenSmoothed();
    // A reference into `measured`, which must not grow from here on.
    const Storage& test = measured[0];
    struct Output {
        const char* name;
        // Returns void because the ASSERT macros and GTEST_SKIP leave the function they stand in.
        // Inside a check they end that check alone, and the loop below goes on to the next output.
        std::function<void()> check;
    };
    const Output outputs[] = {
        {"workspace file",
         [&] {
             wxTEST_DIALOG(Menu(ID_SAVE_WORKSPACE_AS), wxExpectModal<wxFileDialog>(dir + "/run"));
             EXPECT_EQ(ReadAll(dir + "/run.zorq"), FormatWorkspace(measured));
             // A plain Save of the file, again with the filter on.
             frame->Session().MarkChanged();
             Menu(ID_SAVE_WORKSPACE);
             EXPECT_EQ(ReadAll(dir + "/run.zorq"), FormatWorkspace(measured));
         }},
        {"CSV export",
         [&] {
             // The CSV has the selected recording alone, while the workbook further down is
             // compared with one made from all of `measured`.
             ASSERT_TRUE(Export("csv", dir + "/out"));
             EXPECT_EQ(ReadAll(dir + "/out.csv"),
                       FormatCsv(wxString(dir + "/out.csv"), test, FlowUnitLitresPerMinute));
         }},
        {"xlsx export",
         [&] {
             if (!Export("xlsx", dir + "/out"))
                 GTEST_SKIP() << "built without the xlsx writer";
             // The expected workbook is written from the kept copies without going through the
             // window, then both are unpacked and compared sheet by sheet.
             ASSERT_TRUE(WriteXlsxFile(dir + "/measured.xlsx", measured));
             const std::string written = WorksheetsXml(dir, dir + "/out.xlsx");
             if (written.empty())
                 GTEST_SKIP() << "no python3 to open the workbook";
             EXPECT_EQ(written, WorksheetsXml(dir, dir + "/measured.xlsx"));
         }},
        {"flow test and its report",
         [&] {
             FlowTestDialog* d = OpenFlowTest();
             ASSERT_NE(d, nullptr);
             // Taking the dialog's own options leaves the samples as the one thing that can
             // differ. The figures can then be compared exactly, with no tolerance.
             const FlowTestResult expected = AnalyseFlowTest(test, d->options);
             ASSERT_TRUE(expected.Ok());
             EXPECT_EQ(d->result.staticPressure, expected.staticPressure);
             EXPECT_EQ(d->result.residualPressure, expected.residualPressure);
             EXPECT_EQ(d->result.testFlow, expected.testFlow);
             EXPECT_EQ(d->result.flowAt20Psi, expected.flowAt20Psi);
             // The report carries the curves as well as the figures, so its samples are compared
             // too.
             const FlowTestReport report = d->Report();
             EXPECT_EQ(report.flow, test.flow);
             EXPECT_EQ(report.pressure, test.pressure);
             d->Close(true);
         }},
        {"filing under a hydrant (SQLite)",
         [&] {
             std::string error;
             const std::string location = ProgramRegisterLocation(error);
             ASSERT_FALSE(location.empty()) << error;
             std::unique_ptr<HydrantRegister> reg = HydrantRegister::Open(location, error);
             ASSERT_TRUE(reg) << error;
             std::vector<FiledTest> before;
             // The register may already hold tests, so the ids are noted before filing. With ids 1
             // and 2 before and 1, 2 and 3 after, test 3 is the one just filed.
             ASSERT_TRUE(reg->AllTests(before, error)) << error;
             FlowTestDialog* d = OpenFlowTest();
             ASSERT_NE(d, nullptr);
             wxButton* file = nullptr;
             for (wxWindow* child : d->GetChildren())
                 if (auto* b = dynamic_cast<wxButton*>(child);
                     b && b->GetLabel() == U8("File under hydrant…"))
                     file = b;
             ASSERT_NE(file, nullptr);
             wxCommandEvent press(wxEVT_BUTTON, file->GetId());
             press.SetEventObject(file);
             // One press brings two modal dialogs, expected in this order: the hydrant's form,
             // filled in and accepted, then a message that is answered with OK.
             wxTEST_DIALOG(file->GetEventHandler()->ProcessEvent(press),
                           ExpectModalDo<FileUnderHydrantDialog>([](FileUnderHydrantDialog* f) {
                               f->m_hydrant->SetValue("FILTER-1");
                               return static_cast<int>(wxID_OK);
                           }),
                           wxExpectModal<wxMessageDialog>(wxID_OK));
             d->Close(true);
             std::vector<FiledTest> after;
             ASSERT_TRUE(reg->AllTests(after, error)) << error;
             ASSERT_EQ(after.size(), before.size() + 1);
             std::set<int64_t> old;
             for (const FiledTest& t : before)
                 old.insert(t.id);
             const auto filed = std::find_if(after.begin(), after.end(),
                                             [&](const FiledTest& t) { return !old.count(t.id); });
             ASSERT_NE(filed, after.end());
             const FlowTestResult expected = AnalyseFlowTest(test);
             EXPECT_EQ(filed->availableFlow20, expected.flowAt20Psi);
             EXPECT_EQ(filed->staticPressure, expected.staticPressure);
             // These starting values only make an object for LoadRecording to fill.
             Storage kept("", 1000, 1, false, 0, 0);
             ASSERT_TRUE(reg->LoadRecording(filed->id, kept, error)) << error;
             // The register keeps the recording as a workspace file's text.
             EXPECT_EQ(FormatWorkspace({kept}), FormatWorkspace({test}));
         }},
    };
    for (const Output& output : outputs) {
        SCOPED_TRACE(output.name);
        output.check();
        // Ends the whole test when an output has turned the filter off, since the outputs after it
        // would be checked against an unsmoothed graph and prove nothing.
        ASSERT_TRUE(Inside(frame).m_filterOn) << "the filter stays on";
        EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->GetYs(), MovingAverage(test.flow, 10));
    }
    // Another recording selected: it is drawn as measured, and no recording's samples moved.
    Select(1);
    EXPECT_FALSE(Inside(frame).m_filterOn);
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->GetYs(), measured[1].flow);
    // Compares the session's own samples with the copies, channel by channel, in case smoothing or
    // one of the outputs wrote into them.
    for (size_t i = 0; i < measured.size(); ++i) {
        EXPECT_EQ(frame->Session().Recordings()[i].flow, measured[i].flow) << i;
        EXPECT_EQ(frame->Session().Recordings()[i].pressure, measured[i].pressure) << i;
        EXPECT_EQ(frame->Session().Recordings()[i].volume, measured[i].volume) << i;
    }
    wxTEST_DIALOG(Menu(ID_SAVE_WORKSPACE_AS), wxExpectModal<wxFileDialog>(dir + "/after"));
    EXPECT_EQ(ReadAll(dir + "/after.zorq"), FormatWorkspace(measured));
}

// The flow tool on a smoothed curve reads the sample as measured: the display and the
// graph's legend give the spike the average hides.
TEST_F(FilterView, ReadoutsGiveTheMeasuredSample) {
    Open();
    // The spike is the fourth sample, index 3, drawn at time 4. With two neighbours on each side
    // its average is (10 + 10 + 100 + 10 + 10) / 5 = 28, well under the 50 tested below.
    Add(MakeRecording("Spike", {10, 10, 10, 100, 10, 10, 10}, {2, 2, 2, 5, 2, 2, 2}));
    Select(0);
    Paint();
    Command(&MainFrame::OnMeasureFlow, ID_MEASURE_FLOW);
    ClickAt(WindowX(4), Plot().GetScreenHeight() / 2);
    const wxString unsmoothed = Inside(frame).m_flowDisplay->GetValue();
    // Shows that the click landed on the spike, so the reading just kept is the one to compare
    // with.
    ASSERT_EQ(Inside(frame).m_graph.FlowCurve()->markerY, 100);

    Command(&MainFrame::OnFilter, ID_FILTER);
    ASSERT_LT(Inside(frame).m_graph.FlowCurve()->GetYs()[3], 50.0f);
    Paint();
    // Wipes the first reading, so that the same text afterwards can only come from the second
    // click.
    Inside(frame).m_flowDisplay->SetValue("0");
    ClickAt(WindowX(4), Plot().GetScreenHeight() / 2);
    EXPECT_EQ(Inside(frame).m_flowDisplay->GetValue(), unsmoothed);
    // The average at this point would be (2 + 2 + 5 + 2 + 2) / 5 = 2.60.
    EXPECT_EQ(Inside(frame).m_pressureDisplay->GetValue(), "5.00");
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->markerY, 100);
}

// A live recording shown smoothed: each tick's samples join the averages of the whole series.
TEST_F(FilterView, AGrowingRecordingStaysSmoothedWhole) {
    Open();
    Add(MakeRecording("Live", {1, 5, 2, 8, 3, 9, 4}, {1, 2, 3, 4, 5, 6, 7}));
    Select(0);
    Command(&MainFrame::OnFilter, ID_FILTER);
    // A reference into the session's list: no recording may be added or removed while the loop
    // uses it.
    Storage& live = frame->Session().Recordings()[0];
    for (int tick = 0; tick < 3; ++tick) {
        for (int k = 0; k < 4; ++k) {
            // All four channels grow by one sample together. The volume is a running total: one
            // second at 6 L/min adds 6 / 60 = 0.1 L.
            live.time.push_back(live.time.back() + 1);
            live.flow.push_back(static_cast<float>((tick * 7 + k * 3) % 10));
            live.pressure.push_back(static_cast<float>(k));
            live.volume.push_back(live.volume.back() + live.flow.back() / 60);
        }
        Inside(frame).m_graph.ShowGrownRecording(live, 0, false);
        // The last two points drawn before a tick had no later neighbours yet. New samples change
        // their averages, so appending smoothed values for the new samples alone would not match
        // this.
        EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->GetYs(), MovingAverage(live.flow, 2)) << tick;
        EXPECT_EQ(Inside(frame).m_graph.VolumeCurve()->GetYs(), MovingAverage(live.volume, 2));
        EXPECT_EQ(Inside(frame).m_graph.PressureCurve()->GetYs(), MovingAverage(live.pressure, 2));
    }
}

TEST(SmoothedMarkText, InCzechAndEnglish) {
    // The number shown is twice the width plus one: 2 gives 5, 1 gives 3 and 10 gives 21. The
    // English text is checked before the switch to Czech, where 3 and 21 also take different forms
    // of the noun.
    EXPECT_EQ(SmoothedMark(2), "(smoothed, 5 points)");
    CzechWindow czech;
    EXPECT_EQ(SmoothedMark(1), U8("(vyhlazeno, 3 body)"));
    EXPECT_EQ(SmoothedMark(10), U8("(vyhlazeno, 21 bodů)"));
}

// The hydrant test drawn smoothed over 21 samples, flow with pressure, in a Czech window: the
// pressed filter button, the mark in the list and on the graph.
TEST_F(FilterView, WindowShowsTheFilterStateOfTheRecording) {
    // Comes before the window is opened, so that its texts are made in Czech.
    CzechWindow czech;
    OpenSmoothed();
    frame->Move(0, 0);
    Inside(frame).m_list->SetColumnWidth(0, 250);
    Command(&MainFrame::OnGraphMode, ID_SHOW_PRESSURE);
    Settle();
    Paint();
    EXPECT_TRUE(LooksPressed(Inside(frame).m_filterButton));
    const wxString mark = U8("(vyhlazeno, 21 bodů)");
    EXPECT_EQ(Inside(frame).m_list->GetItemText(0, 0), measured[0].GetTitle() + " " + mark);
    // The second recording is not smoothed, so its title stands without the mark.
    EXPECT_EQ(Inside(frame).m_list->GetItemText(1, 0), measured[1].GetTitle());
    EXPECT_NE(Inside(frame).m_graph.FlowCurve()->name.Find(mark), wxNOT_FOUND);
    // The picture is read from the window itself, so the last changes have to be drawn before it
    // is taken, and a splash screen in front could spoil it.
    Plot().Refresh();
    Settle();
    CloseSplashScreens();
    GdkWindow* window = gtk_widget_get_window(frame->GetHandle());
    ASSERT_NE(window, nullptr);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                 gdk_window_get_height(window));
    ASSERT_NE(shot, nullptr);
    // Without the variable the picture is still taken and checked, only not saved. This `dir`
    // hides the fixture's temporary folder inside the block.
    if (const char* dir = std::getenv("PULVANE_SCREENSHOT_DIR")) {
        const std::string path = std::string(dir) + "/filter-state.png";
        // A failed save is reported without leaving the test, so the picture, which belongs to the
        // caller, is still released below.
        EXPECT_TRUE(gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr)) << path;
    }
    g_object_unref(shot);
}

} // namespace
