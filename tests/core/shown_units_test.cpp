// A recording's values in another flow unit than they were stored in: the factors, the volume
// beside each flow unit, when the values stay as stored, and the labels that go with them.
#include "units/ExactUnits.h"
#include "units/ShownUnits.h"
#include "units/UnitLabels.h"
#include "units/UnitTexts.h"

#include <gtest/gtest.h>

namespace {

wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}

constexpr double kGallon = 3.785411784; // litres

TEST(ShownUnits, EveryStoredUnitInEveryFlowUnit) {
    struct Case {
        int32_t metric, stored, shown;
        bool converted;
        double flowFactor, volumeFactor;
        VolumeUnit volume;
        const char *csvFlow, *csvVolume, *axis, *volumeWord;
    };
    const VolumeUnit L = VolumeUnit::Litre, M3 = VolumeUnit::CubicMetre, G = VolumeUnit::Gallon;
    const Case cases[] = {
        // Stored in L/min.
        {1, 0, 0, false, 1, 1, L, "L/min", "L", "Prutok (litr/min)", "Litry"},
        {1, 0, 1, true, 1 / 60.0, 1, L, "L/s", "L", "Prutok (litr/sec)", "Litry"},
        {1, 0, 2, true, 0.06, 0.001, M3, "M³/h", "M³", "Prutok (M³/h)", "Metru³"},
        {1, 0, 3, true, 1 / kGallon, 1 / kGallon, G, "G/min", "G", "Prutok (galon/min)", "Galony"},
        // Stored in m³/h: its volume is in cubic metres.
        {1, 2, 0, true, 1000 / 60.0, 1000, L, "L/min", "L", "Prutok (litr/min)", "Litry"},
        {1, 2, 2, false, 1, 1, M3, "M³/h", "M³", "Prutok (M³/h)", "Metru³"},
        // A metric logger in GPM counts litres: shown in GPM its volume becomes gallons.
        {1, 3, 3, true, 1, 1 / kGallon, G, "G/min", "G", "Prutok (galon/min)", "Galony"},
        {1, 3, 1, true, kGallon / 60, 1, L, "L/s", "L", "Prutok (litr/sec)", "Litry"},
        // A US logger measures US gallons per minute and counts gallons.
        {0, 0, 3, false, 1, 1, G, "G/min", "G", "Prutok (galon/min)", "Galony"},
        {0, 0, 0, true, kGallon, kGallon, L, "L/min", "L", "Prutok (litr/min)", "Litry"},
        // No scale describes these values: they stay as stored, under their own labels.
        {0, 2, 0, false, 1, 1, G, "G/min", "G", "Prutok (galon/min)", "Galony"},
        {1, 7, 3, false, 1, 1, L, "L/min", "L", nullptr, "Litry"},
        // A shown code that names no unit changes nothing.
        {1, 0, 9, false, 1, 1, L, "L/min", "L", "Prutok (litr/min)", "Litry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.metric << " " << c.stored << " in " << c.shown);
        const RecordingUnits stored{c.metric, FlowUnitOfCode(c.stored), PressureUnitBar};
        const ShownUnits shown = ShowFlowIn(stored, FlowUnitOfCode(c.shown));
        EXPECT_EQ(shown.converted, c.converted);
        EXPECT_NEAR(shown.flowFactor, c.flowFactor, 1e-12 * c.flowFactor);
        EXPECT_NEAR(shown.volumeFactor, c.volumeFactor, 1e-12 * c.volumeFactor);
        EXPECT_NEAR(shown.Flow(250.0), 250.0 * c.flowFactor, 1e-9);
        EXPECT_NEAR(shown.Volume(250.0), 250.0 * c.volumeFactor, 1e-9);
        EXPECT_EQ(shown.volume, c.volume);
        EXPECT_EQ(shown.units.pressure, PressureUnitBar);
        const CsvUnitLabels labels = CsvLabels(shown);
        EXPECT_EQ(labels.flow, U8(c.csvFlow));
        EXPECT_EQ(labels.volume, U8(c.csvVolume));
        EXPECT_EQ(labels.pressure, "Bar");
        EXPECT_EQ(GraphUnitTextsOf(shown).volume, U8(c.volumeWord));
        const UnitTexts texts = ComputeUnitTexts(shown.units, true, false);
        if (c.axis) {
            ASSERT_TRUE(texts.flowAxisTitle.has_value());
            EXPECT_EQ(*texts.flowAxisTitle, U8(c.axis));
            EXPECT_EQ(*texts.volumeAxisTitle, U8(c.volumeWord));
        } else {
            EXPECT_FALSE(texts.flowAxisTitle.has_value());
        }
        EXPECT_EQ(VolumeColumnHeader(shown.volume), U8("Množství (") + U8(c.csvVolume) + ")");
    }
}

// A file asked for the unit its values are in keeps them as saved, litres of a metric GPM
// recording included; any other unit converts as the window shows it.
TEST(ShownUnits, AFileKeepsTheStoredValuesInTheirOwnFlowUnit) {
    struct Case {
        int32_t metric, stored, written;
        bool converted;
    };
    const Case cases[] = {
        {1, 0, 0, false}, {1, 3, 3, false}, {0, 0, 3, false}, {1, 7, 0, false},
        {1, 0, 3, true},  {1, 3, 0, true},  {0, 0, 0, true},  {1, 2, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.metric << " " << c.stored << " as " << c.written);
        const RecordingUnits stored{c.metric, FlowUnitOfCode(c.stored), PressureUnitPsi};
        const ShownUnits written = WriteFlowIn(stored, FlowUnitOfCode(c.written));
        EXPECT_EQ(written.converted, c.converted);
        if (!c.converted) {
            EXPECT_EQ(CsvLabels(written).flow, CsvLabels(stored).flow);
            EXPECT_EQ(CsvLabels(written).volume, CsvLabels(stored).volume);
            EXPECT_EQ(written.Flow(12.25), 12.25);
            EXPECT_EQ(written.Volume(12.25), 12.25);
        } else {
            const ShownUnits shown = ShowFlowIn(stored, FlowUnitOfCode(c.written));
            EXPECT_EQ(written.flowFactor, shown.flowFactor);
            EXPECT_EQ(written.volumeFactor, shown.volumeFactor);
        }
    }
    EXPECT_EQ(ReportedFlowUnit(WriteFlowIn({0, FlowUnitLitresPerMinute, PressureUnitPsi},
                                           FlowUnitGallonsPerMinute)),
              FlowUnitGallonsPerMinute);
}

TEST(ShownUnits, TheSettingsFlowUnitAndFlowsTypedInAnyUnit) {
    EXPECT_EQ(ShownFlowUnitOf({1, FlowUnitCubicMetresPerHour, PressureUnitBar}),
              FlowUnitCubicMetresPerHour);
    EXPECT_EQ(ShownFlowUnitOf({0, FlowUnitLitresPerMinute, PressureUnitBar}),
              FlowUnitGallonsPerMinute); // a US logger's unit 0
    EXPECT_EQ(ShownFlowUnitOf({1, FlowUnitOfCode(7), PressureUnitBar}), FlowUnitLitresPerMinute);

    const RecordingUnits litres{1, FlowUnitLitresPerMinute, PressureUnitBar};
    const RecordingUnits usGallons{0, FlowUnitLitresPerMinute, PressureUnitBar};
    EXPECT_DOUBLE_EQ(*FlowIntoRecording(600, FlowUnitGallonsPerMinute, litres), 600 * kGallon);
    EXPECT_DOUBLE_EQ(*FlowIntoRecording(6, FlowUnitCubicMetresPerHour, litres), 100);
    EXPECT_DOUBLE_EQ(*FlowIntoRecording(600, FlowUnitGallonsPerMinute, usGallons), 600);
    EXPECT_EQ(*FlowIntoRecording(12.5, FlowUnitLitresPerMinute, litres), 12.5);
    EXPECT_FALSE(FlowIntoRecording(1, FlowUnitLitresPerMinute,
                                   {0, FlowUnitCubicMetresPerHour, PressureUnitBar}));
    EXPECT_FALSE(FlowIntoRecording(1, FlowUnitOfCode(5), litres));
}

} // namespace
