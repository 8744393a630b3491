/*
 * Files a test in the register first and only then completes the caller's report from it. The
 * filing stands whatever happens to the report, so a failure there goes to reportProblem and
 * leaves the outcome filed.
 */
#include "register/FileTest.h"

#include "register/FiledTestReport.h"

FilingOutcome FileTestUnderHydrant(HydrantRegister& reg, const FilingRequest& request,
                                   FlowTestReport* report) {
    FilingOutcome outcome;
    outcome.test = reg.FileTest(request, outcome.error);
    if (!outcome.test || !report)
        return outcome;
    report->witness = wxString::FromUTF8(request.witness);
    report->calibrationDate = wxString::FromUTF8(request.calibrationDate);
    // These three come from the request, so the report has them even when the hydrant's section
    // can't be added.
    report->csnForm = request.csnForm;
    // The hydrant as the register holds it now: new, or known with the details it had.
    std::string error;
    const std::optional<Hydrant> hydrant = reg.GetHydrant(outcome.test->hydrantId, error);
    if (hydrant && request.recording) {
        const Storage& recording = *request.recording;
        if (!AddHydrantToReport(reg, *hydrant, recording,
                                request.analysis.flowUnit.value_or(recording.Units().flow), *report,
                                error))
            outcome.reportProblem = error;
    }
    return outcome;
}
