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
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The schema this program writes; a register of a higher version is refused.
constexpr int kRegisterSchemaVersion = 2;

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
};

// One line of the Hydrants list: a hydrant, its last test and when the next is due.
struct HydrantStatus {
    Hydrant hydrant;
    int testCount = 0;
    std::optional<FiledTest> lastTest; // without notes
    std::string dueDate;               // "YYYY-MM-DD"; empty when never tested
    bool due = false;                  // the due date is today or past
};

enum class HydrantFilter { All, Due, NeverTested };

struct HydrantQuery {
    HydrantFilter filter = HydrantFilter::All;
    wxDateTime today;         // invalid means now
    int intervalMonths = 12; // a test is due this long after the last one
    bool withNotes = false;  // the hydrants' notes too (exports; the list shows none)
};

// What filing a test takes: the hydrant (found by its identifier, created when new with the
// details given), the recording, who tested and the residual wanted besides 20 psi.
struct FilingRequest {
    Hydrant hydrant;
    const Storage* recording = nullptr;
    FlowTestOptions analysis; // spans by hand and the chosen residual (20 psi unless given)
    std::string technician;
    std::string notes;
    wxDateTime now; // invalid means now; a recording that starts later is refused
};

class HydrantRegister {
public:
    // Opens the register at location: a "postgresql://" or "postgres://" URI, or a
    // "dbname=… host=…" string, opens PostgreSQL; anything else is an SQLite file (created
    // with its folder on first use). An older schema is brought up to date; a file that is not
    // a register, a damaged one or one of a newer schema is refused and left untouched.
    // The location in error never shows a password; passwords, when given, answers a
    // PostgreSQL server's question for one.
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
    // Changes a hydrant's details (not its identifier).
    bool UpdateHydrant(const Hydrant& hydrant, std::string& error);

    // Analyses the recording at 20 psi and at the chosen residual and files the result with
    // the recording's samples, creating the hydrant when its identifier is new (coordinates
    // given for a known hydrant replace its own). All in one transaction: a refused or failed
    // filing changes nothing. Returns the new test's id, or nothing with the reason.
    std::optional<FiledTest> FileTest(const FilingRequest& request, std::string& error);

    bool ListHydrants(const HydrantQuery& query, std::vector<HydrantStatus>& rows,
                      std::string& error);
    // A hydrant's tests, oldest first.
    bool History(int64_t hydrantId, std::vector<FiledTest>& tests, std::string& error);
    // Every test of the register (without notes), by hydrant and date.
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

    int SchemaVersion() const { return schemaVersion; }

private:
    bool Prepare(std::string& error);
    std::unique_ptr<SqlConnection> db;
    int schemaVersion = 0;
};

// The checks on a hydrant's details before they are stored; the reason when refused.
std::optional<std::string> HydrantProblem(const Hydrant& hydrant);
// The first schema, as the first release created it (for the migration tests).
std::string FirstSchemaScript(SqlDialect dialect);
// True when location names a PostgreSQL database.
bool IsPostgresLocation(const std::string& location);
// The due date: months after the date of testedAt ("YYYY-MM-DD…"), the day kept where the
// month has it, else the month's last day.
std::string DueDateAfter(const std::string& testedAt, int months);
