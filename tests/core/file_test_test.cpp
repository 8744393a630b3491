// Filing a test under a hydrant as the window and pulvane-cli do it: filed with its figures,
// the report gains the hydrant with its earlier tests, and a refusal stores and adds nothing.
#include "RegisterRecordings.h"
#include "TestFiles.h"
#include "register/FileTest.h"

#include <gtest/gtest.h>

namespace {

// Runs FileTestUnderHydrant against a register database opened anew for each test, with one fixed
// time in place of the clock. A shared helper builds a valid request, which each test then changes
// only where it needs to. One test files two recordings under the same identifier and reads the
// result both from the outcome and from the report handed in. The other sends faulty requests and
// then looks at the report and the register's list.
const wxDateTime kNow(1, wxDateTime::Jul, 2024, 12, 0, 0);

class FileTestTest : public ::testing::Test {
protected:
    // The tests dereference reg unchecked; a fatal assertion here keeps their bodies from running
    // with a null register.
    void SetUp() override {
        const std::string dir = MakeTempDir("pulvane-file-test");
        ASSERT_FALSE(dir.empty());
        std::string error;
        reg = HydrantRegister::Open(dir + "/hydrants.sqlite", error);
        ASSERT_TRUE(reg) << error;
    }

    // The request keeps only the recording's address, so the Storage must outlive it: pass a named
    // object, since a temporary would leave the pointer dangling.
    FilingRequest Request(const Storage& recording, const std::string& identifier) const {
        FilingRequest request;
        request.hydrant.identifier = identifier;
        request.hydrant.label = "U školy";
        request.recording = &recording;
        request.technician = "J. Novák";
        request.now = kNow;
        return request;
    }

    std::unique_ptr<HydrantRegister> reg;
};

TEST_F(FileTestTest, FiledTestNamesItsHydrantAndEarlierTestsInTheReport) {
    const Storage earlier = HydrantRecording(70, 50, 3000, "3/06/2022 10:20:40");
    const Storage later = HydrantRecording(68, 45, 2900, "4/06/2024 09:30:00");
    const FilingOutcome first = FileTestUnderHydrant(*reg, Request(earlier, "H-1"));
    ASSERT_TRUE(first.Filed()) << first.error;
    // The recording's date is read day first: 3/06/2022 is 3 June, not 6 March.
    EXPECT_EQ(first.test->testedAt, "2022-06-03 10:20:40");

    FlowTestReport report =
        MakeFlowTestReport(later, AnalyseFlowTest(later, {}), later.Units().flow);
    FilingRequest request = Request(later, "H-1");
    // The target is given in bar although the recording is in psi, so the stored figure shows the
    // conversion: 2 × 14.5038 = 29.0075.
    request.analysis.targetResidual = 2.0;
    request.analysis.targetResidualUnit = PressureScale::Bar;
    const FilingOutcome second = FileTestUnderHydrant(*reg, request, &report);
    ASSERT_TRUE(second.Filed()) << second.error;
    EXPECT_EQ(second.reportProblem, "");
    // The same identifier must lead to the existing hydrant; a second one would have no earlier
    // tests to report.
    EXPECT_EQ(second.test->hydrantId, first.test->hydrantId);
    EXPECT_EQ(second.test->hydrantClass, "A");
    EXPECT_NEAR(second.test->targetResidual, 29.0075, 1e-3); // 2 bar in the recording's psi
    ASSERT_TRUE(report.hydrant);
    EXPECT_EQ(report.hydrant->identifier, "H-1");
    EXPECT_EQ(report.hydrant->label, wxString::FromUTF8("U školy"));
    ASSERT_EQ(report.hydrant->previous.size(), 1u); // this test itself is no earlier result
    EXPECT_EQ(report.hydrant->previous[0].date, "2022-06-03");
}

TEST_F(FileTestTest, RefusedFilingStoresNothingAndLeavesTheReport) {
    const Storage recording = HydrantRecording();
    FlowTestReport report =
        MakeFlowTestReport(recording, AnalyseFlowTest(recording, {}), recording.Units().flow);
    struct Case {
        const char* what;
        FilingRequest request;
        const char* message;
    } cases[] = {
        {"latitude", Request(recording, "X"), "latitude"},
        {"no identifier", Request(recording, ""), ""},
        {"no recording", Request(recording, "X"), "no recording"},
        {"a negative chosen residual", Request(recording, "X"), "0 or more"},
    };
    // The indices follow the order of the array above, so a case inserted there shifts them.
    // Longitude 14 is in range, which leaves latitude 91, beyond the pole at 90, as the only
    // fault.
    cases[0].request.hydrant.latitude = 91;
    cases[0].request.hydrant.longitude = 14;
    cases[2].request.recording = nullptr;
    cases[3].request.analysis.targetResidual = -1;
    cases[3].request.analysis.targetResidualUnit = PressureScale::Bar;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FilingOutcome outcome = FileTestUnderHydrant(*reg, c.request, &report);
        EXPECT_FALSE(outcome.Filed());
        EXPECT_NE(outcome.error.find(c.message), std::string::npos) << outcome.error;
        EXPECT_NE(outcome.error, "");
        // All cases share one report, so a hydrant added by one refusal would also show in the
        // cases after it.
        EXPECT_FALSE(report.hydrant);
    }
    // The register began empty, so a row here could only come from a refused filing, such as a
    // hydrant stored before its recording or target was checked.
    std::vector<HydrantStatus> rows;
    std::string error;
    ASSERT_TRUE(reg->ListHydrants({}, rows, error)) << error;
    EXPECT_TRUE(rows.empty());
}

} // namespace
