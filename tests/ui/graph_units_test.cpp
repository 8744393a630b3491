// Unit texts on the graph's axes and curves and beside the read-outs, from the program settings
// or from the recording shown.
#include "app/CommandIds.h"
#include "ui/FrameAccess.h"
#include "ui/graph_fixture.h"

#include <wx/stattext.h>

#include <cstdlib>

using namespace graphtest;

namespace {

class Units : public GraphWindow {
protected:
    // Settings with the given flow unit and pressure code (a metric logger).
    void OpenWith(const char* flowUnit, const char* pressureCode = "98") {
        Open({"1", pressureCode, "0", "0", flowUnit, "0", "0"});
    }
    wxString FlowLabel() { return Inside(frame).m_flowUnitLabel->GetLabel(); }
    wxString PressureLabel() { return Inside(frame).m_pressureUnitLabel->GetLabel(); }
};

TEST_F(Units, FlowTextsFollowTheFlowUnitAndTheGraph) {
    struct Case {
        const char* flowUnit;
        const char *flowAxis, *volumeAxis, *flowLabel, *volumeLabel, *flowUnitText, *volumeUnitText,
            *volumeAssociated;
        int inMemory = -1; // the setting put in memory after the start, when not -1
    } cases[] = {
        {"0", "Prutok (litr/min)", "Litry", "l/min", "Litry", "l/min", "Litry", "l/min"},
        {"1", "Prutok (litr/sec)", "Litry", "l/s ", "Litry", "l/s ", "Litry", "l/s "},
        {"2", "Prutok (M³/h)", "Metru³", "M³/h ", "Metru³", "M³/h ", "Metru³", "M³/h "},
        {"3", "Prutok (galon/min)", "Galony", "GPM ", "Galony", "GPM ", "Galony", "GPM "},
        // A settings line that names no unit gives the default.
        {"7", "Prutok (litr/min)", "Litry", "l/min", "Litry", "l/min", "Litry", "l/min"},
        // A recording in a unit that names none: the texts stay as made for L/min at the start.
        {"0", "Prutok (litr/min)", "Litry", "l/min", "Litry", "l/min", "Litry", "l/min", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flowUnit) + " " + std::to_string(c.inMemory));
        OpenWith(c.flowUnit);
        if (c.inMemory >= 0)
            TheSettings().flowUnit = static_cast<uint8_t>(c.inMemory);
        Storage made = MakeRecording("1", {10, 20}, {1, 2});
        made.flowUnit = TheSettings().flowUnit; // made while the setting names this unit
        const int index = Add(std::move(made));
        frame->ShowRecording(index);
        EXPECT_EQ(Inside(frame).m_graph.FlowAxis()->name, U8(c.flowAxis));
        EXPECT_EQ(Inside(frame).m_graph.VolumeAxis()->name, U8(c.volumeAxis));
        EXPECT_EQ(FlowLabel(), U8(c.flowLabel));
        EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->yUnit, U8(c.flowUnitText));
        EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->zUnit, U8(c.volumeUnitText));

        Command(&MainFrame::OnGraphMode, ID_SHOW_VOLUME);
        EXPECT_EQ(FlowLabel(), U8(c.volumeLabel));
        EXPECT_EQ(Inside(frame).m_graph.VolumeCurve()->yUnit, U8(c.volumeLabel));
        EXPECT_EQ(Inside(frame).m_graph.VolumeCurve()->zUnit, U8(c.volumeAssociated));

        // Pressure alone leaves the flow label as it was.
        Command(&MainFrame::OnGraphMode, ID_SHOW_FLOW);
        Command(&MainFrame::OnGraphMode, ID_SHOW_FLOW);
        const wxString before = FlowLabel();
        Command(&MainFrame::OnGraphMode, ID_SHOW_PRESSURE);
        EXPECT_EQ(FlowLabel(), before);
        TearDown();
        frame = nullptr;
    }
}

TEST_F(Units, AUsLoggerShowsGallonsWhateverTheFlowUnit) {
    OpenWith("2");
    Storage us = MakeRecording("US", {10, 20}, {1, 2});
    us.metric = 0;
    us.flowUnit = 2;
    const int index = Add(std::move(us));
    frame->ShowRecording(index);
    EXPECT_EQ(Inside(frame).m_graph.FlowAxis()->name, "Prutok (galon/min)");
    EXPECT_EQ(Inside(frame).m_graph.VolumeAxis()->name, "Galony");
    EXPECT_EQ(FlowLabel(), "GPM");
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->yUnit, "GPM");
    EXPECT_EQ(Inside(frame).m_graph.VolumeCurve()->yUnit, "Galony");

    // A graph command names the values the curves hold: still gallons (the settings' unit
    // system, metric here, would pass them off as cubic metres).
    Command(&MainFrame::OnGraphMode, ID_SHOW_VOLUME);
    EXPECT_EQ(FlowLabel(), "Galony");
    EXPECT_EQ(Inside(frame).m_graph.FlowAxis()->name, "Prutok (galon/min)");
    frame->ShowRecording(index);
    EXPECT_EQ(FlowLabel(), "Galony");
}

TEST_F(Units, PressureTextsComeFromTheRecordingOrTheSettings) {
    OpenWith("0", "98");
    EXPECT_EQ(PressureLabel(), "Bar");
    struct Case {
        int code;
        const char *axis, *unit;
    } cases[] = {
        {16, "Tlak (KPa)", "KPa"}, {112, "Tlak (PSI)", "PSI"}, {8, "Tlak (MtrH)", "MtrH"},
        {98, "Tlak (Bar)", "Bar"}, {55, "Tlak (Bar)", "Bar"}, // unknown: left as it was
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Storage s = MakeRecording("P", {10, 20}, {1, 2});
        s.pressureUnit = static_cast<uint8_t>(c.code);
        frame->ShowRecording(Add(std::move(s)));
        EXPECT_EQ(Inside(frame).m_graph.PressureAxis()->name, c.axis);
        EXPECT_EQ(Inside(frame).m_graph.PressureAxisRight()->name, c.axis);
        EXPECT_EQ(PressureLabel(), c.unit);
        EXPECT_EQ(Inside(frame).m_graph.PressureCurve()->yUnit, c.unit);
        EXPECT_EQ(Inside(frame).m_graph.PressureCurveRight()->yUnit, c.unit);
    }

    // A kilopascal recording, then a graph command: its kilopascals stay named so (the
    // settings' bar would misname them); with nothing shown, the settings' unit.
    Storage kpa = MakeRecording("K", {10, 20}, {68.9f, 70});
    kpa.pressureUnit = 16;
    const int index = Add(std::move(kpa));
    frame->ShowRecording(index);
    EXPECT_EQ(PressureLabel(), "KPa");
    Command(&MainFrame::OnGraphMode, ID_SHOW_PRESSURE);
    EXPECT_EQ(Inside(frame).m_graph.PressureAxisRight()->name, "Tlak (KPa)");
    EXPECT_EQ(PressureLabel(), "KPa");
    Inside(frame).m_graph.ShowNothing(false);
    Command(&MainFrame::OnGraphMode, ID_SHOW_FLOW);
    EXPECT_EQ(Inside(frame).m_graph.PressureAxisRight()->name, "Tlak (Bar)");
    EXPECT_EQ(PressureLabel(), "Bar");
}

TEST_F(Units, ApplyUnitsWithoutARecordingUsesTheSettings) {
    OpenWith("1", "16");
    EXPECT_EQ(FlowLabel(), "l/s ");
    EXPECT_EQ(PressureLabel(), "KPa");
    EXPECT_EQ(Inside(frame).m_graph.FlowAxis()->name, "Prutok (litr/sec)");
    EXPECT_EQ(Inside(frame).m_graph.PressureAxis()->name, "Tlak (KPa)");
    // An index past the workspace falls back to the settings too.
    TheSettings().pressureUnit = 112;
    frame->ApplyUnits(5);
    EXPECT_EQ(PressureLabel(), "PSI");
}

} // namespace
