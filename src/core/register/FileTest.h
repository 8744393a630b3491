#pragma once
// Filing the flow test of a recording under a hydrant, as the window's "File under hydrant…"
// and `pulvane-cli register add` both do it: they gather the request and show the outcome.

#include "register/Register.h"
#include "report/FlowTestReport.h"

#include <optional>
#include <string>

struct FilingOutcome {
    std::optional<FiledTest> test; // the test as filed; nothing when refused or failed
    std::string error;             // why it was not filed
    // Filed, but the report's hydrant section could not be made: why (a lesser report only).
    std::string reportProblem;
    bool Filed() const { return test.has_value(); }
};

// Files request's test (see HydrantRegister::FileTest). When it was filed and report is given
// (a report of request's recording), the report gains the hydrant's section: its name and
// the tests filed under it before this one.
FilingOutcome FileTestUnderHydrant(HydrantRegister& reg, const FilingRequest& request,
                                   FlowTestReport* report = nullptr);
