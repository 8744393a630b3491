// The factors samples are stored with, and the exact relations between units.
#include "units/ExactUnits.h"
#include "units/Units.h"

#include <gtest/gtest.h>

namespace {

// Pins two families of conversions with literal numbers: the rounded factors picked by unit code,
// and closer ones picked by scale. They disagree in the last digits, 14.504 against 14.503774 PSI
// to the bar, so an expected value of one family can't be reused for the other. The last test
// joins them: it takes values labelled with a unit code back to PSI and L/min through the closer
// factors.
TEST(StoredUnits, FlowPressureAndVolumeFactors) {
    EXPECT_EQ(FlowFromLitresPerMinute(100, FlowUnitLitresPerMinute), 100);
    // EXPECT_EQ wants exactly 1.5, so a division by 60 that rounds differently fails here, while
    // the two checks below allow 4 ULPs.
    EXPECT_EQ(FlowFromLitresPerMinute(90, FlowUnitLitresPerSecond), 1.5);
    EXPECT_DOUBLE_EQ(FlowFromLitresPerMinute(100, FlowUnitCubicMetresPerHour), 6);
    EXPECT_DOUBLE_EQ(FlowFromLitresPerMinute(100, FlowUnitGallonsPerMinute), 26.4172);
    EXPECT_EQ(FlowFromLitresPerMinute(100, FlowUnitOfCode(4)), 0); // no unit, no flow

    EXPECT_EQ(PressureFromPsi(14.504, PressureUnitBar), 1);
    EXPECT_DOUBLE_EQ(PressureFromPsi(1.42197, PressureUnitMetresOfWater), 1);
    // 10 / 0.145038 is about 68.947, only just inside the 0.05 allowed around 68.9.
    EXPECT_NEAR(PressureFromPsi(10, PressureUnitKilopascal), 68.9, 0.05);
    EXPECT_EQ(PressureFromPsi(12.5, PressureUnitPsi), 12.5);
    EXPECT_EQ(PressureFromPsi(12.5, PressureUnitOfCode(42)), 12.5); // another code leaves PSI

    EXPECT_EQ(VolumeDivisor(FlowUnitCubicMetresPerHour), 1000);
    for (int code : {0, 1, 3})
        EXPECT_EQ(VolumeDivisor(FlowUnitOfCode(code)), 1) << code;
    // An unknown code gives a result that reads as false, not a divisor of 1, so a caller has to
    // test it before dividing.
    EXPECT_FALSE(VolumeDivisor(FlowUnitOfCode(4)));

    EXPECT_EQ(VolumeUnitFor(1, FlowUnitCubicMetresPerHour), VolumeUnit::CubicMetre);
    EXPECT_EQ(VolumeUnitFor(1, FlowUnitGallonsPerMinute), VolumeUnit::Litre); // GPM converts the flow only
    // Metric 0 decides before the flow unit does: gallons, although the flow code says litres.
    EXPECT_EQ(VolumeUnitFor(0, FlowUnitLitresPerMinute), VolumeUnit::Gallon);
}

// Bit n of the logger's code stands for flow unit code n: 4 is 1 << 2 and gives unit 2, cubic
// metres per hour.
TEST(StoredUnits, LoggerFlowCodeIsOneBitPerUnit) {
    EXPECT_EQ(FlowUnitFromLoggerCode(1), FlowUnitLitresPerMinute);
    EXPECT_EQ(FlowUnitFromLoggerCode(2), FlowUnitLitresPerSecond);
    EXPECT_EQ(FlowUnitFromLoggerCode(4), FlowUnitCubicMetresPerHour);
    EXPECT_EQ(FlowUnitFromLoggerCode(8), FlowUnitGallonsPerMinute);
    // Exactly one of the four low bits must be set: 3 and 5 have two, 16 lies above them and 0 has
    // none.
    for (int code : {0, 3, 5, 16, 255})
        EXPECT_FALSE(FlowUnitFromLoggerCode(static_cast<uint8_t>(code))) << code;
}

TEST(ExactUnits, DefiningRelations) {
    using P = PressureScale;
    EXPECT_DOUBLE_EQ(ConvertPressure(1, P::Bar, P::Psi), 14.503774);
    EXPECT_DOUBLE_EQ(ConvertPressure(1, P::MetreOfWater, P::Bar), 0.0980665);
    EXPECT_DOUBLE_EQ(ConvertPressure(1, P::Megapascal, P::Kilopascal), 1000);
    EXPECT_DOUBLE_EQ(ConvertPressure(250, P::Kilopascal, P::Bar), 2.5);
    // Chains the two relations above: 10 m of water is 0.980665 bar, and each bar is 14.503774
    // PSI.
    EXPECT_DOUBLE_EQ(ConvertPressure(10, P::MetreOfWater, P::Psi), 0.980665 * 14.503774);

    using F = FlowScale;
    EXPECT_DOUBLE_EQ(ConvertFlow(1, F::UsGallonsPerMinute, F::LitresPerMinute), 3.785411784);
    EXPECT_DOUBLE_EQ(ConvertFlow(1, F::LitresPerSecond, F::LitresPerMinute), 60);
    // 6 m³/h is 6000 litres in 60 minutes, so 100 L/min.
    EXPECT_DOUBLE_EQ(ConvertFlow(6, F::CubicMetresPerHour, F::LitresPerMinute), 100);
    EXPECT_DOUBLE_EQ(ConvertFlow(1000, F::UsGallonsPerMinute, F::LitresPerSecond),
                     3785.411784 / 60);

    EXPECT_DOUBLE_EQ(ConvertVolume(2, VolumeUnit::CubicMetre, VolumeUnit::Litre), 2000);
    EXPECT_DOUBLE_EQ(ConvertVolume(3.785411784, VolumeUnit::Litre, VolumeUnit::Gallon), 1);
}

TEST(ExactUnits, RoundTripsReturnTheValue) {
    const PressureScale pressures[] = {PressureScale::Psi, PressureScale::Bar,
                                       PressureScale::MetreOfWater, PressureScale::Kilopascal,
                                       PressureScale::Megapascal};
    for (PressureScale a : pressures) {
        EXPECT_EQ(ConvertPressure(7.3, a, a), 7.3); // untouched, not merely close
        // The inner loop runs over the same list, so every ordered pair is tried and a factor
        // wrong in one direction only shows up.
        for (PressureScale b : pressures)
            EXPECT_NEAR(ConvertPressure(ConvertPressure(7.3, a, b), b, a), 7.3, 1e-12);
    }
    const FlowScale flows[] = {FlowScale::LitresPerMinute, FlowScale::LitresPerSecond,
                               FlowScale::CubicMetresPerHour, FlowScale::UsGallonsPerMinute};
    for (FlowScale a : flows) {
        EXPECT_EQ(ConvertFlow(0.1, a, a), 0.1);
        for (FlowScale b : flows)
            EXPECT_NEAR(ConvertFlow(ConvertFlow(0.1, a, b), b, a), 0.1, 1e-15);
    }
}

TEST(ExactUnits, RecordingValuesInPsiAndLitresPerMinute) {
    EXPECT_DOUBLE_EQ(PressureToPsi(4, PressureUnitBar), 4 * 14.503774);
    EXPECT_DOUBLE_EQ(PressureToPsi(100, PressureUnitKilopascal), 14.503774);
    EXPECT_EQ(PressureToPsi(55, PressureUnitPsi), 55);
    EXPECT_EQ(PressureToPsi(55, PressureUnitOfCode(0)), 55); // values of an unknown code stayed in PSI

    // A row reads: 6 with metric 1 and unit 2 is m³/h, so 6 · 1000 / 60 = 100 L/min. An empty
    // optional means the pair has no known scale, and the conversion must say so instead of
    // returning a number.
    struct Case {
        int metric, flowUnit;
        double value;
        std::optional<double> litresPerMinute;
    } cases[] = {
        {1, 0, 250, 250},          {1, 1, 2.5, 150},         {1, 2, 6, 100},
        {1, 3, 100, 378.5411784},  {0, 0, 100, 378.5411784}, // a US logger measures gallons
        {0, 1, 100, std::nullopt}, // its gallons divided by 60: no scale says what that is
        {1, 4, 100, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "metric " << c.metric << " unit " << c.flowUnit);
        const std::optional<double> got = FlowToLitresPerMinute(c.value, c.metric, FlowUnitOfCode(c.flowUnit));
        // Presence is compared first and stops the test on a mismatch, so both optionals hold a
        // value when they are dereferenced below.
        ASSERT_EQ(got.has_value(), c.litresPerMinute.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.litresPerMinute);
        }
    }
}

} // namespace
