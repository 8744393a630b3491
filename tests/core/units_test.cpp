// Unit tables, the texts a unit setting puts on the graph, and the flow read-out format.
#include "units/UnitTexts.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Pins the unit tables, the graph texts worked out from a unit setting, and the rounding of the
// flow read-out. A table entry is looked up by code and carries one number with its texts; the
// flow number multiplies L/min, whereas the pressure number divides PSI. ComputeUnitTexts takes
// the unit system, both units and the graph mode and returns optional texts, where an empty
// optional tells the graph to keep what it shows. U8 decodes the literals as UTF-8, so that M³
// compares equal in any locale.
wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}

// "-" stands for "left as it was" (nullopt).
wxString Shown(const std::optional<wxString>& text) {
    // A text that is present but empty comes out as empty and not as a dash, so the two cases stay
    // distinct in the checks.
    return text ? *text : wxString("-");
}

TEST(UnitTables, FlowUnitsHaveTheirFactorsAndTexts) {
    struct Row {
        int code;
        double factor;
        const char *flowAxis, *volumeAxis, *flowText, *volumeText;
    } rows[] = {
        {0, 1.0, "Prutok (litr/min)", "Litry", "l/min", "Litry"},
        {1, 1.0 / 60.0, "Prutok (litr/sec)", "Litry", "l/s ", "Litry"},
        {2, 0.06, "Prutok (M³/h)", "Metru³", "M³/h ", "Metru³"},
        {3, 0.264172, "Prutok (galon/min)", "Galony", "GPM ", "Galony"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        const std::optional<FlowUnitInfo> info = LookUpFlowUnit(FlowUnitOfCode(r.code));
        // Stops the test when the entry is missing, since the lines below dereference it.
        ASSERT_TRUE(info);
        EXPECT_DOUBLE_EQ(info->factorFromLitresPerMinute, r.factor);
        EXPECT_EQ(info->flowAxisTitle, U8(r.flowAxis));
        EXPECT_EQ(info->volumeAxisTitle, U8(r.volumeAxis));
        // The comparison includes trailing blanks: "l/s ", "M³/h " and "GPM " end in one, "l/min"
        // does not.
        EXPECT_EQ(info->flowUnitText, U8(r.flowText));
        EXPECT_EQ(info->volumeUnitText, U8(r.volumeText));
    }
    // Codes run from 0 to 3; anything else gives an empty optional, so callers must test the
    // result before using its factor.
    EXPECT_FALSE(LookUpFlowUnit(FlowUnitOfCode(4)));
    EXPECT_FALSE(LookUpFlowUnit(FlowUnitOfCode(-1)));
    EXPECT_FALSE(LookUpFlowUnit(FlowUnitOfCode(44)));
    // 100 L/min in cubic metres per hour.
    EXPECT_NEAR(100 * LookUpFlowUnit(FlowUnitOfCode(2))->factorFromLitresPerMinute, 6.0, 1e-12);
}

TEST(UnitTables, PressureUnitsHaveTheirDivisorsAndTexts) {
    struct Row {
        int code;
        // The number of PSI in one unit, so small units have small divisors: 0.145038 for
        // kilopascal against 14.504 for bar.
        double divisor;
        const char *axis, *unit;
    } rows[] = {
        {112, 1.0, "Tlak (PSI)", "PSI"},
        {98, 14.504, "Tlak (Bar)", "Bar"},
        {8, 1.42197, "Tlak (MtrH)", "MtrH"},
        {16, 0.145038, "Tlak (KPa)", "KPa"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        const std::optional<PressureUnitInfo> info = LookUpPressureUnit(PressureUnitOfCode(r.code));
        ASSERT_TRUE(info);
        EXPECT_DOUBLE_EQ(info->divisorFromPsi, r.divisor);
        EXPECT_EQ(info->axisTitle, r.axis);
        EXPECT_EQ(info->unitText, r.unit);
    }
    // 97 and 99 surround the bar code 98, and 111 and 113 the PSI code 112, so a lookup by range
    // instead of by exact code would fail.
    for (int code : {0, 1, 97, 99, 111, 113, 255})
        EXPECT_FALSE(LookUpPressureUnit(PressureUnitOfCode(code))) << code;
    // 10 PSI in kilopascal.
    EXPECT_NEAR(10 / LookUpPressureUnit(PressureUnitOfCode(16))->divisorFromPsi, 68.9, 0.05);
}

// The flow-side texts for each unit system, flow unit and graph mode.
TEST(UnitTexts, FlowSideByUnitSystemFlowUnitAndGraph) {
    // Reading a row: {1, 2, 'V'} is a metric logger in m³/h on the volume graph. Label and volume
    // curve carry Metru³ with M³/h as the associated unit, and the flow curve has the same two the
    // other way round.
    struct Case {
        int metric, flowUnit;
        char graph; // 'F' flow, 'V' volume, 'P' pressure alone
        // flow axis, volume axis, label, flow y, flow z, volume y, volume z ("-" = unchanged)
        const char* expected[7];
    } cases[] = {
        // clang-format off
        {1, 0, 'F', {"Prutok (litr/min)", "Litry", "l/min", "l/min", "Litry", "-", "-"}},
        {1, 1, 'F', {"Prutok (litr/sec)", "Litry", "l/s ", "l/s ", "Litry", "-", "-"}},
        {1, 2, 'F', {"Prutok (M³/h)", "Metru³", "M³/h ", "M³/h ", "Metru³", "-", "-"}},
        {1, 3, 'F', {"Prutok (galon/min)", "Galony", "GPM ", "GPM ", "Galony", "-", "-"}},
        // The volume graph names the volume beside the flow display.
        {1, 0, 'V', {"Prutok (litr/min)", "Litry", "Litry", "l/min", "Litry", "Litry", "l/min"}},
        {1, 1, 'V', {"Prutok (litr/sec)", "Litry", "Litry", "l/s ", "Litry", "Litry", "l/s "}},
        {1, 2, 'V', {"Prutok (M³/h)", "Metru³", "Metru³", "M³/h ", "Metru³", "Metru³", "M³/h "}},
        {1, 3, 'V', {"Prutok (galon/min)", "Galony", "Galony", "GPM ", "Galony", "Galony", "GPM "}},
        // Pressure alone: the flow label is left alone.
        {1, 2, 'P', {"Prutok (M³/h)", "Metru³", "-", "M³/h ", "Metru³", "-", "-"}},
        // An unknown flow unit changes no flow text, except in the volume graph.
        {1, 7, 'F', {"-", "-", "-", "-", "-", "-", "-"}},
        {1, 7, 'V', {"-", "-", "Litry", "-", "-", "Litry", "l/min"}},
        // A US logger: gallons whatever the flow unit; associated units left alone.
        {0, 0, 'F', {"Prutok (galon/min)", "Galony", "GPM", "GPM", "-", "Galony", "-"}},
        {0, 2, 'V', {"Prutok (galon/min)", "Galony", "Galony", "GPM", "-", "Galony", "-"}},
        {0, 9, 'P', {"Prutok (galon/min)", "Galony", "-", "GPM", "-", "Galony", "-"}},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "metric " << c.metric << " flow unit " << c.flowUnit
                                        << " graph " << c.graph);
        // The letter becomes two flags, flow graph and volume graph; 'P' sets neither, which is
        // how pressure alone is expressed.
        const UnitTexts t =
            ComputeUnitTexts({c.metric, FlowUnitOfCode(c.flowUnit), PressureUnitBar}, c.graph == 'F', c.graph == 'V');
        EXPECT_EQ(Shown(t.flowAxisTitle), U8(c.expected[0]));
        EXPECT_EQ(Shown(t.volumeAxisTitle), U8(c.expected[1]));
        // The one label follows the graph: the flow unit in the flow graph, the volume name in the
        // volume graph, untouched for pressure alone. A US logger's text is "GPM" without the
        // trailing blank that metric unit 3 has.
        EXPECT_EQ(Shown(t.flowUnitLabel), U8(c.expected[2]));
        EXPECT_EQ(Shown(t.flowCurveUnit), U8(c.expected[3]));
        EXPECT_EQ(Shown(t.flowCurveAssociatedUnit), U8(c.expected[4]));
        // With metric 1 the volume curve is named in the volume graph only, but for a US logger in
        // all three modes.
        EXPECT_EQ(Shown(t.volumeCurveUnit), U8(c.expected[5]));
        EXPECT_EQ(Shown(t.volumeCurveAssociatedUnit), U8(c.expected[6]));
    }
}

TEST(UnitTexts, PressureSideByCode) {
    struct Case {
        int code;
        const char *axis, *unit;
    } cases[] = {
        {112, "Tlak (PSI)", "PSI"},
        {98, "Tlak (Bar)", "Bar"},
        {8, "Tlak (MtrH)", "MtrH"},
        {16, "Tlak (KPa)", "KPa"},
        {0, "-", "-"},
        {99, "-", "-"},
    };
    // The same rows are expected under both unit systems, since the pressure texts depend on the
    // pressure code alone. Codes 0 and 99 have no entry and leave both texts as they were.
    for (int metric : {0, 1})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "metric " << metric << " code " << c.code);
            const UnitTexts t = ComputeUnitTexts({metric, FlowUnitLitresPerMinute, PressureUnitOfCode(c.code)}, true, false);
            EXPECT_EQ(Shown(t.pressureAxisTitle), c.axis);
            EXPECT_EQ(Shown(t.pressureUnit), c.unit);
        }
}

// The unit sets only the number of decimals: none for 0, two for 1 and 2, one for 3, and an
// unknown code is treated like 0. The value itself isn't converted: 12.6 in unit 1 reads 12.60,
// not 12.6 / 60 = 0.21.
TEST(FlowReading, FormatFollowsTheFlowUnit) {
    struct Case {
        double value;
        int flowUnit;
        const char* text;
    } cases[] = {
        {12.6, 0, "13"},    {12.4, 0, "12"},    {0, 0, "0"},          {12.6, 1, "12.60"},
        {0.126, 1, "0.13"}, {3.456, 2, "3.46"}, {264.17, 3, "264.2"}, {0.04, 3, "0.0"},
        {12.6, 7, "13"},    {-1.5, 1, "-1.50"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFlowReading(c.value, FlowUnitOfCode(c.flowUnit)), c.text)
            << c.value << " in unit " << c.flowUnit;
}

} // namespace
