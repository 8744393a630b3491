#pragma once
// The hydrant register: hydrants and every flow test filed under them, with the samples of the
// recording each test came from, in an SQLite file (the default) or a PostgreSQL database that
// a team shares. Every change is one transaction; values always go in as bound parameters.
// Shows nothing: each failure comes back as a message for the user.

#include "analysis/FlowTest.h"
#include "recordings/Storage.h"
#include "register/SqlConnection.h"

#include <wx/datetime.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The schema this program writes; a register of a higher version is refused.
constexpr int kRegisterSchemaVersion = 5;

// Limits on the texts of a hydrant or a test (characters of UTF-8 text, not bytes).
constexpr size_t kMaxIdentifierLength = 64;
constexpr size_t kMaxLineLength = 1000;   // label, address, technician
constexpr size_t kMaxNotesLength = 100000;

struct Hydrant {
    int64_t id = 0;
    std::string identifier; // the utility's own identifier, unique in the register
    std::string label;
    std::string address;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> outletSize;        // millimetres
    std::optional<double> outletCoefficient; // discharge coefficient of the outlet
    std::string notes;
};

struct FiledTest {
    int64_t id = 0;
    int64_t hydrantId = 0;
    std::string testedAt; // "YYYY-MM-DD HH:MM:SS", the recording's start (local time)
    std::string technician;
    int pressureUnit = 0; // the recording's pressure unit code: the pressures below are in it
    int flowUnit = 0;     // the recording's flow unit code and metric flag: the flows are in it
    int metric = 1;
    RecordingUnits Units() const {
        return {metric, FlowUnitOfCode(flowUnit), PressureUnitOfCode(pressureUnit)};
    }
    double staticPressure = 0;
    double residualPressure = 0;
    double testFlow = 0;
    double availableFlow20 = 0;    // at 20 psi residual
    double availableFlow20Gpm = 0; // the same in US gal/min (the class follows it)
    double targetResidual = 0;     // the chosen residual
    double availableFlowTarget = 0;
    std::string hydrantClass; // "AA", "A", "B", "C"
    std::string notes;
    std::string filedAt; // when it was filed, "YYYY-MM-DD HH:MM:SS"
    // The flowing outlets' flows as a JSON list in the test's flow unit ("[1234.5, 678.9]"),
    // empty where the recording's own flow channel was the one outlet.
    std::string outlets;
    std::optional<double> requiredFlow; // at 0.2 MPa (ČSN 73 0873), in the test's flow unit
    std::string form = "nfpa";          // the report's form: "nfpa" or "csn"
    std::string witness;
    std::string calibrationDate; // of the gauges, as the technician gives it
    // How long the water flowed (the flowing span's seconds) and how much of it, in the volume
    // beside the test's flow unit (VolumeUnitFor its metric flag and flow unit); nothing for
    // the tests filed before the register kept them.
    std::optional<double> flowingSeconds;
    std::optional<double> waterUsed;
};

// One correction or deletion in the register's audit trail.
struct AuditEntry {
    int64_t id = 0;
    std::string changedAt; // UTC, "YYYY-MM-DDTHH:MM:SSZ"
    std::string changedBy; // the user name of who changed it
    int64_t hydrantId = 0;
    std::string hydrantIdentifier;
    std::optional<int64_t> testId; // the test changed; nothing for the hydrant itself
    std::string action;            // "edit-hydrant", "delete-hydrant", "edit-test", "delete-test"
    std::string oldValues;         // a JSON object: the values before the change
    std::string reason;
};

// Who changes the register, and why: a correction or a deletion is refused without a reason.
struct ChangeNote {
    ChangeNote(std::string reason = {}, std::string who = {}, wxDateTime when = wxDateTime())
        : reason(std::move(reason)), who(std::move(who)), when(when) {}
    std::string reason;
    std::string who; // empty: the user this program runs as
    wxDateTime when; // invalid means now
};

// A correction of a filed test: each field given replaces the test's. The figures stay those
// the test's recording gives.
struct TestCorrection {
    std::optional<std::string> technician;
    std::optional<std::string> notes;
};

// One line of the Hydrants list: a hydrant, its last test and when the next is due.
struct HydrantStatus {
    Hydrant hydrant;
    int testCount = 0;
    std::optional<FiledTest> lastTest; // without notes
    std::string dueDate;               // "YYYY-MM-DD"; empty when never tested
    bool due = false;                  // the due date is today or past
    // The flow at 20 psi (US gal/min) of the test before the last; nothing with one test.
    std::optional<double> previousFlow20Gpm;
    // The last test's flow at 20 psi against the one before, in per cent (−25 for a fall of a
    // quarter); nothing without a test before that had a flow.
    std::optional<double> ChangePercent() const;
    bool fallFlagged = false; // it fell by more than the query's fallPercent
};

// A line of the list as the database hands it over, for a writer that passes each on at once
// (register list): the texts point into the database's row and hold during the call only. The
// same figures as HydrantStatus, of the last test only what the list shows.
struct HydrantLine {
    std::string_view identifier, label, address;
    std::optional<double> latitude, longitude;
    int testCount = 0;
    bool tested = false; // the last test's fields below are empty without one
    std::string_view testedAt;
    std::string_view hydrantClass;
    double availableFlow20 = 0; // in the last test's flow unit
    double availableFlow20Gpm = 0;
    int flowUnit = 0; // the last test's flow unit code and metric flag, as FiledTest's
    int metric = 1;
    std::string_view dueDate;
    bool due = false;
    std::optional<double> changePercent; // as HydrantStatus::ChangePercent
    bool fallFlagged = false;
};

enum class HydrantFilter { All, Due, NeverTested };

// A filed test read back: its recording hashed and analysed again against what was filed.
struct TestVerification {
    int64_t testId = 0;
    std::string hydrant; // its identifier
    std::string testedAt;
    bool recordingMissing = false;
    bool recordingDamaged = false;
    bool hashDiffers = false;         // tests filed before the hash was kept have none to differ
    bool flowDiffers = false;         // the available flow at 20 psi, or no analysis at all
    std::vector<std::string> figures; // each figure that differs: "test flow 812.0, filed 815.5"
    bool Sound() const {
        return !recordingMissing && !recordingDamaged && !hashDiffers && figures.empty();
    }
};

struct HydrantQuery {
    HydrantFilter filter = HydrantFilter::All;
    wxDateTime today;         // invalid means now
    int intervalMonths = 12; // a test is due this long after the last one
    bool withNotes = false;  // the hydrants' notes too (exports; the list shows none)
    int fallPercent = 20;    // a fall of the flow at 20 psi by more than this is flagged
};

// What filing a test takes: the hydrant (found by its identifier, created when new with the
// details given), the recording, who tested and the residual wanted besides 20 psi.
struct FilingRequest {
    Hydrant hydrant;
    const Storage* recording = nullptr;
    FlowTestOptions analysis; // spans by hand and the chosen residual (20 psi unless given)
    std::string technician;
    std::string notes;
    std::string witness;
    std::string calibrationDate;
    bool csnForm = false;
    wxDateTime now; // invalid means now; a recording that starts later is refused
};

class HydrantRegister {
public:
    // Opens the register at location: a "postgresql://" or "postgres://" URI, or a
    // "dbname=… host=…" string, opens PostgreSQL; anything else is an SQLite file (created
    // with its folder on first use). An older schema is brought up to date; a file that is not
    // a register, a damaged one or one of a newer schema is refused before anything is
    // written to it. A register that may only be read opens read-only (see ReadOnly). No
    // message names a password; passwords, when given, answers a PostgreSQL server's
    // question for one.
    static std::unique_ptr<HydrantRegister> Open(const std::string& location, std::string& error,
                                                 PasswordSource* passwords = nullptr);
    explicit HydrantRegister(std::unique_ptr<SqlConnection> db);

    SqlDialect Dialect() const { return db->Dialect(); }
    SqlConnection& Connection() { return *db; }

    // The hydrant with this identifier; nothing (and error empty) when there is none.
    std::optional<Hydrant> FindHydrant(const std::string& identifier, std::string& error);
    std::optional<Hydrant> GetHydrant(int64_t id, std::string& error);
    // Adds a new hydrant (its identifier must be new); sets its id.
    bool AddHydrant(Hydrant& hydrant, std::string& error);
    // True when the register may only be read (a read-only file or folder, a read-only
    // database or user): it lists, and every change is refused with ReadOnlyRegisterText.
    bool ReadOnly() const { return readOnly; }

    // Corrects a hydrant's details (the hydrant of corrected.id; its identifier stays),
    // keeping the values before in the audit trail with the note. Refused when nothing
    // changes. Every correction and deletion is one transaction with its audit entry.
    bool CorrectHydrant(const Hydrant& corrected, const ChangeNote& note, std::string& error);
    bool CorrectTest(int64_t testId, const TestCorrection& correction, const ChangeNote& note,
                     std::string& error);
    // Deletes a test with its recording; its figures stay in the audit trail.
    bool DeleteTest(int64_t testId, const ChangeNote& note, std::string& error);
    // Deletes a hydrant that has no test (refused while it has: its tests go first, each with
    // its reason).
    bool DeleteHydrant(int64_t hydrantId, const ChangeNote& note, std::string& error);
    // The changes of the hydrant with this identifier, oldest first, also after it was deleted.
    bool AuditTrail(const std::string& identifier, std::vector<AuditEntry>& entries,
                    std::string& error);

    // Analyses the recording at 20 psi and at the chosen residual and files the result with
    // the recording's samples, creating the hydrant when its identifier is new (coordinates
    // given for a known hydrant replace its own). A recording already filed under the hydrant
    // (the same start and samples) is refused, naming that test. All in one transaction: a
    // refused or failed filing changes nothing. Returns the new test, or nothing with the
    // reason.
    std::optional<FiledTest> FileTest(const FilingRequest& request, std::string& error);

    bool ListHydrants(const HydrantQuery& query, std::vector<HydrantStatus>& rows,
                      std::string& error);
    // The same rows, in the same order (by identifier, byte by byte), each handed on as the
    // database gives it and none kept.
    bool ForEachHydrantStatus(const HydrantQuery& query,
                              const std::function<void(const HydrantStatus&)>& each,
                              std::string& error);
    // The same rows again as lines of only what the list shows, their texts views of the
    // database's row (the query's withNotes does not apply).
    bool ForEachHydrantLine(const HydrantQuery& query,
                            const std::function<void(const HydrantLine&)>& each,
                            std::string& error);
    // The test filed last (without its notes); false, error empty, when none is filed.
    bool LastFiling(FiledTest& test, std::string& error);
    // A hydrant's tests, oldest first.
    bool History(int64_t hydrantId, std::vector<FiledTest>& tests, std::string& error);
    // Every test of the register with its notes, by hydrant and date.
    bool AllTests(std::vector<FiledTest>& tests, std::string& error);
    // The recording a test was filed with, as it was.
    bool LoadRecording(int64_t testId, Storage& recording, std::string& error);
    // One test (with its notes) and the analysis it was filed with: its spans, its flow unit
    // and its chosen residual, so that its recording analysed again gives its figures.
    bool LoadTest(int64_t testId, FiledTest& test, FlowTestOptions& analysis, std::string& error);

    // Looks the register over: the database's own check, then every test's samples read back
    // and analysed again against the figures filed. Lines for the user; false when something
    // is wrong.
    bool Check(std::vector<std::string>& report, std::string& error);
    // Every test (of the hydrant with this identifier when it is not empty), by number, its
    // recording hashed and analysed again; each handed on as it is read.
    bool VerifyTests(const std::string& identifier,
                     const std::function<void(const TestVerification&)>& each, std::string& error);

    int SchemaVersion() const { return schemaVersion; }

private:
    bool Prepare(std::string& error);
    // Starts a change: false, with the reason, when the register is read-only or the note
    // gives no reason.
    bool MayChange(const ChangeNote& note, std::string& error) const;
    std::unique_ptr<SqlConnection> db;
    int schemaVersion = 0;
    bool readOnly = false;
};

// The refusal of every change of a read-only register.
std::string ReadOnlyRegisterText();
// The refusal to delete a hydrant that still has tests.
std::string HydrantHasTestsText(const std::string& identifier, int64_t tests);

// The checks on a hydrant's details before they are stored; the reason when refused.
std::optional<std::string> HydrantProblem(const Hydrant& hydrant);
// The first schema, as the first release created it (for the migration tests).
std::string FirstSchemaScript(SqlDialect dialect);
// True when location names a PostgreSQL database.
bool IsPostgresLocation(const std::string& location);
// A change in per cent as the lists show it: "−25 %", "+4 %", "0 %".
std::string FlowChangeText(double percent);
// The due date: months after the date of testedAt ("YYYY-MM-DD…"), the day kept where the
// month has it, else the month's last day.
std::string DueDateAfter(std::string_view testedAt, int months);
