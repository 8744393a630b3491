// pulvane-cli flowtest on workspace files written here: a hydrant test of 65 psi static and
// 800 US gal/min at 50 psi residual, recorded by a bar logger and saved in L/min or m³/h.
#include "CliTestSupport.h"
#include "PdfTools.h"
#include "recordings/WorkspaceFile.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>

using namespace clitest;
using Json = nlohmann::json;

namespace {

// The tests state levels in psi and US gal/min, while the recordings hold bar and L/min or m³/h.
// These two factors carry values both ways, so an expected figure and the sample behind it share
// the same rounding: 65 psi is 4.4816 bar and 800 US gal/min is 3028.33 L/min.
constexpr double psiPerBar = 14.503774;
constexpr double litresPerGallon = 3.785411784;

// A stretch of constant flow and pressure. The samples are one second apart, so `samples` is also
// the number of seconds it takes up in the recording.
struct Level {
    int samples;
    double gpm;
    double psi;
};

// Levels joined by four-sample ramps; the levels carry a noise whose median is the level.
// `flowUnit` is the file's flow-unit setting the values are saved in (0 L/min, 2 m³/h).
Storage MakeTest(const std::vector<Level>& levels, int flowUnit,
                 const char* start = "16/04/2024 9:12:30") {
    // The five offsets have the median 0 and the sum 0. A level whose sample count is a multiple
    // of five uses each of them equally often, so its median is the stated value. The offsets
    // multiply the level, so a flow of 0 stays exactly 0 and a static phase shows no stray flow.
    const double noise[] = {0, 0.02, -0.02, 0.01, -0.01};
    // The step from L/min to m³/h is 60 / 1000 = 0.06, so 800 US gal/min is stored as 3028.33 in
    // the one unit and as 181.70 in the other.
    const double perGpm = litresPerGallon * (flowUnit == 2 ? 0.06 : 1.0);
    Storage s(start, 1000, 1, false, 0, 1);
    s.pressureUnit = 98;
    auto add = [&](double gpm, double psi) {
        // Times follow from the number of samples already stored, so the first sample is at 1 s,
        // not 0 s. All the spans expected in the tests are counted from this.
        const float t = static_cast<float>(s.GetSampleCount() + 1);
        s.AddSample(t, static_cast<float>(gpm * perGpm), static_cast<float>(psi / psiPerBar), 0);
    };
    for (size_t l = 0; l < levels.size(); ++l) {
        if (l > 0) {
            // The ramp takes the fractions 0.2, 0.4, 0.6 and 0.8 and leaves out both ends, which
            // belong to the levels. Between levels of 20 and 60 samples it fills seconds 21 to 24,
            // so the second level starts at 25 s. Changing the ramp's length moves every later
            // span the tests expect.
            for (int k = 1; k <= 4; ++k) {
                const double x = k / 5.0;
                add(levels[l - 1].gpm + (levels[l].gpm - levels[l - 1].gpm) * x,
                    levels[l - 1].psi + (levels[l].psi - levels[l - 1].psi) * x);
            }
        }
        // The pressure gets a quarter of the flow's noise: up to 2 % on the flow but 0.5 % on the
        // pressure, about 0.33 psi at 65 psi.
        for (int k = 0; k < levels[l].samples; ++k)
            add(levels[l].gpm * (1 + noise[k % 5]), levels[l].psi * (1 + noise[k % 5] / 4));
    }
    s.SetTitle("Hydrant 12");
    s.flowUnit = flowUnit; // the values were added as they stand, already in that unit
    return s;
}

// Writes a file with a single recording and hands the path back, so a call can stand inside an
// argument list. EXPECT is used because ASSERT needs a function returning void; a failed write is
// recorded and the test goes on with the path.
std::string SaveTest(const std::string& path, const std::vector<Level>& levels, int flowUnit) {
    EXPECT_TRUE(WriteWorkspaceFile(path, {MakeTest(levels, flowUnit)}));
    return path;
}

// Static samples 1–20 s, flowing 25–84 s, recovery 89–108 s.
const std::vector<Level> kExample = {{20, 0, 65}, {60, 800, 50}, {20, 0, 65}};

// The expected flow at a target pressure, from the drop to the target against the drop measured.
// For the example at 20 psi: 800 × (45 / 15)^0.54 = 1447.9 US gal/min. The static pressure must
// lie above the residual and not below the target, or the division or the fractional power gives
// no usable number.
double Available(double gpm, double staticPsi, double residualPsi, double targetPsi) {
    return gpm * std::pow((staticPsi - targetPsi) / (staticPsi - residualPsi), 0.54);
}

} // namespace

TEST_F(CliTest, FlowTestJsonOfTheWorkedExample) {
    const CliRun r = Cli({"flowtest", SaveTest(Path("t.zorq"), kExample, 0), "--json"});
    // This has to stop the test: without a successful run there may be no JSON on stdout, and the
    // parser throws on text it can't read.
    ASSERT_EQ(r.status, kCliOk) << r.err;
    EXPECT_EQ(r.err, "");
    const Json j = Json::parse(r.out);
    // The size is compared as well as each name, so the list is the exact set of top-level keys. A
    // key added to the output fails here until it is listed too.
    const std::vector<std::string> keys = {"staticPressure",
                                           "residualPressure",
                                           "targetResidual",
                                           "pressureUnit",
                                           "testFlow",
                                           "availableFlowAt20Psi",
                                           "availableFlowAt20PsiGpm",
                                           "availableFlow",
                                           "availableFlowGpm",
                                           "flowUnit",
                                           "class",
                                           "colour",
                                           "staticSpan",
                                           "flowSpan",
                                           "outlets",
                                           "pressureDropPercent",
                                           "availableFlowAt02MPa",
                                           "warnings",
                                           "flowingSeconds",
                                           "waterUsed",
                                           "volumeUnit"};
    ASSERT_EQ(j.size(), keys.size());
    for (const std::string& key : keys)
        EXPECT_TRUE(j.contains(key)) << key;
    // The medians cancel the noise, so the tolerances have to cover little more than the samples
    // having been stored as float.
    EXPECT_NEAR(j["staticPressure"].get<double>(), 65 / psiPerBar, 1e-5);
    EXPECT_NEAR(j["residualPressure"].get<double>(), 50 / psiPerBar, 1e-5);
    EXPECT_NEAR(j["targetResidual"].get<double>(), 20 / psiPerBar, 1e-6);
    EXPECT_EQ(j["pressureUnit"], "Bar");
    EXPECT_NEAR(j["testFlow"].get<double>(), 800 * litresPerGallon, 1e-2);
    // Without --residual the target is 20 psi, so availableFlow and availableFlowAt20Psi must
    // agree here. They part as soon as another target is given.
    EXPECT_NEAR(j["availableFlowGpm"].get<double>(), 1447.9, 0.05);
    EXPECT_NEAR(j["availableFlow"].get<double>(), 1447.88 * litresPerGallon, 0.5);
    EXPECT_NEAR(j["availableFlowAt20PsiGpm"].get<double>(), 1447.9, 0.05);
    EXPECT_NEAR(j["availableFlowAt20Psi"].get<double>(), 1447.88 * litresPerGallon, 0.5);
    EXPECT_EQ(j["flowUnit"], "L/min");
    EXPECT_EQ(j["class"], "A");
    EXPECT_EQ(j["colour"], "green");
    // A span is reported by the times of its first and last sample, both included. The ramp
    // seconds 21 to 24 belong to neither span.
    EXPECT_EQ(j["staticSpan"], Json::array({1.0, 20.0}));
    EXPECT_EQ(j["flowSpan"], Json::array({25.0, 84.0}));
    // With no --outlet given, the recording's own flow channel counts as the one outlet.
    ASSERT_EQ(j["outlets"].size(), 1u);
    EXPECT_NEAR(j["outlets"][0]["flowGpm"].get<double>(), 800, 0.05);
    EXPECT_NEAR(j["pressureDropPercent"].get<double>(), 100.0 * 15 / 65, 1e-3);
    // 0.2 MPa is 2 bar or 29.01 psi, so this flow is lower than the one at 20 psi: 800 × (35.99 /
    // 15)^0.54 = 1283.4 US gal/min.
    EXPECT_NEAR(j["availableFlowAt02MPa"].get<double>(),
                Available(800, 65, 50, 0.2 * 10 * psiPerBar) * litresPerGallon, 0.5);
    // The test reached 800 US gal/min and the answer is 1447.9, so it lies beyond the measured
    // part of the curve. The array is compared whole, so a further warning would fail the test.
    EXPECT_EQ(j["warnings"], Json::array({"projected-beyond-tested-flow"}));
}

TEST_F(CliTest, FlowTestTakesTheFlowUnitTheFileWasSavedIn) {
    // Saved in m³/h: the recording's flows are m³/h although it opens with flow unit 0.
    const CliRun r = Cli({"flowtest", SaveTest(Path("t.zorq"), kExample, 2), "--json"});
    ASSERT_EQ(r.status, kCliOk) << r.err;
    const Json j = Json::parse(r.out);
    EXPECT_EQ(j["flowUnit"], "M³/h");
    // The flow is reported in the file's unit, 181.70 m³/h, while the figure in US gal/min must
    // come out the same as for the file in L/min. Reading 181.70 as L/min would make both about 17
    // times too small.
    EXPECT_NEAR(j["testFlow"].get<double>(), 800 * litresPerGallon * 0.06, 1e-3);
    EXPECT_NEAR(j["availableFlowGpm"].get<double>(), 1447.9, 0.05);

    // The page names the same unit and converts from it, not from the flow unit it opened with.
    const std::string pdf = Path("m3h.pdf");
    ASSERT_EQ(Cli({"flowtest", Path("t.zorq"), "--pdf", pdf}).status, kCliOk);
    const std::string page = pdftools::Text(pdf);
    EXPECT_NE(page.find("M³/h"), std::string::npos) << page;
    EXPECT_NE(page.find("1447.9 gpm"), std::string::npos) << page;
}

TEST_F(CliTest, FlowTestResidualInEveryUnitAndSpansByHand) {
    // The levels fall on seconds 1–20, 25–84, 89–118 and 123–142. The last static level is at 66
    // psi rather than 65, so a result shows which static span it was computed from.
    const std::string file =
        SaveTest(Path("t.zorq"), {{20, 0, 65}, {60, 800, 50}, {30, 400, 58}, {20, 0, 66}}, 0);
    // The options added to the command, the flow expected at the target in US gal/min, and the
    // spans expected in the output, which can be narrower than the ones typed.
    struct Case {
        std::vector<std::string> options;
        double gpm;
        double staticSpan[2];
        double flowSpan[2];
    };
    const double bar = 1.5 * psiPerBar;
    // 1.5 bar, 150 kPa and 0.15 MPa are one pressure, 21.76 psi, and must give one flow; 10 mH2O
    // is 14.22 psi. In the last case 143.5:123 is put in order and then reported as 123 to 142,
    // because the last sample is at 142 s.
    const Case cases[] = {
        {{}, Available(800, 65, 50, 20), {1, 20}, {25, 84}},
        {{"--residual", "1.5", "bar"}, Available(800, 65, 50, bar), {1, 20}, {25, 84}},
        {{"--residual", "150", "kPa"}, Available(800, 65, 50, bar), {1, 20}, {25, 84}},
        {{"--residual", "0.15", "MPA"}, Available(800, 65, 50, bar), {1, 20}, {25, 84}},
        {{"--residual", "10", "mh2o"},
         Available(800, 65, 50, 0.980665 * psiPerBar),
         {1, 20},
         {25, 84}},
        {{"--residual", "0", "psi"}, Available(800, 65, 50, 0), {1, 20}, {25, 84}},
        // The second level and the settled pressure after the test, the ends in either order.
        {{"--flow-span", "89:118", "--static-span", "143.5:123"},
         Available(400, 66, 58, 20),
         {123, 142},
         {89, 118}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"flowtest", file, "--json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // The first three arguments are fixed, so a fourth means the case has options. Each such
        // case has at least two, which keeps args[4] in range.
        SCOPED_TRACE(args.size() > 3 ? args[3] + " " + args[4] : "defaults");
        const CliRun r = Cli(args);
        ASSERT_EQ(r.status, kCliOk) << r.err;
        const Json j = Json::parse(r.out);
        // The tolerance grows with the flow, at two millionths of it: about 0.003 for 1447.9 US
        // gal/min.
        EXPECT_NEAR(j["availableFlowGpm"].get<double>(), c.gpm, 2e-3 * c.gpm / 1000);
        EXPECT_EQ(j["staticSpan"], Json::array({c.staticSpan[0], c.staticSpan[1]}));
        EXPECT_EQ(j["flowSpan"], Json::array({c.flowSpan[0], c.flowSpan[1]}));
    }
}

TEST_F(CliTest, FlowTestText) {
    const std::string file = SaveTest(Path("t.zorq"), kExample, 0);
    const CliRun r = Cli({"flowtest", file, "--residual", "1.5", "bar"});
    ASSERT_EQ(r.status, kCliOk) << r.err;
    // The columns are part of what is checked, so the padding after each label matters. The flow
    // at the residual is split into two pieces because its figure is not pinned here, just its
    // label and the pressure it is given at.
    const std::vector<std::string> lines = {
        "File:                     " + file + "\n",
        std::string("Recording:                1 \"Hydrant 12\", 16/04/2024 9:12:30\n"),
        std::string("Static span:              1.0 to 20.0 s (20 samples, found)\n"),
        std::string("Flowing span:             25.0 to 84.0 s (60 samples, found)\n"),
        std::string("Static pressure:          4.48 Bar\n"),
        std::string("Residual pressure:        3.45 Bar\n"),
        std::string("Test flow:                3028.3 L/min (800.0 US gal/min)\n"),
        std::string("Available flow at 20 psi: 5480.9 L/min (1447.9 US gal/min) at 1.38 Bar\n"),
        std::string("Class:                    A (green), by the flow at 20 psi\n"),
        std::string("Flow at the residual:     "),
        std::string("at 1.50 Bar\n"),
    };
    for (const std::string& line : lines)
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin:\n" << r.out;
}

// The class is the flow at 20 psi's, whatever --residual says; text, JSON and the report agree.
TEST_F(CliTest, FlowTestClassIsByTheFlowAt20PsiInEveryOutput) {
    const std::string file = SaveTest(Path("t.zorq"), kExample, 0);
    const std::string pdf = Path("report.pdf");
    const double at40 = Available(800, 65, 50, 40); // 1054.1 US gal/min
    // The two targets lie on either side of 20 psi. At 10 psi the flow is 1613.6 US gal/min, which
    // NFPA 291 would put in class AA, so that pass would show a class taken from the --residual
    // flow. At 40 psi both flows fall in class A.
    for (const char* residual : {"10", "40"}) {
        SCOPED_TRACE(residual);
        const CliRun text = Cli({"flowtest", file, "--residual", residual, "psi", "--pdf", pdf});
        ASSERT_EQ(text.status, kCliOk) << text.err;
        EXPECT_NE(text.out.find("Class:                    A (green)"), std::string::npos);
        const CliRun json = Cli({"flowtest", file, "--residual", residual, "psi", "--json"});
        const Json j = Json::parse(json.out);
        EXPECT_EQ(j["class"], "A");
        EXPECT_NEAR(j["availableFlowAt20PsiGpm"].get<double>(), 1447.9, 0.05);
        const double atResidual = Available(800, 65, 50, std::stod(residual));
        EXPECT_NEAR(j["availableFlowGpm"].get<double>(), atResidual, 0.05);
        EXPECT_NE(text.out.find("Flow at the residual:"), std::string::npos);
        // Each pass writes the report to the same path, so the page has to be read before the next
        // pass replaces it.
        const std::string page = pdftools::Text(pdf);
        for (const std::string& piece : {std::string("1447.9 gpm"), std::string("green")})
            EXPECT_NE(page.find(piece), std::string::npos) << piece << "\n" << page;
    }
    // Ties the figure noted beside at40 to the helper, so the two can't drift apart.
    EXPECT_NEAR(at40, 1054.1, 0.05);
}

// --demand: the pressure the supply still has at the demand flow plus the hose allowance, the
// margin and the verdict, in the recording's units (bar and L/min here) whatever units were
// given; the demand is checked in the report too.
TEST_F(CliTest, FlowTestDemand) {
    const std::string file = SaveTest(Path("t.zorq"), kExample, 0);
    // The curve in psi and US gal/min: P = 65 - 15 (Q / 800)^1.85.
    auto at = [](double gpm) { return 65 - 15 * std::pow(gpm / 800, 1.85); };
    // The arguments as typed, then the demand and hose flow together in US gal/min, the pressure
    // required in psi and the verdict. The checks convert these to L/min and bar.
    struct Case {
        std::vector<std::string> demand;
        double totalGpm;
        double requiredPsi;
        bool adequate;
    };
    // At 600 US gal/min the curve gives 56.2 psi and at 850 it gives 48.2 psi. The hose allowance
    // therefore still passes at 40 psi and fails at 50. 2271.25 L/min is 600 US gal/min again, and
    // 0.4 MPa or 400 kPa is 58.0 psi, more than the supply has at about 850.
    const Case cases[] = {
        {{"--demand", "600", "gpm", "40", "psi"}, 600, 40, true},
        {{"--demand", "600", "gpm", "40", "psi", "--hose", "250", "gpm"}, 850, 40, true},
        {{"--demand", "600", "gpm", "50", "psi", "--hose", "250", "gpm"}, 850, 50, false},
        {{"--demand", "2271.25", "lmin", "2.5", "bar"}, 600, 2.5 * psiPerBar, true},
        // The units as people write them; "US gal/min" is one argument, quoted.
        {{"--demand", "2271.25", "L/min", "2.5", "Bar"}, 600, 2.5 * psiPerBar, true},
        {{"--demand", "600", "US gal/min", "40", "PSI", "--hose", "250", "GPM"}, 850, 40, true},
        {{"--demand", "136.27", "m³/h", "0.4", "MPa", "--hose", "15.77", "L/s"},
         136.27 * 1000 / 60 / litresPerGallon + 15.77 * 60 / litresPerGallon,
         4 * psiPerBar,
         false},
        {{"--demand", "136.27", "m3h", "400", "kPa", "--hose", "15.77", "ls"},
         136.27 * 1000 / 60 / litresPerGallon + 15.77 * 60 / litresPerGallon,
         4 * psiPerBar,
         false},
        {{"--demand", "3000", "gpm", "0", "psi"}, 3000, 0, false}, // past the dry main
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"flowtest", file, "--json"};
        args.insert(args.end(), c.demand.begin(), c.demand.end());
        SCOPED_TRACE(c.demand[1] + " " + c.demand[2]);
        const CliRun r = Cli(args);
        ASSERT_EQ(r.status, kCliOk) << r.err;
        // The object is copied out. A reference would point into the parsed document, a temporary
        // that is gone at the end of this statement.
        const Json d = Json::parse(r.out)["demand"];
        // For 3000 US gal/min the curve falls to about -108 psi, and the pressure reported is 0
        // instead. With 0 psi required the margin is then 0 as well, yet the verdict must be
        // inadequate, so the verdict can't be read from the margin's sign alone.
        const double available = std::max(at(c.totalGpm), 0.0) / psiPerBar;
        EXPECT_NEAR(d["totalFlow"].get<double>(), c.totalGpm * litresPerGallon, 0.5);
        EXPECT_NEAR(d["requiredPressure"].get<double>(), c.requiredPsi / psiPerBar, 1e-5);
        EXPECT_NEAR(d["pressureAvailable"].get<double>(), available, 2e-4);
        EXPECT_NEAR(d["margin"].get<double>(), available - c.requiredPsi / psiPerBar, 2e-4);
        EXPECT_EQ(d["adequate"].get<bool>(), c.adequate);
    }

    const std::string pdf = Path("demand.pdf");
    const CliRun text = Cli({"flowtest", file, "--demand", "600", "gpm", "40", "psi", "--hose",
                             "250", "gpm", "--pdf", pdf});
    ASSERT_EQ(text.status, kCliOk) << text.err;
    // The demand and the hose flow are printed apart, 600 and 250 US gal/min as 2271.2 and 946.4
    // L/min, though they are judged as a sum. Of the margin just the plus sign is pinned.
    for (const char* line :
         {"Demand:                   2271.2 L/min + hose 946.4 L/min at 2.76 Bar\n",
          "Pressure at demand flow:  ", "Margin:                   +",
          "Supply:                   adequate\n"})
        EXPECT_NE(text.out.find(line), std::string::npos) << line << "\nin:\n" << text.out;
    const std::string page = pdftools::Text(pdf);
    EXPECT_NE(page.find("Demand: adequate"), std::string::npos) << page;

    // Without --demand there is no demand object; --hose alone and wrong units are refused.
    const CliRun plain = Cli({"flowtest", file, "--json"});
    EXPECT_FALSE(Json::parse(plain.out).contains("demand"));
    // A hose flow without a demand, an unknown flow unit, an unknown pressure unit, a negative
    // flow, a hose flow that is no number, and a demand without its pressure. All are errors of
    // the command line, so they end in kCliUsage with nothing on stdout.
    const std::vector<std::vector<std::string>> wrong = {
        {"flowtest", file, "--hose", "250", "gpm"},
        {"flowtest", file, "--demand", "600", "furlongs", "40", "psi"},
        {"flowtest", file, "--demand", "600", "gpm", "40", "atm"},
        {"flowtest", file, "--demand", "-600", "gpm", "40", "psi"},
        {"flowtest", file, "--demand", "600", "gpm", "40", "psi", "--hose", "x", "gpm"},
        {"flowtest", file, "--demand", "0.5", "m3h"},
    };
    for (const auto& args : wrong) {
        const CliRun r = Cli(args);
        EXPECT_EQ(r.status, kCliUsage) << args[3];
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CliTest, FlowTestWithoutAnAnswerSaysWhy) {
    // Each file lacks one thing the calculation needs. noFlow stays at 0 flow; noDrop flows at an
    // unchanged 65 psi, which would leave a division by zero; flowing starts with the water
    // already running, and the quiet level after it is not taken as the static span by itself.
    const std::string noFlow = SaveTest(Path("noflow.zorq"), {{30, 0, 65}}, 0);
    const std::string example = SaveTest(Path("t.zorq"), kExample, 0);
    const std::string noDrop = SaveTest(Path("nodrop.zorq"), {{20, 0, 65}, {60, 800, 65}}, 0);
    const std::string flowing = SaveTest(Path("flowing.zorq"), {{60, 800, 50}, {20, 0, 65}}, 0);
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    // These command lines are well formed but can't be answered from the file, so they end in
    // kCliFailure rather than kCliUsage. The example's last sample is at 108 s, so 500:600 holds
    // none, and a target of 70 psi is above its static 65.
    const Case cases[] = {
        {{"flowtest", noFlow}, "noflow.zorq, recording 1: no flowing phase"},
        {{"flowtest", flowing}, "no static span"},
        {{"flowtest", noDrop}, "no pressure drop"},
        {{"flowtest", example, "--residual", "70", "psi"},
         "the target residual pressure is not below the static pressure"},
        {{"flowtest", example, "--flow-span", "500:600"}, "the flowing span holds no sample"},
        {{"flowtest", example, "--static-span", "500:600"}, "the static span holds no sample"},
        {{"flowtest", example, "--recording", "2"}, "holds 1 recording: there is no recording 2"},
        {{"flowtest", Path("missing.zorq")}, "Cannot open File for Reading"},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args);
        ExpectOneLineFailure(r, kCliFailure, c.reason);
        EXPECT_EQ(r.out, "");
    }
}

// --pdf writes the report of the same figures beside the text; a folder that is not there is
// reported and nothing is written.
TEST_F(CliTest, FlowTestWritesThePdfReport) {
    const std::string file = SaveTest(Path("t.zorq"), kExample, 0);
    const std::string pdf = Path("report.pdf");
    const CliRun r = Cli({"flowtest", file, "--pdf", pdf});
    ASSERT_EQ(r.status, kCliOk) << r.err;
    EXPECT_NE(r.out.find("Class:                    A (green)"), std::string::npos) << r.out;
    const std::string info = pdftools::Info(pdf);
    EXPECT_EQ(pdftools::InfoField(info, "Pages"), "1") << info;
    EXPECT_EQ(pdftools::InfoField(info, "Page size"), "595.276 x 841.89 pts (A4)");
    const std::string text = pdftools::Text(pdf);
    // The default page gives pressures in psi and puts US gal/min first with the recording's unit
    // in brackets, although the samples are stored in bar and L/min.
    for (const char* piece : {"Hydrant 12", "16/04/2024 9:12:30", "65.0 psi", "50.0 psi",
                              "1447.9 gpm (5480.9 L/min)", "green"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;

    const std::string nowhere = Path("no-such-folder") + "/report.pdf";
    const CliRun failed = Cli({"flowtest", file, "--pdf", nowhere});
    EXPECT_EQ(failed.status, kCliFailure);
    EXPECT_NE(failed.err.find("Cannot write File"), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("the folder " + Path("no-such-folder") + " does not exist"),
              std::string::npos)
        << failed.err;
    // The first line break is also the last character, so the message is exactly one line.
    EXPECT_EQ(failed.err.find('\n'), failed.err.size() - 1) << failed.err;
    // The figures could be computed, but a report that can't be written fails the whole command,
    // and no text result is printed either.
    EXPECT_EQ(failed.out, "");
    EXPECT_FALSE(std::ifstream(nowhere).good());
}

// --outlet: the test flow is the sum of the outlets, each a pitot reading (NFPA 291's formula
// in either unit system) or the flow channel of a recording of the same file.
TEST_F(CliTest, FlowTestOutletsAddUp) {
    const std::string file = Path("two.zorq");
    // The recordings are numbered from 1 in the order written. The second has its own static and
    // residual pressures, 60 and 55 psi, so a result shows whether they leak into the curve when
    // it serves as an outlet.
    ASSERT_TRUE(WriteWorkspaceFile(
        file, {MakeTest(kExample, 0), MakeTest({{20, 0, 60}, {60, 400, 55}, {20, 0, 60}}, 0)}));
    // 172.369 kPa and 63.5 mm are 25 psi and 2.5 in, but the metric form's rounded constant gives
    // 838.3 US gal/min where the US form gives 838.97. The gap is far above the 0.01 allowed
    // below, so each reading must be worked out in the form its units belong to.
    const double si = 0.0666 * 0.9 * 63.5 * 63.5 * std::sqrt(172.369) / litresPerGallon;
    struct Case {
        std::vector<std::string> outlets;
        std::vector<double> gpm;
    };
    // With no coefficient typed, 0.9 is used: 29.83 × 0.9 × 2.5² × √25 = 838.97. Typing 0.8 scales
    // that by 0.8 / 0.9. The last case mixes both kinds of outlet and names recording 2 first, so
    // it also pins that outlets are reported in the order given.
    const Case cases[] = {
        {{"pitot:25:psi:2.5:in"}, {838.97}},
        {{"pitot:25:psi:2.5:in", "pitot:25:psi:2.5:in:0.8"}, {838.97, 838.97 * 0.8 / 0.9}},
        {{"pitot:172.369:kpa:63.5:mm"}, {si}},
        {{"pitot:1.72369:bar:63.5:mm:0.90"}, {si}},
        {{"recording:1", "recording:2"}, {800, 400}},
        {{"recording:2", "pitot:25:psi:2.5:in", "pitot:16:psi:2.5:in:0.95", "recording:1"},
         {400, 838.97, 29.83 * 0.95 * 6.25 * 4, 800}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"flowtest", file, "--json"};
        for (const std::string& o : c.outlets)
            args.insert(args.end(), {"--outlet", o});
        SCOPED_TRACE(c.outlets[0]);
        const CliRun r = Cli(args);
        ASSERT_EQ(r.status, kCliOk) << r.err;
        const Json j = Json::parse(r.out);
        ASSERT_EQ(j["outlets"].size(), c.gpm.size());
        double sum = 0;
        for (size_t i = 0; i < c.gpm.size(); ++i) {
            EXPECT_NEAR(j["outlets"][i]["flowGpm"].get<double>(), c.gpm[i], 0.01);
            EXPECT_NEAR(j["outlets"][i]["flow"].get<double>(), c.gpm[i] * litresPerGallon, 0.05);
            sum += c.gpm[i];
        }
        EXPECT_NEAR(j["testFlow"].get<double>(), sum * litresPerGallon, 0.1);
        // The outlets change just the test flow; the pressures stay those of the first recording.
        // For 800 + 400 US gal/min the flow at 20 psi is 1200 × (45 / 15)^0.54 = 2171.8.
        EXPECT_NEAR(j["availableFlowAt20PsiGpm"].get<double>(), Available(sum, 65, 50, 20),
                    0.05);
    }
    // Among these are a diameter without its unit, a coefficient of 1.5, a recording number of 0
    // and five outlets, where the cases above accept four. The last two rows check the values of
    // --required and --form in the same way.
    const std::vector<std::vector<std::string>> wrong = {
        {"--outlet", "pitot:25:psi:2.5"},
        {"--outlet", "pitot:25:atm:2.5:in"},
        {"--outlet", "pitot:25:psi:2.5:ft"},
        {"--outlet", "pitot:25:psi:2.5:in:1.5"},
        {"--outlet", "recording:0"},
        {"--outlet", "hose:1"},
        {"--outlet", "recording:1", "--outlet", "recording:1", "--outlet", "recording:1",
         "--outlet", "recording:1", "--outlet", "recording:1"},
        {"--required", "5", "furlongs"},
        {"--form", "din"},
    };
    for (const auto& options : wrong) {
        std::vector<std::string> args{"flowtest", file};
        args.insert(args.end(), options.begin(), options.end());
        const CliRun r = Cli(args);
        EXPECT_EQ(r.status, kCliUsage) << options[1];
        EXPECT_EQ(r.out, "");
    }
    // Recording 3 is a valid way to name an outlet, unlike recording 0, but this file holds two.
    // That is found out from the file, hence kCliFailure and not kCliUsage.
    ExpectOneLineFailure(Cli({"flowtest", file, "--outlet", "recording:3"}), kCliFailure,
                         "there is no recording 3");
}

// The engineer's checks: the 10 % drop on either side, a flowing span dragged onto the ramp,
// the flow at 0.2 MPa against a required flow, and a demand beyond the line's zero.
TEST_F(CliTest, FlowTestChecks) {
    const std::string example = SaveTest(Path("t.zorq"), kExample, 0);
    // The two files straddle the 10 % limit: 65 to 59 psi is a drop of 9.2 %, and 65 to 58 psi is
    // 10.8 %. In the file named low the drop is 50 psi, so the flow at 20 psi is 800 × (45 /
    // 50)^0.54 = 755.8 US gal/min, less than was tested.
    const std::string small = SaveTest(Path("s.zorq"), {{20, 0, 65}, {60, 800, 59}}, 0);
    const std::string enough = SaveTest(Path("e.zorq"), {{20, 0, 65}, {60, 800, 58}}, 0);
    const std::string low = SaveTest(Path("l.zorq"), {{20, 0, 65}, {60, 800, 15}}, 0);
    const double at02 = Available(800, 65, 50, 2 * psiPerBar); // 1283 US gal/min, 80.9 l/s
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> warnings;
    };
    // Seconds 21 to 24 are the ramp. A flowing span from 21 takes in all four of them and a static
    // span to 23 takes in three, and either one raises the same warning. The lists are compared
    // whole and in order.
    const Case cases[] = {
        {{"flowtest", small}, {"drop-below-10-percent", "projected-beyond-tested-flow"}},
        {{"flowtest", enough}, {"projected-beyond-tested-flow"}},
        {{"flowtest", example, "--flow-span", "21:60"},
         {"flow-not-steady", "projected-beyond-tested-flow"}},
        {{"flowtest", example, "--static-span", "1:23"},
         {"flow-not-steady", "projected-beyond-tested-flow"}},
        // Drawn down below 20 psi: every figure lies on the tested part of the line.
        {{"flowtest", low}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        SCOPED_TRACE(args[1] + (args.size() > 3 ? " " + args[2] + " " + args[3] : ""));
        const CliRun r = Cli(args);
        ASSERT_EQ(r.status, kCliOk) << r.err;
        const Json j = Json::parse(r.out);
        EXPECT_EQ(j["warnings"], Json(c.warnings));
        EXPECT_FALSE(j.contains("required"));
    }
    EXPECT_NEAR(Json::parse(Cli({"flowtest", small, "--json"}).out)["pressureDropPercent"]
                    .get<double>(),
                100.0 * 6 / 65, 1e-3);

    // The supply gives 80.97 l/s at 0.2 MPa, so 80 and 82 l/s lie just on either side of it. In
    // the recording's unit they are 4800 and 4920 L/min against 4858.1.
    for (const auto& [required, met] : {std::pair{"80", true}, {"82", false}}) {
        const CliRun r = Cli({"flowtest", example, "--json", "--required", required, "ls"});
        ASSERT_EQ(r.status, kCliOk) << r.err;
        const Json j = Json::parse(r.out);
        EXPECT_NEAR(j["availableFlowAt02MPa"].get<double>(), at02 * litresPerGallon, 0.5);
        EXPECT_NEAR(j["required"]["flow"].get<double>(), std::stod(required) * 60, 1e-3);
        EXPECT_EQ(j["required"]["met"].get<bool>(), met) << required;
        const CliRun text = Cli({"flowtest", example, "--required", required, "ls"});
        EXPECT_NE(text.out.find(std::string("Required at 0.2 MPa:      ") +
                                (met ? "4800.0 L/min, met\n" : "4920.0 L/min, not met\n")),
                  std::string::npos)
            << text.out;
    }

    // Even at 0 psi the curve ends at 800 × (65 / 15)^0.54 = 1765.9 US gal/min, so no pressure is
    // left at 3000. The text then says so and leaves the margin out, while the JSON marks the case
    // with beyondSupply.
    const CliRun dry = Cli({"flowtest", example, "--demand", "3000", "gpm", "0", "psi"});
    ASSERT_EQ(dry.status, kCliOk) << dry.err;
    EXPECT_NE(dry.out.find("Pressure at demand flow:  none: the supply cannot deliver 11356.2 "
                           "L/min"),
              std::string::npos)
        << dry.out;
    EXPECT_EQ(dry.out.find("Margin:"), std::string::npos) << dry.out;
    const Json d = Json::parse(
        Cli({"flowtest", example, "--demand", "3000", "gpm", "0", "psi", "--json"}).out)["demand"];
    EXPECT_TRUE(d["beyondSupply"].get<bool>());

    // --form csn: the page in MPa and l/s with the check at 0.2 MPa and no NFPA class.
    const std::string pdf = Path("csn.pdf");
    // The form changes the page alone: the text on stdout stays in the recording's L/min and bar,
    // while the page shows the same static pressure as 0.448 MPa and the same test flow as 50.47
    // l/s.
    const CliRun csn =
        Cli({"flowtest", example, "--form", "csn", "--required", "80", "ls", "--pdf", pdf});
    ASSERT_EQ(csn.status, kCliOk) << csn.err;
    EXPECT_NE(
        csn.out.find("Flow at 0.2 MPa:          4858.1 L/min (1283.4 US gal/min) at 2.00 Bar"),
        std::string::npos)
        << csn.out;
    const std::string page = pdftools::Text(pdf);
    for (const char* piece : {"by ČSN 73 0873", "0.448 MPa", "50.47 l/s", "80.97 l/s",
                              "Required flow at 0.2 MPa", "80.00 l/s adequate"})
        EXPECT_NE(page.find(piece), std::string::npos) << piece << "\n" << page;
    EXPECT_EQ(page.find("Class by Q_A"), std::string::npos) << page;
}

// A logger on the pitot gauge: the median of its pressure over the flowing span is the pitot
// pressure; its samples are matched to the test hydrant's by the clock, with an offset for a
// logger whose clock is off.
TEST_F(CliTest, FlowTestPitotPressureRecordedByALogger) {
    // The pitot logger has pressure and no flow, and its 25 psi covers seconds 25 to 84 like the
    // hydrant's flow. In `early` the 25 psi covers seconds 15 to 74 of its own time, ten seconds
    // too soon unless the start time or an offset makes up for it.
    const std::vector<Level> pitot = {{20, 0, 0}, {60, 0, 25}, {20, 0, 0}};
    const std::vector<Level> early = {{10, 0, 0}, {60, 0, 25}, {30, 0, 0}};
    // Started 10 s after the test hydrant's logger.
    const Storage later = MakeTest(early, 0, "16/04/2024 9:12:40");
    const std::string file = Path("pitot.zorq");
    // The order sets the numbers used in the cases: 1 is the test hydrant, 2 the pitot logger in
    // step with it, 3 the early one with a later start time, and 4 the same samples with the
    // hydrant's start time.
    ASSERT_TRUE(WriteWorkspaceFile(
        file, {MakeTest(kExample, 0), MakeTest(pitot, 0), later, MakeTest(early, 0)}));
    struct Case {
        std::string outlet;
        bool steady;
    };
    // Recording 4 with @-10 has its second 15 matched to the hydrant's second 25. Without the
    // offset, the span 25 to 84 takes in its ramp at 75 to 78 and zero pressure after that, which
    // is what raises the warning.
    const Case cases[] = {
        {"pitot:recording:2:2.5:in", true},     {"pitot:recording:2:63.5:mm:0.90", true},
        {"pitot:recording:3:2.5:in", true},     // by the clock
        {"pitot:recording:4:2.5:in@-10", true}, // its clock 10 s behind
        {"pitot:recording:4:2.5:in", false},    // taken over the wrong seconds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outlet);
        const CliRun r = Cli({"flowtest", file, "--json", "--outlet", c.outlet});
        ASSERT_EQ(r.status, kCliOk) << r.err;
        const Json j = Json::parse(r.out);
        const Json& w = j["warnings"];
        // The warning is searched for rather than the list compared, because the projection
        // warning can stand beside it.
        EXPECT_EQ(std::find(w.begin(), w.end(), "flow-not-steady") == w.end(), c.steady) << w;
        if (c.steady) {
            EXPECT_NEAR(j["outlets"][0]["flowGpm"].get<double>(),
                        c.outlet.find("mm") != std::string::npos
                            ? 0.0666 * 0.9 * 63.5 * 63.5 * std::sqrt(172.369) / litresPerGallon
                            : 838.97,
                        0.05);
        }
    }
    // An offset on a typed pressure, which has no clock to shift; an offset that is no number; and
    // a diameter without its unit.
    for (const char* wrong : {"pitot:25:psi:2.5:in@3", "recording:2@x", "pitot:recording:2:2.5"}) {
        const CliRun r = Cli({"flowtest", file, "--outlet", wrong});
        EXPECT_EQ(r.status, kCliUsage) << wrong;
    }
}

// How long the water flowed (the flowing span, 25–84 s) and how much of it: the flow summed
// over the span, the volume counter of an outlet's recording where it counted, a pitot
// outlet's flow over the time; in the volume beside the test recording's flow unit.
TEST_F(CliTest, FlowTestWaterUsedAndFlowingTime) {
    Storage counter = MakeTest({{20, 0, 60}, {60, 400, 55}, {20, 0, 60}}, 0);
    // This replaces whatever the volume channel held. The counter's 1475 L between 25 and 84 s
    // differs from the 1488.9 L that 400 US gal/min would give in 59 s, so the result shows which
    // source was used.
    for (size_t i = 0; i < counter.volume.size(); ++i)
        counter.volume[i] = 25.0f * static_cast<float>(i); // 59 × 25 L over the span
    const std::string litres = Path("litres.zorq");
    ASSERT_TRUE(WriteWorkspaceFile(litres, {MakeTest(kExample, 0), counter}));
    const std::string cubic = SaveTest(Path("cubic.zorq"), kExample, 2);
    // Sixty samples span 59 seconds, so the time is 59 / 60 of a minute. The text below shows
    // 2978.1 L instead of 2977.9: in a trapezoid sum the end samples count half, and the last one
    // is 1 % low, which leaves the noise slightly unbalanced at 59.005 s worth of flow.
    const double summed = 800 * 59.0 / 60 * litresPerGallon; // 2977.9 L
    struct Case {
        std::vector<std::string> args;
        double water;
        const char* unit;
        const char* line;
    };
    // With several outlets each adds its own share: 1475 L from the counter and 838.97 US gal/min
    // over 59 s, about 3123 L, for the pitot. A null line means that the text output is not
    // checked for that case.
    const Case cases[] = {
        {{"flowtest", litres}, summed, "L", "Water used:               2978.1 L\n"},
        {{"flowtest", cubic}, summed / 1000, "M³", "Water used:               2.978 M³\n"},
        {{"flowtest", litres, "--outlet", "recording:2"}, 59 * 25, "L", nullptr},
        {{"flowtest", litres, "--outlet", "recording:2", "--outlet", "pitot:25:psi:2.5:in"},
         59 * 25 + 838.97 * 59 / 60 * litresPerGallon,
         "L",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        const CliRun r = Cli(args);
        ASSERT_EQ(r.status, kCliOk) << r.err;
        const Json j = Json::parse(r.out);
        // The sample times are whole seconds, which float holds exactly, so no tolerance is
        // needed.
        EXPECT_DOUBLE_EQ(j["flowingSeconds"].get<double>(), 59);
        EXPECT_NEAR(j["waterUsed"].get<double>(), c.water, 1e-3 * c.water);
        EXPECT_EQ(j["volumeUnit"], c.unit);
        if (c.line) {
            const CliRun text = Cli(c.args);
            EXPECT_NE(text.out.find("Flowing time:             59.0 s\n"), std::string::npos)
                << text.out;
            EXPECT_NE(text.out.find(c.line), std::string::npos) << text.out;
        }
    }
}

// The test hydrant's logger measured pressure alone: the flowing band is found from the flow
// of the outlet's recording (lined up by the clocks, or by an offset), without --flow-span or
// --static-span; the spans given still win.
TEST_F(CliTest, FlowTestFindsTheFlowingBandAtTheOutletsLogger) {
    // The pressure falls to 50 psi but the flow stays 0, so this recording by itself shows no
    // flowing phase. In `early` the flow covers seconds 15 to 74 and has to be moved by ten
    // seconds to match the pressure drop at 25 to 84.
    const std::vector<Level> pressureOnly = {{20, 0, 65}, {60, 0, 50}, {20, 0, 65}};
    const std::vector<Level> early = {{10, 0, 65}, {60, 800, 50}, {30, 0, 65}};
    const std::string file = Path("two.zorq");
    ASSERT_TRUE(
        WriteWorkspaceFile(file, {MakeTest(pressureOnly, 0), MakeTest(kExample, 0),
                                  MakeTest(early, 0, "16/04/2024 9:12:40"), MakeTest(early, 0)}));
    struct Case {
        std::vector<std::string> options;
        std::vector<double> staticSpan, flowSpan;
    };
    // The spans are given in the test recording's time, not the outlet's: recording 3 flows from
    // its own second 15 and yields 25. The static span still starts at 1 s, before that logger was
    // running. The last two cases set one span by hand and leave the other to be found.
    const Case cases[] = {
        {{"--outlet", "recording:2"}, {1, 20}, {25, 84}},
        {{"--outlet", "recording:3"}, {1, 20}, {25, 84}},     // started 10 s later
        {{"--outlet", "recording:4@-10"}, {1, 20}, {25, 84}}, // its clock 10 s behind
        {{"--outlet", "recording:2", "--flow-span", "30:60"}, {1, 20}, {30, 60}},
        {{"--outlet", "recording:2", "--static-span", "90:108"}, {90, 108}, {25, 84}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"flowtest", file, "--json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(c.options.back());
        const CliRun r = Cli(args);
        ASSERT_EQ(r.status, kCliOk) << r.err;
        const Json j = Json::parse(r.out);
        EXPECT_EQ(j["staticSpan"], Json(c.staticSpan));
        EXPECT_EQ(j["flowSpan"], Json(c.flowSpan));
        // The flow must come from the outlet's recording, since the test recording has none to
        // offer.
        EXPECT_NEAR(j["outlets"][0]["flowGpm"].get<double>(), 800, 0.05);
        EXPECT_NEAR(j["staticPressure"].get<double>(), 65 / psiPerBar, 1e-5);
    }
    // With nothing but its own empty flow channel there is no flowing band to find.
    ExpectOneLineFailure(Cli({"flowtest", file}), kCliFailure, "no flowing phase");
}
