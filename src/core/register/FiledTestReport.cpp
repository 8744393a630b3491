/*
 * Builds the part of a flow test report that comes from the register. AddHydrantToReport reads the
 * hydrant's history, drops what isn't earlier than the recording, and converts the rest into the
 * report's units as table rows and supply curves. FiledTestReport loads a filed test and its
 * recording, runs the analysis again, puts back the values kept with the test, and ends with the
 * same AddHydrantToReport.
 */
#include "register/FiledTestReport.h"

#include "i18n/Translate.h"
#include "units/ExactUnits.h"
#include "units/UnitTexts.h"

#include <algorithm>

namespace {

wxString W(const std::string& s) {
    return wxString::FromUTF8(s);
}

// Year first and zero-padded, so comparing two such texts as strings compares the times.
std::string DateTimeText(const wxDateTime& t) {
    return std::string(t.Format("%Y-%m-%d %H:%M:%S").utf8_str());
}

} // namespace

bool AddHydrantToReport(HydrantRegister& reg, const Hydrant& hydrant, const Storage& recording,
                        FlowUnit flowUnit, FlowTestReport& report, std::string& error) {
    std::vector<FiledTest> tests;
    if (!reg.History(hydrant.id, tests, error))
        return false;
    // The same start is the same recording (this test itself, or the same one filed again).
    const std::string start = recording.start.IsValid() ? DateTimeText(recording.start) : "";
    // A recording without a valid start has the text "", and no text sorts before that, so its
    // report lists no earlier results.
    tests.erase(std::remove_if(tests.begin(), tests.end(),
                               [&](const FiledTest& t) { return !(t.testedAt < start); }),
                tests.end());

    ReportHydrant section;
    section.identifier = W(hydrant.identifier);
    section.label = W(hydrant.label);
    section.address = W(hydrant.address);
    const PressureScale pressure = PressureScaleOfCode(recording.Units().pressure);
    // 0 stands for a flow unit with no factor to gal/min; the divisions below are guarded by it,
    // and no curves are made.
    const double toGpm = FlowToGallonsPerMinute(recording.GetMetric(), flowUnit).value_or(0.0);
    std::vector<EarlierSupplyCurve> curves;
    for (const FiledTest& t : tests) {
        const PressureScale from = PressureScaleOfCode(t.Units().pressure);
        ReportHydrant::Result r;
        r.date = W(t.testedAt.substr(0, 10));
        r.staticPressure = ConvertPressure(t.staticPressure, from, pressure);
        r.residualPressure = ConvertPressure(t.residualPressure, from, pressure);
        // Each test keeps its flow in US gal/min too, which carries it to this report's unit.
        r.flowAt20Psi = toGpm > 0 ? t.availableFlow20Gpm / toGpm : t.availableFlow20;
        r.hydrantClass = W(t.hydrantClass);
        section.previous.push_back(r);

        const std::optional<double> testToGpm = FlowToGallonsPerMinute(t.metric, t.Units().flow);
        if (toGpm > 0 && testToGpm) {
            SupplyCurve curve;
            curve.staticPressure = r.staticPressure;
            curve.residualPressure = r.residualPressure;
            // Goes through gal/min, as two tests may differ in unit: a flow of 300 at testToGpm 4
            // is 1200 gal/min, or 600 where toGpm is 2.
            curve.testFlow = t.testFlow * *testToGpm / toGpm;
            // A result that gives no valid curve is still listed in the table, as its row was
            // added above.
            if (curve.Valid())
                curves.push_back({curve, r.date});
        }
    }
    // Keeps the end of the list, which is the latest tests as long as History gives the oldest
    // first. Of six curves the first two go.
    if (curves.size() > kReportEarlierCurves)
        curves.erase(curves.begin(), curves.end() - kReportEarlierCurves);
    // The report is changed only from here on, so a failed History leaves it as it was.
    report.earlierCurves = std::move(curves);
    report.hydrant = std::move(section);
    return true;
}

std::optional<FlowTestReport> FiledTestReport(HydrantRegister& reg, int64_t testId,
                                              std::string& error) {
    FiledTest test;
    FlowTestOptions analysis;
    if (!reg.LoadTest(testId, test, analysis, error))
        return std::nullopt;
    // Only a placeholder for LoadRecording to fill.
    Storage recording("", 0, 1, false, 0, 0);
    if (!reg.LoadRecording(testId, recording, error))
        return std::nullopt;
    const std::optional<Hydrant> hydrant = reg.GetHydrant(test.hydrantId, error);
    if (!hydrant) {
        // An empty error means that the lookup itself reported no failure, so the reason has to be
        // written here.
        if (error.empty())
            error = std::string(wxString::Format(_("Test %lld belongs to no hydrant."),
                                                 static_cast<long long>(testId))
                                    .utf8_str());
        return std::nullopt;
    }
    const FlowUnit flowUnit = analysis.flowUnit.value_or(recording.Units().flow);
    analysis.requiredFlow = test.requiredFlow;
    FlowTestReport report =
        MakeFlowTestReport(recording, AnalyseFlowTest(recording, analysis), flowUnit);
    // The water used as filed: the counters of outlets measured by other loggers are not kept.
    if (test.waterUsed)
        report.result.waterUsed =
            ConvertVolume(*test.waterUsed, VolumeUnitFor(test.metric, test.Units().flow),
                          report.result.volumeUnit);
    report.csnForm = test.form == "csn";
    report.witness = W(test.witness);
    report.calibrationDate = W(test.calibrationDate);
    if (!AddHydrantToReport(reg, *hydrant, recording, flowUnit, report, error))
        return std::nullopt;
    return report;
}
