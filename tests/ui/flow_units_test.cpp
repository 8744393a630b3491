// The Units menu's flow unit applies at once to whatever the window shows, whatever unit a
// recording was stored in: every flow is the stored one times the unit's factor and every
// volume the stored one times the factor of the volume beside that unit, under the units
// module's labels, on the graph, on the displays, in the list and in the window's exports.
// The recording keeps its values and unit.
#include "app/CommandIds.h"
#include "formats/Formats.h"
#include "i18n/NumberText.h"
#include "lcd/LCDDisplay.h"
#include "plot/PlotEvents.h"
#include "recordings/WorkspaceFile.h"
#include "ui/ModalExpect.h"
#include "ui/graph_fixture.h"
#include "units/UnitLabels.h"
#include "units/UnitTexts.h"

#include "TestFiles.h"

#include <wx/filedlg.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <sstream>

using namespace graphtest;

namespace {

class FlowUnits : public GraphWindow {
protected:
    // Picks the unit as the Units menu does: no dialog comes.
    void Pick(int command) {
        wxTestingModalHook none(__FILE__, __LINE__);
        wxCommandEvent pick(wxEVT_MENU, command);
        frame->OnFlowUnit(pick);
        none.CheckUnmetExpectations();
    }
    // The flow tool's reading at `time`.
    wxString ReadingAt(double time) {
        mpMeasurementEvent e(time, 0, mpMeasurementEvent::Axis::Primary);
        frame->OnMeasurement(e);
        return Inside(frame).m_flowDisplay->GetValue();
    }
    // The window's Export in the format of that name to `stem` and its extension.
    void Export(const std::string& stem, const std::string& format) {
        const std::vector<const RecordingFormat*> offered = ExportDialogFormats();
        int filter = 0;
        for (size_t i = 0; i < offered.size(); ++i)
            if (offered[i]->name == format)
                filter = static_cast<int>(i);
        wxCommandEvent exportCommand(wxEVT_MENU, ID_EXPORT_CSV);
        wxTEST_DIALOG(frame->OnExportCsv(exportCommand),
                      ExpectModalDo<wxFileDialog>([&](wxFileDialog* d) {
                          d->SetPath(stem);
                          d->SetFilterIndex(filter);
                          return static_cast<int>(wxID_OK);
                      }));
    }
    wxString FlowLabel() { return Inside(frame).m_flowUnitLabel->GetLabel(); }
};

TEST_F(FlowUnits, EveryOutputOfTheWindowAgreesWithTheUnitsModule) {
    const std::string dir = MakeTempDir("pulvane-flow-units");
    Open(); // L/min in the settings
    const std::vector<float> flows{100, 250.5f, 1234, 600};
    Storage made = MakeRecording("Hydrant", flows, {3.2f, 3.0f, 2.5f, 2.8f});
    made.pressureUnit = PressureUnitBar;
    const Storage stored = made;
    const int index = Add(std::move(made));
    Inside(frame).m_list->Select(index);
    Inside(frame).m_list->Focus(index);
    frame->ShowRecording(index);
    Paint();

    const double gallon = 3.785411784;
    const struct {
        int command;
        FlowUnit unit;
        double flowFactor, volumeFactor;
        const char *flowAxis, *volumeAxis, *flowLabel, *volumeLabel, *csvFlow, *csvVolume;
    } cases[] = {
        {ID_FLOW_UNIT_GPM, FlowUnitGallonsPerMinute, 1 / gallon, 1 / gallon, "Prutok (galon/min)",
         "Galony", "GPM ", "Galony", "G/min", "G"},
        {ID_FLOW_UNIT_LS, FlowUnitLitresPerSecond, 1 / 60.0, 1, "Prutok (litr/sec)", "Litry",
         "l/s ", "Litry", "L/s", "L"},
        {ID_FLOW_UNIT_M3H, FlowUnitCubicMetresPerHour, 0.06, 0.001, "Prutok (M³/h)", "Metru³",
         "M³/h ", "Metru³", "M³/h", "M³"},
        {ID_FLOW_UNIT_LMIN, FlowUnitLitresPerMinute, 1, 1, "Prutok (litr/min)", "Litry", "l/min",
         "Litry", "L/min", "L"},
    };
    const std::string script = dir + "/columns.py";
    WriteAll(script, "import sys, openpyxl\n"
                     "s = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                     "print(s['C5'].value + '|' + s['D5'].value)\n"
                     "for r in range(6, s.max_row + 1):\n"
                     "    print(repr(s.cell(r, 3).value), repr(s.cell(r, 4).value))\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(FlowUnitOptionName(c.unit));
        // The factors and labels are the units module's.
        const ShownUnits module = ShowFlowIn(stored.Units(), c.unit);
        ASSERT_NEAR(module.Flow(1.0), c.flowFactor, 1e-12);
        ASSERT_NEAR(module.Volume(1.0), c.volumeFactor, 1e-12);
        ASSERT_EQ(CsvLabels(module).flow, U8(c.csvFlow));
        ASSERT_EQ(CsvLabels(module).volume, U8(c.csvVolume));

        Pick(c.command);
        EXPECT_EQ(TheSettings().flowUnit, c.unit);
        // The graph, at once: axis titles, unit texts and the points drawn.
        EXPECT_EQ(Inside(frame).m_graph.FlowAxis()->name, U8(c.flowAxis));
        EXPECT_EQ(Inside(frame).m_graph.VolumeAxis()->name, U8(c.volumeAxis));
        EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->yUnit, U8(c.flowLabel));
        EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->zUnit, U8(c.volumeLabel));
        ASSERT_EQ(Inside(frame).m_graph.FlowCurve()->GetYs().size(), flows.size());
        for (size_t i = 0; i < flows.size(); ++i) {
            EXPECT_FLOAT_EQ(Inside(frame).m_graph.FlowCurve()->GetYs()[i],
                            static_cast<float>(flows[i] * c.flowFactor));
            EXPECT_FLOAT_EQ(Inside(frame).m_graph.VolumeCurve()->GetYs()[i],
                            static_cast<float>(stored.volume[i] * c.volumeFactor));
        }
        // The flow display and its unit.
        EXPECT_EQ(ReadingAt(2), ShownDecimals(FormatFlowReading(250.5 * c.flowFactor, c.unit)));
        EXPECT_EQ(FlowLabel(), U8(c.flowLabel));
        // The list: the volume total with its header, the peak flow.
        EXPECT_EQ(Inside(frame).m_list->GetItemText(index, 4),
                  ShownNumber(stored.GetTotalVolume() * c.volumeFactor, 2));
        wxListItem header;
        header.SetMask(wxLIST_MASK_TEXT);
        Inside(frame).m_list->GetColumn(4, header);
        EXPECT_EQ(header.GetText(), U8("Množství (") + U8(c.csvVolume) + ")");
        EXPECT_EQ(Inside(frame).m_list->GetItemText(index, 5),
                  ShownDecimals(FormatFlowValue(1234 * c.flowFactor, 1, c.unit) + " " +
                                wxString(U8(c.flowLabel)).Strip(wxString::both)));
        // The volume graph: its display and unit.
        Command(&MainFrame::OnGraphMode, ID_SHOW_VOLUME);
        EXPECT_EQ(ReadingAt(3),
                  ShownDecimals(FormatFlowReading(
                      static_cast<float>(stored.volume[2]) * c.volumeFactor, c.unit)));
        EXPECT_EQ(FlowLabel(), U8(c.volumeLabel));
        Command(&MainFrame::OnGraphMode, ID_SHOW_FLOW);

        // The window's exports: the CSV of the recording and the workbook.
        const std::string stem = dir + "/run-" + FlowUnitOptionName(c.unit);
        const std::string csv = stem + ".csv";
        Export(stem, "csv");
        std::istringstream lines(ReadAll(csv));
        std::string line;
        for (int i = 0; i < 6; ++i)
            std::getline(lines, line);
        EXPECT_EQ(line, std::string("Cas (s),Prutok (") + c.csvFlow + "),Objem (" + c.csvVolume +
                            "),Tlak (Bar)");
        for (size_t i = 0; i < flows.size(); ++i) {
            ASSERT_TRUE(std::getline(lines, line));
            double t = 0, flow = 0, volume = 0, pressure = 0;
            ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf", &t, &flow, &volume, &pressure),
                      4);
            EXPECT_NEAR(flow, flows[i] * c.flowFactor, 0.005 + 1e-6 * flow) << line;
            EXPECT_NEAR(volume, stored.volume[i] * c.volumeFactor, 0.005 + 1e-6 * volume) << line;
            EXPECT_NEAR(pressure, stored.pressure[i], 0.005) << line;
        }
        const std::string xlsx = stem + ".xlsx";
        Export(stem, "xlsx");
        const std::string command =
            "/usr/bin/python3 " + script + " " + xlsx + " > " + dir + "/columns.txt";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::istringstream sheet(ReadAll(dir + "/columns.txt"));
        std::getline(sheet, line);
        EXPECT_EQ(line, std::string("Flow (") + c.csvFlow + ")|Volume (" + c.csvVolume + ")");
        // At the measurement's precision: the shortest text of the float written.
        auto shortest = [](double value) {
            char text[32];
            return std::string(
                text, std::to_chars(text, text + sizeof text, static_cast<float>(value)).ptr);
        };
        for (size_t i = 0; i < flows.size(); ++i) {
            std::string flow, volume;
            ASSERT_TRUE(sheet >> flow >> volume);
            EXPECT_EQ(flow, shortest(flows[i] * c.flowFactor));
            EXPECT_EQ(volume, shortest(stored.volume[i] * c.volumeFactor));
        }
    }

    // The recording itself never changed: its unit and samples are saved as they were.
    const Storage& shown = frame->Session().Recordings()[static_cast<size_t>(index)];
    EXPECT_EQ(shown.flowUnit, FlowUnitLitresPerMinute);
    EXPECT_EQ(shown.flow, stored.flow);
    EXPECT_EQ(shown.volume, stored.volume);
    Pick(ID_FLOW_UNIT_GPM);
    const std::string zorq = dir + "/run.zorq";
    ASSERT_TRUE(frame->Session().SaveAs(wxString(zorq)));
    Workspace saved;
    ASSERT_TRUE(ReadWorkspaceFile(zorq, saved).Ok());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].flowUnit, FlowUnitLitresPerMinute);
    EXPECT_EQ(saved[0].flow, stored.flow);
}

// A recording stored in another unit than the one shown, and one that no unit describes: the
// first is converted like any other, the second stays as it is under its own labels.
TEST_F(FlowUnits, EachRecordingIsConvertedFromItsOwnUnit) {
    Open({"1", "98", "0", "0", "3", "0", "0"}); // US gal/min in the settings
    Storage cubic = MakeRecording("m3/h", {6, 12}, {3, 3});
    cubic.flowUnit = FlowUnitCubicMetresPerHour;
    Storage unknown = MakeRecording("?", {6, 12}, {3, 3});
    unknown.flowUnit = 7;
    const int first = Add(std::move(cubic));
    const int second = Add(std::move(unknown));

    frame->ShowRecording(first);
    EXPECT_EQ(Inside(frame).m_graph.FlowAxis()->name, "Prutok (galon/min)");
    // 12 m³/h is 200 L/min, 52.8 US gal/min.
    EXPECT_FLOAT_EQ(Inside(frame).m_graph.FlowCurve()->GetYs()[1],
                    static_cast<float>(12 * 1000 / 60.0 / 3.785411784));
    EXPECT_EQ(ReadingAt(2), ShownDecimals("52.8"));

    frame->ShowRecording(second);
    EXPECT_FLOAT_EQ(Inside(frame).m_graph.FlowCurve()->GetYs()[1], 12);
    EXPECT_EQ(ReadingAt(2), "12");
}

} // namespace
