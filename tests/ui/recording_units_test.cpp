// A recording keeps the flow unit its values were made in: choosing another flow unit later
// shows the recordings already loaded in it at once, on the graph, in the read-out and in the
// window's CSV export, values and labels converted together, while the saved workspace file
// keeps each recording's own unit.
#include "settings/AppSettings.h"
#include "app/Application.h"
#include "app/CommandIds.h"
#include "frame/MainFrame.h"
#include "ui/FrameAccess.h"
#include "lcd/LCDDisplay.h"
#include "plot/mpLayers.h"
#include "recordings/WorkspaceFile.h"
#include "ui/ModalExpect.h"
#include "ui/UiTestSupport.h"
#include "units/UnitTexts.h"

#include "TestFiles.h"

#include <cstdio>
#include <VirtualLogger.h>
#include <gtest/gtest.h>

#include <cmath>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <string>

namespace {

// Runs one scenario per table row: a recording is made in one flow unit by download, live run or
// workspace file, the setting is then switched, and the graph axis, read-out, CSV export and saved
// file are checked for the first unit. The fixture holds the main window and a temporary folder
// that the steps share. Each row writes its settings, creates its own window and closes it again.
// The measurement comes before the export, because the exported text repeats its reading.
wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}

// The path is captured by value because the lambda runs only later, when the dialog is invoked;
// returning wxID_OK stands for the user confirming it.
ExpectModalDo<wxFileDialog> SaveAs(const wxString& path) {
    return ExpectModalDo<wxFileDialog>([path](wxFileDialog* d) {
        d->SetPath(path);
        return static_cast<int>(wxID_OK);
    });
}

// The line of a text that starts with prefix; empty when there is none.
std::string LineStarting(const std::string& text, const std::string& prefix) {
    // The prefix must follow a newline, so a match on the very first line of the text does not
    // count.
    const size_t at = text.find("\n" + prefix);
    if (at == std::string::npos)
        return std::string();
    const size_t end = text.find('\n', at + 1);
    // The result leaves out both newlines. For "a\nCas,1\nb" and "Cas", at is 1 and end is 7, so 5
    // characters from index 2 give "Cas,1".
    return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

class RecordingUnits : public ::testing::Test {
protected:
    void SetUp() override { dir = MakeTempDir("pulvane-units"); }
    void TearDown() override { Close(); }
    // Called at the end of every row and again from TearDown. Resetting frame to null makes the
    // second call do nothing, while a row cut short by a failed ASSERT still gets its window
    // destroyed. Destroy only queues a top-level window for deletion; ProcessIdle carries it out.
    void Close() {
        if (!frame)
            return;
        frame->Session().MarkSaved();
        frame->Destroy();
        wxTheApp->ProcessIdle();
        frame = nullptr;
    }
    // Calls the handler directly, without event table lookup. The id still matters: OnGraphMode is
    // given two different ones.
    void Command(void (MainFrame::*handler)(wxCommandEvent&), int id) {
        wxCommandEvent e(wxEVT_BUTTON, id);
        (frame->*handler)(e);
    }
    // The measurement tool on the flow graph reading a flow of y at 5 s.
    // The flow tool's reading of `y` at 5 s: the read-outs show the recording's own sample of
    // that instant, so the sample is given that value first.
    void Measure(double y) {
        if (Storage* shown = frame->Session().SelectedRecording()) {
            size_t nearest = 0;
            // Stops at the shorter of the two series. The strict comparison keeps the earlier
            // sample on a tie: with times 4.5 and 5.5, index 0 stays.
            for (size_t i = 0; i < shown->time.size() && i < shown->flow.size(); ++i)
                if (std::abs(shown->time[i] - 5.0) < std::abs(shown->time[nearest] - 5.0))
                    nearest = i;
            // With an empty flow series nearest is still 0, and this check prevents the write.
            if (nearest < shown->flow.size())
                shown->flow[nearest] = static_cast<float>(y);
        }
        mpMeasurementEvent e(5.0, y, mpMeasurementEvent::Axis::Primary);
        frame->OnMeasurement(e);
    }
    MainFrame* frame = nullptr;
    std::string dir;
};

enum class Source { Download, Live, File };

TEST_F(RecordingUnits, ALaterFlowUnitChangeShowsTheLoadedRecordingsInIt) {
    const int unitCommands[] = {ID_FLOW_UNIT_LMIN, ID_FLOW_UNIT_LS, ID_FLOW_UNIT_M3H,
                                ID_FLOW_UNIT_GPM};
    // A flow of 12.3 in the recorded unit, read out and exported in the later one: 12.3 L/min
    // is 3.25 US gal/min, 12.3 US gal/min 46.6 L/min, 12.3 m³/h 3.42 L/s or 205 L/min, 12.3 L/s
    // 44.28 m³/h. The CSV's measurement is the one the recording kept ("12" L/min is 3.17 US
    // gal/min).
    const struct {
        Source source;
        int recorded; // the flow unit setting while the recording is made (or the file's)
        int later;    // the setting chosen afterwards, at export and save time
        const char *csvFlow, *csvVolume, *axis, *reading, *csvReading;
    } cases[] = {
        {Source::Download, 0, 3, "G/min", "G", "Prutok (galon/min)", "3.2", "3.2"},
        {Source::Download, 3, 0, "L/min", "L", "Prutok (litr/min)", "47", "47"},
        {Source::Download, 2, 1, "L/s", "L", "Prutok (litr/sec)", "3.42", "3.42"},
        {Source::Download, 1, 2, "M³/h", "M³", "Prutok (M³/h)", "44.28", "44.28"},
        {Source::Download, 1, 1, "L/s", "L", "Prutok (litr/sec)", "12.30", "12.30"},
        {Source::Live, 3, 0, "L/min", "L", "Prutok (litr/min)", "47", "47"},
        {Source::File, 2, 0, "L/min", "L", "Prutok (litr/min)", "205", "205"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "source " << static_cast<int>(c.source) << ", made in "
                                        << c.recorded << ", then " << c.later);
        vlog::ResetToDefaultScenario();
        const int startUnit = c.source == Source::File ? 0 : c.recorded;
        WriteTestSettings({"1", "98", "0", "0", std::to_string(startUnit), "0", "0"});
        frame = CreateMainWindow();
        const auto pickLaterUnit = [&] {
            wxCommandEvent pick(wxEVT_MENU, unitCommands[c.later]);
            wxTestingModalHook none(__FILE__, __LINE__); // no restart message
            frame->OnFlowUnit(pick);
            none.CheckUnmetExpectations();
            ASSERT_EQ(TheSettings().flowUnit, c.later);
        };
        switch (c.source) {
        case Source::Download: {
            wxCommandEvent download(wxEVT_BUTTON, ID_DOWNLOAD);
            wxTEST_DIALOG(frame->OnDownload(download),
                          wxExpectModal<wxMessageDialog>(wxID_NO).Describe("save question"));
            pickLaterUnit();
            break;
        }
        case Source::Live: {
            vlog::Device().logger().SetLiveSource([](uint64_t, uint32_t) {
                return vlog::Sample{1234, 600};
            });
            Command(&MainFrame::OnLiveStart, ID_LIVE_START);
            wxTimerEvent tick(Inside(frame).m_liveTimer);
            vlog::AdvanceTime(2000);
            frame->OnLiveTick(tick);
            // Chosen while the run goes on: its read-out shows the run in the unit chosen.
            pickLaterUnit();
            vlog::AdvanceTime(1000);
            frame->OnLiveTick(tick);
            const ShownUnits later = ShowFlowIn(
                {1, FlowUnitOfCode(c.recorded), PressureUnitBar}, FlowUnitOfCode(c.later));
            EXPECT_EQ(Inside(frame).m_flowDisplay->GetValue(),
                      FormatFlowReading(later.Flow(Inside(frame).m_lastLiveFlow),
                                        FlowUnitOfCode(c.later)));
            Command(&MainFrame::OnLiveStop, ID_LIVE_STOP);
            break;
        }
        case Source::File: {
            Storage made("5/06/2023 14:07:09", 1000, 1, false, c.recorded, 1);
            made.SetPressureCalibration(102, 4, 9, 98);
            for (int i = 0; i < 5; ++i)
                made.AddRawSample(200, 300);
            const std::string file = dir + "/made.zorq";
            ASSERT_TRUE(WriteWorkspaceFile(file, {made}));
            wxTEST_DIALOG(Command(&MainFrame::OnOpenWorkspace, ID_OPEN_WORKSPACE),
                          wxExpectModal<wxFileDialog>(file));
            pickLaterUnit();
            break;
        }
        }
        ASSERT_FALSE(frame->Session().Recordings().empty());

        Inside(frame).m_list->Select(0);
        Inside(frame).m_list->Focus(0);
        EXPECT_EQ(frame->Session().Selected(), 0);
        EXPECT_EQ(Inside(frame).m_graph.FlowAxis()->name, U8(c.axis));
        // Switching graphs names the shown recording's unit too.
        Command(&MainFrame::OnGraphMode, ID_SHOW_VOLUME);
        Command(&MainFrame::OnGraphMode, ID_SHOW_FLOW);
        EXPECT_EQ(Inside(frame).m_graph.FlowAxis()->name, U8(c.axis));
        Measure(12.3);
        EXPECT_EQ(Inside(frame).m_flowDisplay->GetValue(), c.reading);

        const std::string csv = dir + "/run.csv";
        wxCommandEvent exportCsv(wxEVT_MENU, ID_EXPORT_CSV);
        wxTEST_DIALOG(frame->OnExportCsv(exportCsv), SaveAs(csv));
        const std::string exported = ReadAll(csv);
        EXPECT_EQ(LineStarting(exported, "Cas (s)"), "Cas (s),Prutok (" + std::string(c.csvFlow) +
                                                         "),Objem (" + c.csvVolume +
                                                         "),Tlak (Bar)");
        EXPECT_EQ(LineStarting(exported, "Flow Measurement"),
                  "Flow Measurement," + std::string(c.csvReading) + "," + c.csvFlow);

        const std::string zorq = dir + "/run.zorq";
        ASSERT_TRUE(frame->Session().SaveAs(wxString(zorq)));
        std::remove(zorq.c_str());
        {
            wxTestingModalHook none(__FILE__, __LINE__);
            Command(&MainFrame::OnSaveWorkspace, ID_SAVE_WORKSPACE);
            none.CheckUnmetExpectations();
        }
        Workspace saved;
        ASSERT_TRUE(ReadWorkspaceFile(zorq, saved).Ok());
        ASSERT_EQ(saved.size(), frame->Session().Recordings().size());
        for (const Storage& s : saved)
            EXPECT_EQ(s.flowUnit, c.recorded);
        Close();
    }
}

} // namespace
