// The hydrant flow test on recordings built here: a known static level, the valve opening, a
// flowing plateau with noise, the valve closing and the recovery; in every unit, with every
// reason for no answer, and with spans set by hand.
#include "AnalysisRecordings.h"
#include "analysis/FlowTest.h"
#include "analysis/FlowTestText.h"
#include "analysis/SupplyCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The test's own factors, written out rather than taken from the code under test.
constexpr double litresPerGallon = 3.785411784;
constexpr double psiPerBar = 14.503774;
constexpr double barPerMetreOfWater = 0.0980665;

double PsiIn(double psi, int pressureCode) {
    switch (pressureCode) {
    case 98:
        return psi / psiPerBar;
    case 16:
        return psi / psiPerBar * 100.0;
    case 8:
        return psi / psiPerBar / barPerMetreOfWater;
    default:
        return psi;
    }
}

double GpmIn(double gpm, int flowUnit) {
    const double lpm = gpm * litresPerGallon;
    switch (flowUnit) {
    case 1:
        return lpm / 60.0;
    case 2:
        return lpm * 0.06;
    case 3:
        return gpm;
    default:
        return lpm;
    }
}

// A stretch of samples going from (gpm0, psi0) towards (gpm1, psi1): a ramp leaves out both
// ends, a level (equal ends) holds its values, with noise when `noisy`. The noise runs through
// 0, +2 %, −2 %, +1 %, −1 % of flow (a quarter of that of pressure), so that the median of whole
// cycles is the level itself.
struct Segment {
    int samples;
    double gpm0, gpm1;
    double psi0, psi1;
    bool noisy = true;
};

Storage Build(const std::vector<Segment>& segments, int pressureCode = 112, int flowUnit = 3,
              int metric = 1) {
    const double noise[] = {0, 0.02, -0.02, 0.01, -0.01};
    std::vector<SampleRow> rows;
    for (const Segment& s : segments) {
        for (int k = 0; k < s.samples; ++k) {
            double gpm = s.gpm0, psi = s.psi0;
            if (s.gpm0 != s.gpm1 || s.psi0 != s.psi1) {
                const double x = (k + 1.0) / (s.samples + 1.0);
                gpm = s.gpm0 + (s.gpm1 - s.gpm0) * x;
                psi = s.psi0 + (s.psi1 - s.psi0) * x;
            } else if (s.noisy) {
                gpm *= 1 + noise[k % 5];
                psi *= 1 + noise[k % 5] / 4;
            }
            const float t = static_cast<float>(rows.size() + 1);
            rows.push_back({t, static_cast<float>(GpmIn(gpm, flowUnit)),
                            static_cast<float>(PsiIn(psi, pressureCode)), 0});
        }
    }
    return RecordingOf(rows, 1000, flowUnit, static_cast<uint8_t>(pressureCode), metric);
}

// The worked example: 65 psi static, 800 US gal/min at 50 psi residual. Samples 0–19 static,
// 24–83 flowing.
std::vector<Segment> Example(double staticPsi = 65, double residualPsi = 50, double gpm = 800) {
    return {{20, 0, 0, staticPsi, staticPsi},
            {4, 0, gpm, staticPsi, residualPsi},
            {60, gpm, gpm, residualPsi, residualPsi},
            {4, gpm, 0, residualPsi, staticPsi + 5},
            {20, 0, 0, staticPsi, staticPsi}};
}

double Expected(double gpm, double staticPsi, double residualPsi, double targetPsi) {
    return gpm * std::pow((staticPsi - targetPsi) / (staticPsi - residualPsi), 0.54);
}

void ExpectSpan(const std::optional<SampleSpan>& span, int first, int last) {
    ASSERT_TRUE(span);
    EXPECT_EQ(span->first, first);
    EXPECT_EQ(span->last, last);
    EXPECT_DOUBLE_EQ(span->startTime, first + 1);
    EXPECT_DOUBLE_EQ(span->endTime, last + 1);
}

} // namespace

TEST(FlowTest, WorkedExample) {
    const FlowTestResult r = AnalyseFlowTest(Build(Example()));
    ASSERT_TRUE(r.Ok()) << FlowTestProblemText(r.problem);
    EXPECT_NEAR(r.staticPressure, 65, 1e-4);
    EXPECT_NEAR(r.residualPressure, 50, 1e-4);
    EXPECT_NEAR(r.testFlow, 800, 1e-3);
    EXPECT_NEAR(r.targetResidual, 20, 1e-12);
    EXPECT_NEAR(r.availableFlowGpm, 1447.9, 0.05);
    EXPECT_NEAR(r.availableFlow, r.availableFlowGpm, 1e-9);
    EXPECT_EQ(r.hydrantClass, HydrantClass::A);
    // The ramps are left out: the spans are the level stretches.
    ExpectSpan(r.staticSpan, 0, 19);
    ExpectSpan(r.flowSpan, 24, 83);
}

TEST(FlowTest, EveryPressureAndFlowUnitGivesTheSameAnswer) {
    const double gpm = Expected(800, 65, 50, 20);
    for (int pressureCode : {98, 112, 8, 16}) {
        for (int flowUnit : {0, 1, 2, 3}) {
            SCOPED_TRACE(testing::Message()
                         << "pressure " << pressureCode << ", flow " << flowUnit);
            const FlowTestResult r = AnalyseFlowTest(Build(Example(), pressureCode, flowUnit));
            ASSERT_TRUE(r.Ok()) << FlowTestProblemText(r.problem);
            EXPECT_NEAR(r.staticPressure / PsiIn(65, pressureCode), 1, 1e-6);
            EXPECT_NEAR(r.residualPressure / PsiIn(50, pressureCode), 1, 1e-6);
            EXPECT_NEAR(r.targetResidual / PsiIn(20, pressureCode), 1, 1e-12);
            EXPECT_NEAR(r.testFlow / GpmIn(800, flowUnit), 1, 1e-6);
            EXPECT_NEAR(r.availableFlowGpm / gpm, 1, 1e-6);
            EXPECT_NEAR(r.availableFlow / GpmIn(gpm, flowUnit), 1, 1e-6);
            EXPECT_EQ(r.hydrantClass, HydrantClass::A);
        }
    }
    // A gallon logger's flow is in US gal/min with flow unit 0; the other units scaled its
    // gallons by litre factors, which leaves values in no unit.
    FlowTestOptions gallons0;
    gallons0.flowUnit = FlowUnitLitresPerMinute;
    const FlowTestResult r = AnalyseFlowTest(Build(Example(), 98, 3, 0), gallons0);
    EXPECT_NEAR(r.availableFlowGpm / gpm, 1, 1e-6);
    FlowTestOptions gallons3;
    gallons3.flowUnit = FlowUnitGallonsPerMinute;
    EXPECT_EQ(AnalyseFlowTest(Build(Example(), 98, 3, 0), gallons3).problem,
              FlowTestProblem::UnknownFlowUnit);
}

TEST(FlowTest, TargetResidualInEveryUnit) {
    struct Case {
        double value;
        PressureScale unit;
        double psi;
    };
    const Case cases[] = {
        {0, PressureScale::Psi, 0},
        {1, PressureScale::Bar, psiPerBar},
        {100, PressureScale::Kilopascal, psiPerBar},
        {0.2, PressureScale::Megapascal, 2 * psiPerBar},
        {10, PressureScale::MetreOfWater, 10 * barPerMetreOfWater * psiPerBar},
    };
    const Storage bar = Build(Example(), 98, 0);
    for (const Case& c : cases) {
        FlowTestOptions o;
        o.targetResidual = c.value;
        o.targetResidualUnit = c.unit;
        const FlowTestResult r = AnalyseFlowTest(bar, o);
        ASSERT_TRUE(r.Ok()) << c.value;
        EXPECT_NEAR(r.targetResidual, c.psi / psiPerBar, 1e-9) << c.value;
        EXPECT_NEAR(r.availableFlowGpm, Expected(800, 65, 50, c.psi), 1e-3) << c.value;
    }
}

TEST(FlowTest, ClassesByAvailableFlow) {
    const std::pair<double, HydrantClass> bounds[] = {
        {5000, HydrantClass::AA},  {1500, HydrantClass::AA},  {1499.99, HydrantClass::A},
        {1000, HydrantClass::A},   {999.99, HydrantClass::B}, {500, HydrantClass::B},
        {499.99, HydrantClass::C}, {0, HydrantClass::C},
    };
    for (const auto& [gpm, c] : bounds)
        EXPECT_EQ(HydrantClassOf(gpm), c) << gpm;
    const std::tuple<HydrantClass, const char*, const char*> names[] = {
        {HydrantClass::AA, "AA", "light blue"},
        {HydrantClass::A, "A", "green"},
        {HydrantClass::B, "B", "orange"},
        {HydrantClass::C, "C", "red"},
    };
    for (const auto& [c, name, colour] : names) {
        EXPECT_EQ(HydrantClassName(c), name);
        EXPECT_EQ(HydrantClassColourName(c), colour);
    }
    // Classes through the whole analysis: 65 / 50 psi, flows giving about 1810, 1086 and 543.
    const std::pair<double, HydrantClass> flows[] = {{1000, HydrantClass::AA},
                                                     {600, HydrantClass::A},
                                                     {300, HydrantClass::B},
                                                     {200, HydrantClass::C}};
    for (const auto& [gpm, c] : flows)
        EXPECT_EQ(AnalyseFlowTest(Build(Example(65, 50, gpm))).hydrantClass, c) << gpm;
}

TEST(FlowTest, UnsteadyEndsOfTheStaticSpanAreLeftOut) {
    // The pressure builds up over the first three samples, and the valve cracks (a little flow,
    // the pressure sags) just before it opens.
    const Storage r = Build({{3, 0, 0, 0, 65},
                             {20, 0, 0, 65, 65},
                             {1, 20, 20, 58, 58, false},
                             {4, 0, 800, 65, 50},
                             {60, 800, 800, 50, 50},
                             {4, 800, 0, 50, 65}});
    const FlowTestResult result = AnalyseFlowTest(r);
    ASSERT_TRUE(result.Ok());
    ExpectSpan(result.staticSpan, 3, 22);
    ExpectSpan(result.flowSpan, 28, 87);
    EXPECT_NEAR(result.staticPressure, 65, 1e-4);
}

TEST(FlowTest, SpansSetByHandReplaceTheDetectedOnes) {
    // Two flowing levels: 800 gal/min for 60 s, then 400 gal/min at 58 psi for 30 s; the
    // static pressure after the test has settled at 66 psi.
    const Storage r = Build({{20, 0, 0, 65, 65},
                             {4, 0, 800, 65, 50},
                             {60, 800, 800, 50, 50},
                             {30, 400, 400, 58, 58},
                             {4, 400, 0, 58, 66},
                             {20, 0, 0, 66, 66}});
    const FlowTestResult detected = AnalyseFlowTest(r);
    ASSERT_TRUE(detected.Ok());
    ExpectSpan(detected.flowSpan, 24, 83);

    FlowTestOptions o;
    o.flowSpan = TimeSpan{85, 114};    // samples 84–113
    o.staticSpan = TimeSpan{138, 119}; // either order; samples 118–137
    const FlowTestResult byHand = AnalyseFlowTest(r, o);
    ASSERT_TRUE(byHand.Ok()) << FlowTestProblemText(byHand.problem);
    ExpectSpan(byHand.flowSpan, 84, 113);
    ExpectSpan(byHand.staticSpan, 118, 137);
    EXPECT_NEAR(byHand.testFlow, 400, 1e-3);
    EXPECT_NEAR(byHand.residualPressure, 58, 1e-4);
    EXPECT_NEAR(byHand.staticPressure, 66, 1e-4);
    EXPECT_NEAR(byHand.availableFlowGpm, Expected(400, 66, 58, 20), 1e-3);

    // One span by hand, the other detected.
    FlowTestOptions staticOnly;
    staticOnly.staticSpan = o.staticSpan;
    const FlowTestResult mixed = AnalyseFlowTest(r, staticOnly);
    ExpectSpan(mixed.flowSpan, 24, 83);
    EXPECT_NEAR(mixed.staticPressure, 66, 1e-4);
}

TEST(FlowTest, EveryReasonWhyThereIsNoAnswer) {
    FlowTestOptions target30;
    target30.targetResidual = 30;
    FlowTestOptions outside;
    outside.flowSpan = TimeSpan{1000, 2000};
    FlowTestOptions staticOutside;
    staticOutside.staticSpan = TimeSpan{-20, -10};
    FlowTestOptions flowSpanWithoutFlow;
    flowSpanWithoutFlow.flowSpan = TimeSpan{1, 20};
    FlowTestOptions unknownUnit;
    unknownUnit.flowUnit = FlowUnitOfCode(7);
    FlowTestOptions staticInFlow; // reaches from the static level into the flowing one
    staticInFlow.staticSpan = TimeSpan{1, 40};
    FlowTestOptions flowFromStart; // the flowing span set by hand over the static level
    flowFromStart.flowSpan = TimeSpan{10, 84};

    struct Case {
        const char* name;
        Storage recording;
        FlowTestOptions options;
        FlowTestProblem problem;
    };
    const Case cases[] = {
        {"empty recording", RecordingOf({}), {}, FlowTestProblem::NoFlowingPhase},
        {"no flow", Build({{30, 0, 0, 65, 65}}), {}, FlowTestProblem::NoFlowingPhase},
        {"flowing from the first sample",
         Build({{60, 800, 800, 50, 50}, {4, 800, 0, 50, 65}, {20, 0, 0, 65, 65}}),
         {},
         FlowTestProblem::NoStaticSpan},
        {"no pressure drop", Build(Example(65, 65)), {}, FlowTestProblem::NoPressureDrop},
        {"pressure rises", Build(Example(65, 70)), {}, FlowTestProblem::NoPressureDrop},
        {"target above static", Build(Example(25, 15)), target30,
         FlowTestProblem::TargetNotBelowStatic},
        {"target equal to static", Build(Example(30, 15)), target30,
         FlowTestProblem::TargetNotBelowStatic},
        {"flowing span beyond the end", Build(Example()), outside, FlowTestProblem::FlowSpanEmpty},
        {"static span before the start", Build(Example()), staticOutside,
         FlowTestProblem::StaticSpanEmpty},
        {"flowing span without flow", Build(Example()), flowSpanWithoutFlow,
         FlowTestProblem::NoFlowingPhase},
        {"unknown flow unit", Build(Example()), unknownUnit, FlowTestProblem::UnknownFlowUnit},
        {"static span into the flowing one", Build(Example()), staticInFlow,
         FlowTestProblem::SpansOverlap},
        {"flowing span over the static one", Build(Example()), flowFromStart,
         FlowTestProblem::SpansOverlap},
    };
    for (const Case& c : cases) {
        const FlowTestResult r = AnalyseFlowTest(c.recording, c.options);
        EXPECT_EQ(r.problem, c.problem) << c.name;
        EXPECT_FALSE(r.Ok()) << c.name;
        EXPECT_FALSE(FlowTestProblemText(r.problem).empty()) << c.name;
        // A target above the static pressure leaves the class, from the flow at 20 psi.
        EXPECT_EQ(r.HasClass(), c.problem == FlowTestProblem::TargetNotBelowStatic) << c.name;
    }
}

// The class always follows the available flow at 20 psi, never the flow at the target the user
// chose: flows at 20 psi half a percent either side of each bound, with the test's residual
// pressure above and below 20 psi and targets above and below it.
TEST(FlowTest, ClassFollowsTheFlowAt20PsiWhateverTheTarget) {
    struct Bound {
        double gpmAt20;
        HydrantClass below, above;
    };
    const Bound bounds[] = {{500, HydrantClass::C, HydrantClass::B},
                            {1000, HydrantClass::B, HydrantClass::A},
                            {1500, HydrantClass::A, HydrantClass::AA}};
    const double staticPsi = 65;
    for (const Bound& b : bounds) {
        for (double side : {-1.0, 1.0}) {
            const double at20 = b.gpmAt20 * (1 + side * 0.005);
            const HydrantClass expected = side < 0 ? b.below : b.above;
            for (double residualPsi : {50.0, 15.0}) {
                // The test flow that gives `at20` at 20 psi on this curve.
                const double gpm = at20 / Expected(1, staticPsi, residualPsi, 20);
                const Storage bar = Build(Example(staticPsi, residualPsi, gpm), 98, 0);
                for (double targetPsi : {10.0, 40.0}) {
                    SCOPED_TRACE(testing::Message() << at20 << " gpm at 20 psi, P_R " << residualPsi
                                                    << ", P_D " << targetPsi);
                    FlowTestOptions o;
                    o.targetResidual = targetPsi;
                    const FlowTestResult r = AnalyseFlowTest(bar, o);
                    ASSERT_TRUE(r.Ok()) << FlowTestProblemText(r.problem);
                    EXPECT_EQ(r.hydrantClass, expected);
                    EXPECT_NEAR(r.flowAt20PsiGpm, at20, 1e-3 * at20 / 100);
                    EXPECT_NEAR(r.twentyPsi, 20 / psiPerBar, 1e-12);
                    EXPECT_NEAR(r.availableFlowGpm,
                                Expected(gpm, staticPsi, residualPsi, targetPsi), 1e-5 * gpm);
                }
            }
        }
    }
}

// A main whose static pressure is not above 20 psi holds 20 psi at no flow: class C, while the
// flow at a lower target is still worked out; a target above the static pressure has no flow but
// keeps the class.
TEST(FlowTest, StaticPressureAtOrBelow20Psi) {
    for (double staticPsi : {18.0, 20.0}) {
        FlowTestOptions low;
        low.targetResidual = 5;
        const FlowTestResult r = AnalyseFlowTest(Build(Example(staticPsi, 10, 3000)), low);
        ASSERT_TRUE(r.Ok()) << staticPsi;
        EXPECT_EQ(r.flowAt20PsiGpm, 0) << staticPsi;
        EXPECT_EQ(r.hydrantClass, HydrantClass::C) << staticPsi;
        EXPECT_NEAR(r.availableFlowGpm, Expected(3000, staticPsi, 10, 5), 0.01) << staticPsi;
    }
    FlowTestOptions high;
    high.targetResidual = 70;
    const FlowTestResult r = AnalyseFlowTest(Build(Example()), high);
    EXPECT_EQ(r.problem, FlowTestProblem::TargetNotBelowStatic);
    EXPECT_TRUE(r.HasClass());
    EXPECT_EQ(r.hydrantClass, HydrantClass::A);
    EXPECT_NEAR(r.flowAt20PsiGpm, 1447.9, 0.05);
    EXPECT_EQ(r.availableFlowGpm, 0);
}

// Every output rounds span times the same way: to the tenth, halves away from zero.
TEST(FlowTest, SpanTimesToTheTenth) {
    const std::pair<double, const char*> cases[] = {
        {1, "1.0"},    {168.5, "168.5"}, {168.04, "168.0"}, {168.96, "169.0"},
        {0.25, "0.3"}, {0.35, "0.4"},    {-0.01, "0.0"},    {86399.95, "86400.0"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(SpanTimeText(seconds), text) << seconds;
}

// A span dragged into the other one is cut back to the sample next to the other span on the
// side where it lay, or left where it was when nothing would remain.
TEST(FlowTest, ASpanDraggedIntoTheOtherIsCutBackOrRefused) {
    // Samples at 1 … 108 s; the flowing span holds samples 24–83 (25–84 s).
    const Storage r = Build(Example());
    const SampleSpan flowing{24, 83, 25, 84};
    const SampleSpan staticSpan{0, 19, 1, 20};
    struct Case {
        const char* name;
        TimeSpan moved, previous;
        const SampleSpan& other;
        SpanFit fit;
        TimeSpan expected;
    };
    const Case cases[] = {
        {"apart", {2, 20}, {1, 20}, flowing, SpanFit::Apart, {2, 20}},
        {"up to the gap", {1, 24.5}, {1, 20}, flowing, SpanFit::Apart, {1, 24.5}},
        {"end into the flow", {1, 168.5}, {1, 20}, flowing, SpanFit::Clipped, {1, 24}},
        {"ends in either order", {50, 1}, {1, 20}, flowing, SpanFit::Clipped, {1, 24}},
        {"after the flow, start into it",
         {60, 108},
         {90, 108},
         flowing,
         SpanFit::Clipped,
         {85, 108}},
        {"wholly inside", {30, 40}, {1, 20}, flowing, SpanFit::Refused, {1, 20}},
        {"flowing span into the static",
         {10, 84},
         {25, 84},
         staticSpan,
         SpanFit::Clipped,
         {21, 84}},
        {"after a span at the very start",
         {1, 30},
         {40, 50},
         SampleSpan{0, 4, 1, 5},
         SpanFit::Clipped,
         {6, 30}},
    };
    for (const Case& c : cases) {
        const FittedSpan f = KeepSpanApart(r, c.moved, c.previous, c.other);
        EXPECT_EQ(f.fit, c.fit) << c.name;
        EXPECT_DOUBLE_EQ(f.span.start, c.expected.start) << c.name;
        EXPECT_DOUBLE_EQ(f.span.end, c.expected.end) << c.name;
    }
    // Cut back, the analysis has its answer again.
    FlowTestOptions o;
    o.staticSpan = KeepSpanApart(r, {1, 168.5}, {1, 20}, flowing).span;
    EXPECT_TRUE(AnalyseFlowTest(r, o).Ok());
}

// Q = 29.83·c·d²·√p in US gal/min from psi and inches, 0.0666·c·d²·√p in L/min from kPa and mm.
TEST(FlowTest, PitotFlowInBothUnitSystems) {
    struct Case {
        double pressure, diameter, coefficient, expected;
        bool si;
    };
    const Case cases[] = {
        {25, 2.5, 0.90, 838.97, false}, // NFPA 291's worked example
        {25, 2.5, 0.80, 745.75, false},
        {16, 4.5, 0.95, 29.83 * 0.95 * 20.25 * 4, false},
        {0, 2.5, 0.90, 0, false},
        {400, 65, 0.90, 0.0666 * 0.9 * 65 * 65 * 20, true},
        {172.369, 63.5, 0.90, 3173.17, true}, // the worked example again, 838.3 US gal/min
    };
    for (const Case& c : cases) {
        const double q = c.si ? PitotFlowLitresPerMinute(c.pressure, c.diameter, c.coefficient)
                              : PitotFlowGpm(c.pressure, c.diameter, c.coefficient);
        EXPECT_NEAR(q, c.expected, 0.01 * std::max(1.0, c.expected / 1000)) << c.pressure;
    }
}

// Outlets add up to the test flow; the residual and static pressures stay the test hydrant's.
TEST(FlowTest, OutletsAddUpToTheTestFlow) {
    const Storage hydrant = Build(Example());
    const Storage other = Build(Example(60, 55, 300));
    FlowTestOptions options;
    FlowOutlet pitot;
    pitot.pitotPressure = 25;
    pitot.diameter = 2.5;
    FlowOutlet metric = pitot;
    metric.pitotPressure = 172.369;
    metric.pitotUnit = PressureScale::Kilopascal;
    metric.diameter = 63.5;
    metric.diameterInMillimetres = true;
    FlowOutlet channel;
    channel.recording = &other;
    options.outlets = {pitot, metric, channel};
    const FlowTestResult r = AnalyseFlowTest(hydrant, options);
    ASSERT_TRUE(r.Ok()) << FlowTestProblemText(r.problem);
    ASSERT_EQ(r.outletFlowsGpm.size(), 3u);
    EXPECT_NEAR(r.outletFlowsGpm[0], 838.97, 0.01);
    EXPECT_NEAR(r.outletFlowsGpm[1], 3173.17 / litresPerGallon, 0.01);
    EXPECT_NEAR(r.outletFlowsGpm[2], 300, 1e-3);
    EXPECT_NEAR(r.testFlow, 838.97 + 3173.17 / litresPerGallon + 300, 0.02);
    EXPECT_NEAR(r.residualPressure, 50, 1e-4);
    EXPECT_NEAR(r.staticPressure, 65, 1e-4);
}

// The 10 % rule on either side, the flow at 0.2 MPa (29.0075 psi) and the required flow.
TEST(FlowTest, DropRuleAndTheFlowAt02MPa) {
    struct Case {
        double residualPsi;
        bool dropWarning;
    };
    for (const Case& c : {Case{59, true}, Case{58.6, true}, Case{58.4, false}, Case{50, false}}) {
        FlowTestOptions options;
        options.requiredFlow = Expected(800, 65, c.residualPsi, 29.0075) - 1;
        const FlowTestResult r = AnalyseFlowTest(Build(Example(65, c.residualPsi)), options);
        ASSERT_TRUE(r.Ok()) << c.residualPsi;
        EXPECT_NEAR(r.pressureDropPercent, 100 * (65 - c.residualPsi) / 65, 1e-4);
        const bool warned = std::count(r.warnings.begin(), r.warnings.end(),
                                       FlowTestWarning::DropBelow10Percent) == 1;
        EXPECT_EQ(warned, c.dropWarning) << c.residualPsi;
        EXPECT_NEAR(r.flowAt02MPa, Expected(800, 65, c.residualPsi, 29.0075), 0.05);
        EXPECT_TRUE(r.requiredMet);
        options.requiredFlow = *options.requiredFlow + 2;
        EXPECT_FALSE(AnalyseFlowTest(Build(Example(65, c.residualPsi)), options).requiredMet);
    }
    // A main that cannot hold 0.2 MPa meets no required flow.
    FlowTestOptions options;
    options.requiredFlow = 0;
    const FlowTestResult low = AnalyseFlowTest(Build(Example(28, 20)), options);
    EXPECT_EQ(low.flowAt02MPa, 0);
    EXPECT_FALSE(low.requiredMet);
}

// A flowing span dragged onto the ramp is no steady flow; the spans found are.
TEST(FlowTest, UnsteadySpansAreWarnedOf) {
    const Storage r = Build(Example());
    auto steady = [](const FlowTestResult& res) {
        return std::count(res.warnings.begin(), res.warnings.end(),
                          FlowTestWarning::FlowNotSteady) == 0;
    };
    EXPECT_TRUE(steady(AnalyseFlowTest(r)));
    FlowTestOptions onRamp;
    onRamp.flowSpan = TimeSpan{22, 60};
    EXPECT_FALSE(steady(AnalyseFlowTest(r, onRamp)));
    FlowTestOptions staticOnRamp;
    staticOnRamp.staticSpan = TimeSpan{1, 23};
    EXPECT_FALSE(steady(AnalyseFlowTest(r, staticOnRamp)));
}

// The line is a measurement up to the tested flow and a projection (dashed) beyond it.
TEST(FlowTest, TheLineIsProjectedBeyondTheTestedFlow) {
    const SupplyCurve curve{65, 50, 800};
    for (const auto& [flow, projected] :
         {std::pair{0.0, false}, {799.9, false}, {800.0, false}, {800.1, true}, {3000.0, true}})
        EXPECT_EQ(curve.Projected(flow), projected) << flow;
    EXPECT_NEAR(curve.DryFlow(), Expected(800, 65, 50, 0), 1e-9);
    const DemandCheck dry = CheckDemand(curve, {3000, 0, 0});
    EXPECT_TRUE(dry.beyondSupply);
    EXPECT_FALSE(dry.adequate);
    EXPECT_FALSE(CheckDemand(curve, {1000, 20, 0}).beyondSupply);

    auto projectedWarning = [](const FlowTestResult& res) {
        return std::count(res.warnings.begin(), res.warnings.end(),
                          FlowTestWarning::ProjectedBeyondTestedFlow) == 1;
    };
    EXPECT_TRUE(projectedWarning(AnalyseFlowTest(Build(Example()))));
    // Drawn down to 15 psi: 20 psi and 0.2 MPa lie on the tested part.
    EXPECT_FALSE(projectedWarning(AnalyseFlowTest(Build(Example(65, 15)))));
}

// The flowing time is the flowing span's length (25–84 s: 59 s); the water used over it comes
// from a recording's volume counter where that counted, else from its flow summed over the
// time, and for a pitot outlet from its flow; in the volume beside the recording's flow unit.
TEST(FlowTest, WaterUsedAndFlowingTime) {
    // A counter rising by `step` a sample, whatever the flow says: it is read as it counted.
    auto counting = [](Storage s, float step) {
        for (size_t i = 0; i < s.volume.size(); ++i)
            s.volume[i] = step * static_cast<float>(i);
        return s;
    };
    const Storage counted = counting(Build(Example(60, 55, 300)), 20); // 1180 L over the span
    const Storage pitotLogger = Build({{20, 0, 0, 0, 0},
                                       {4, 0, 0, 0, 25},
                                       {60, 0, 0, 25, 25, false},
                                       {4, 0, 0, 25, 0},
                                       {20, 0, 0, 0, 0}});
    FlowOutlet typed;
    typed.pitotPressure = 25;
    typed.diameter = 2.5; // 838.97 US gal/min
    FlowOutlet channel;
    channel.recording = &counted;
    FlowOutlet recordedPitot = typed;
    recordedPitot.recording = &pitotLogger;
    recordedPitot.pitotRecorded = true;
    FlowTestOptions outlets;
    outlets.outlets = {typed, channel};
    FlowTestOptions pitotOnly;
    pitotOnly.outlets = {recordedPitot};
    FlowTestOptions gallonLogger;
    gallonLogger.flowUnit = FlowUnitLitresPerMinute;

    const double minutes = 59.0 / 60.0;
    const double pitotLitres = 838.97 * minutes * litresPerGallon;
    struct Case {
        const char* name;
        Storage recording;
        FlowTestOptions options;
        VolumeUnit unit;
        double water;
        double tolerance;
    };
    const Case cases[] = {
        {"flow summed, no counter",
         Build(Example()),
         {},
         VolumeUnit::Litre,
         800 * minutes * litresPerGallon,
         1.0},
        {"the counter", counting(Build(Example()), 50), {}, VolumeUnit::Litre, 59 * 50, 1e-3},
        {"a counter of cubic metres",
         counting(Build(Example(), 98, 2), 0.05f),
         {},
         VolumeUnit::CubicMetre,
         59 * 0.05,
         1e-5},
        {"a gallon logger", Build(Example(), 98, 3, 0), gallonLogger, VolumeUnit::Gallon,
         800 * minutes, 0.3},
        {"a typed pitot and another logger's counter", Build(Example()), outlets, VolumeUnit::Litre,
         pitotLitres + 59 * 20, 0.1},
        {"a recorded pitot", Build(Example()), pitotOnly, VolumeUnit::Litre, pitotLitres, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FlowTestResult r = AnalyseFlowTest(c.recording, c.options);
        ASSERT_TRUE(r.Ok()) << FlowTestProblemText(r.problem);
        EXPECT_DOUBLE_EQ(r.flowingSeconds, 59);
        EXPECT_EQ(r.volumeUnit, c.unit);
        EXPECT_NEAR(r.waterUsed, c.water, c.tolerance);
    }
}

// The test hydrant's logger measured pressure alone (its flow channel reads nothing, or a
// stray pulse): the flowing band comes from the flow of the outlet another logger measured,
// lined up by the clocks and the offset, or from a logger's pitot pressure; spans set by hand
// still win. The spans are the worked example's: static samples 0–19, flowing 24–83.
TEST(FlowTest, FlowingBandFoundFromAnOutletsRecording) {
    auto withoutFlow = [](Storage s, float pulse) {
        std::fill(s.flow.begin(), s.flow.end(), 0.0f);
        s.flow[40] = pulse;
        return s;
    };
    const Storage pressureOnly = withoutFlow(Build(Example()), 0);
    const Storage strayPulse = withoutFlow(Build(Example()), 20);
    const Storage meter = Build(Example());
    // Started 10 s after the test hydrant's logger: its flow rises 10 s earlier on its own clock.
    const std::vector<Segment> early = {{10, 0, 0, 65, 65},
                                        {4, 0, 800, 65, 50},
                                        {60, 800, 800, 50, 50},
                                        {4, 800, 0, 50, 70},
                                        {30, 0, 0, 65, 65}};
    Storage later = Build(early);
    later.start = meter.start + wxTimeSpan::Seconds(10);
    const Storage behind = Build(early); // the same start, its clock 10 s behind
    const Storage pitotLogger = Build({{20, 0, 0, 0, 0},
                                       {4, 0, 0, 0, 25},
                                       {60, 0, 0, 25, 25, false},
                                       {4, 0, 0, 25, 0},
                                       {20, 0, 0, 0, 0}});
    auto outlet = [](const Storage& r, double offset = 0, bool pitot = false) {
        FlowOutlet o;
        o.recording = &r;
        o.clockOffset = offset;
        o.pitotRecorded = pitot;
        o.diameter = 2.5;
        return o;
    };
    struct Case {
        const char* name;
        const Storage& test;
        FlowOutlet outlet;
        std::optional<TimeSpan> flowSpan;
        int flowFirst, flowLast;
        double gpm;
    };
    const Case cases[] = {
        {"another logger's flow", pressureOnly, outlet(meter), {}, 24, 83, 800},
        {"beside a stray pulse", strayPulse, outlet(meter), {}, 24, 83, 800},
        {"lined up by the clocks", pressureOnly, outlet(later), {}, 24, 83, 800},
        {"lined up by the offset", pressureOnly, outlet(behind, -10), {}, 24, 83, 800},
        {"a logger's pitot pressure",
         pressureOnly,
         outlet(pitotLogger, 0, true),
         {},
         24,
         83,
         838.97},
        {"the flowing span by hand", pressureOnly, outlet(meter), TimeSpan{30, 60}, 29, 59, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowTestOptions o;
        o.outlets = {c.outlet};
        o.flowSpan = c.flowSpan;
        const FlowTestResult r = AnalyseFlowTest(c.test, o);
        ASSERT_TRUE(r.Ok()) << FlowTestProblemText(r.problem);
        ExpectSpan(r.staticSpan, 0, 19);
        ExpectSpan(r.flowSpan, c.flowFirst, c.flowLast);
        EXPECT_NEAR(r.testFlow, c.gpm, 0.01);
        EXPECT_NEAR(r.staticPressure, 65, 1e-4);
        EXPECT_NEAR(r.residualPressure, 50, 1e-4);
    }
    // The static span by hand wins too; without an outlet's recording there is no flow to go by.
    FlowTestOptions byHand;
    byHand.outlets = {outlet(meter)};
    byHand.staticSpan = TimeSpan{90, 108};
    ExpectSpan(AnalyseFlowTest(pressureOnly, byHand).staticSpan, 89, 107);
    FlowTestOptions typed;
    typed.outlets = {outlet(meter)};
    typed.outlets[0].recording = nullptr;
    typed.outlets[0].pitotPressure = 25;
    EXPECT_EQ(AnalyseFlowTest(pressureOnly, typed).problem, FlowTestProblem::NoFlowingPhase);
}
