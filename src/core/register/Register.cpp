#include "register/Register.h"

#include "analysis/FlowTestText.h"
#include "i18n/Translate.h"
#include "recordings/WorkspaceFile.h"
#include "register/ConnectionText.h"
#include "register/RegisterFields.h"
#include "register/Schema.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::string U8(const wxString& s) {
    return std::string(s.utf8_str());
}

std::string Format(const wxString& format, const std::string& a) {
    return U8(wxString::Format(format, wxString::FromUTF8(a)));
}

// Characters of UTF-8 text (continuation bytes are not counted).
size_t Characters(const std::string& s) {
    return static_cast<size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string DateTimeText(const wxDateTime& t) {
    return U8(t.Format("%Y-%m-%d %H:%M:%S"));
}

// The columns every read of a hydrant or a test selects, in the order their fields read them.
const std::string& HydrantColumns() {
    static const std::string columns = ColumnList(kHydrantFields, kSelected, "h.");
    return columns;
}
const std::string& TestColumns() {
    static const std::string columns = ColumnList(kTestFields, kSelected, "t.");
    return columns;
}

// The analysis a test was filed with: its spans (both ends stored, or none).
void TakeSpans(const StoredTest& t, FlowTestOptions& analysis) {
    if (t.staticFrom && t.staticTo)
        analysis.staticSpan = TimeSpan{*t.staticFrom, *t.staticTo};
    if (t.flowFrom && t.flowTo)
        analysis.flowSpan = TimeSpan{*t.flowFrom, *t.flowTo};
}

// Whether a filing gives a hydrant detail: an empty text or a missing number gives none.
bool Given(const std::string& v) {
    return !v.empty();
}
bool Given(const std::optional<double>& v) {
    return v.has_value();
}
template <class T>
bool Given(const T&) {
    return true;
}

std::optional<std::string> TextProblem(const std::string& text, size_t limit,
                                       const wxString& what) {
    if (text.find('\0') != std::string::npos)
        return U8(wxString::Format(_("The %s contains a zero byte."), what));
    if (Characters(text) > limit)
        return U8(wxString::Format(_("The %s is longer than %zu characters."), what, limit));
    return std::nullopt;
}

bool FiniteOr(const std::optional<double>& v) {
    return !v || std::isfinite(*v);
}

bool Near(double a, double b) {
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

} // namespace

bool IsPostgresLocation(const std::string& location) {
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0 ||
           location.find("dbname=") != std::string::npos;
}

std::string FirstSchemaScript(SqlDialect dialect) {
    std::string script;
    for (const std::string& s : SchemaStatements(1, dialect))
        script += s + ";\n";
    return script;
}

std::string DueDateAfter(const std::string& testedAt, int months) {
    int y = 0, m = 0, d = 0;
    if (std::sscanf(testedAt.c_str(), "%d-%d-%d", &y, &m, &d) != 3 || m < 1 || m > 12 || d < 1)
        return {};
    const int total = y * 12 + (m - 1) + months;
    y = total / 12;
    m = total % 12 + 1;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int last = kDays[m - 1];
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        last = 29;
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, std::min(d, last));
    return text;
}

std::optional<std::string> HydrantProblem(const Hydrant& h) {
    std::string id = h.identifier;
    if (id.find_first_not_of(" \t") == std::string::npos)
        return U8(_("The hydrant has no identifier."));
    if (std::any_of(id.begin(), id.end(), [](char c) { return c >= 0 && c < 0x20; }))
        return U8(_("The hydrant identifier contains a line break or a control character."));
    if (auto p = TextProblem(id, kMaxIdentifierLength, _("hydrant identifier")))
        return p;
    if (auto p = TextProblem(h.label, kMaxLineLength, _("hydrant label")))
        return p;
    if (auto p = TextProblem(h.address, kMaxLineLength, _("hydrant address")))
        return p;
    if (auto p = TextProblem(h.notes, kMaxNotesLength, _("hydrant notes")))
        return p;
    if (h.latitude.has_value() != h.longitude.has_value())
        return U8(_("Give both the latitude and the longitude, or neither."));
    if (!FiniteOr(h.latitude) || (h.latitude && std::fabs(*h.latitude) > 90))
        return U8(_("The latitude must lie between -90 and 90 degrees."));
    if (!FiniteOr(h.longitude) || (h.longitude && std::fabs(*h.longitude) > 180))
        return U8(_("The longitude must lie between -180 and 180 degrees."));
    if (!FiniteOr(h.outletSize) || (h.outletSize && *h.outletSize <= 0))
        return U8(_("The outlet size must be a number above 0."));
    if (!FiniteOr(h.outletCoefficient) ||
        (h.outletCoefficient && (*h.outletCoefficient <= 0 || *h.outletCoefficient > 1)))
        return U8(_("The outlet coefficient must lie above 0 and at most 1."));
    return std::nullopt;
}

std::unique_ptr<HydrantRegister> HydrantRegister::Open(const std::string& location,
                                                       std::string& error,
                                                       PasswordSource* passwords) {
    std::string reason;
    std::unique_ptr<SqlConnection> db = IsPostgresLocation(location)
                                            ? OpenPostgres(location, reason, passwords)
                                            : OpenSqlite(location, reason);
    const wxString shown = wxString::FromUTF8(WithoutPassword(location));
    if (!db) {
        error = U8(wxString::Format(_("The hydrant register %s cannot be opened: %s"), shown,
                                    wxString::FromUTF8(reason)));
        return nullptr;
    }
    auto reg = std::make_unique<HydrantRegister>(std::move(db));
    if (!reg->Prepare(reason)) {
        error = U8(wxString::Format(_("The hydrant register %s cannot be used: %s"), shown,
                                    wxString::FromUTF8(WithoutPasswordOf(reason, location))));
        return nullptr;
    }
    return reg;
}

HydrantRegister::HydrantRegister(std::unique_ptr<SqlConnection> connection)
    : db(std::move(connection)) {}

// Finds the schema version, creating the tables in an empty database and migrating an older
// schema, each in one transaction. Anything else in the database is left as it is.
bool HydrantRegister::Prepare(std::string& error) {
    const bool pg = db->Dialect() == SqlDialect::PostgreSQL;
    const std::string tablesSql =
        pg ? "SELECT table_name FROM information_schema.tables WHERE table_schema = "
             "current_schema()"
           : "SELECT name FROM sqlite_master WHERE type = 'table'";
    std::string reason;
    auto readState = [&](bool& empty, int& version) {
        std::vector<SqlRow> rows;
        if (!db->Execute(tablesSql, {}, &rows, reason))
            return false;
        empty = rows.empty();
        version = 0;
        const bool hasMeta = std::any_of(rows.begin(), rows.end(), [](const SqlRow& r) {
            return r[0].AsText() == "register_meta";
        });
        if (!hasMeta)
            return true;
        rows.clear();
        if (!db->Execute("SELECT value FROM register_meta WHERE name = 'schema_version'", {},
                         &rows, reason))
            return false;
        version = rows.empty() ? -1 : static_cast<int>(rows[0][0].AsInteger());
        return true;
    };

    bool empty = false;
    int version = 0;
    if (!readState(empty, version)) {
        error = U8(wxString::Format(_("it is damaged or not a database (%s)"),
                                    wxString::FromUTF8(reason)));
        return false;
    }
    if (version == kRegisterSchemaVersion) {
        schemaVersion = version;
        return true;
    }
    if (version > kRegisterSchemaVersion) {
        error = U8(wxString::Format(
            _("it was written by a newer version of the program (schema %d; this one knows "
              "up to %d)"),
            version, kRegisterSchemaVersion));
        return false;
    }
    if (version == 0 && !empty) {
        error = U8(_("the database holds other tables and no hydrant register"));
        return false;
    }
    if (version < 0) {
        error = U8(_("the register has no schema version"));
        return false;
    }

    // Create or migrate, with the database locked against another process doing the same.
    if (!db->BeginWrite(reason)) {
        error = reason;
        return false;
    }
    if (pg && !db->Execute("SELECT pg_advisory_xact_lock(7302651)", {}, nullptr, reason)) {
        db->Rollback();
        error = reason;
        return false;
    }
    if (!readState(empty, version)) {
        db->Rollback();
        error = reason;
        return false;
    }
    for (int v = version + 1; v <= kRegisterSchemaVersion; ++v) {
        for (const std::string& statement : SchemaStatements(v, db->Dialect())) {
            if (!db->Execute(statement, {}, nullptr, reason)) {
                db->Rollback();
                error = U8(wxString::Format(_("the schema could not be brought to version %d: %s"),
                                            v, wxString::FromUTF8(reason)));
                return false;
            }
        }
    }
    if (!db->Commit(reason)) {
        db->Rollback();
        error = reason;
        return false;
    }
    schemaVersion = kRegisterSchemaVersion;
    return true;
}

namespace {

// The hydrant of the row `where` picks ("h.identifier = ?"), with its notes.
std::optional<Hydrant> SelectHydrant(SqlConnection& db, const char* where, const SqlValue& key,
                                     std::string& error) {
    error.clear();
    std::vector<SqlRow> rows;
    if (!db.Execute("SELECT " + HydrantColumns() + ", " + ColumnList(kHydrantFields, kNotes, "h.") +
                        " FROM hydrants h WHERE " + where,
                    {key}, &rows, error))
        return std::nullopt;
    if (rows.empty())
        return std::nullopt;
    Hydrant h;
    const size_t notesAt = ReadFields(kHydrantFields, kSelected, rows[0], 0, h);
    ReadFields(kHydrantFields, kNotes, rows[0], notesAt, h);
    return h;
}

// The insert of a new hydrant, which leaves one of the same identifier as it is.
std::string InsertHydrantSql() {
    return "INSERT INTO hydrants (" + ColumnList(kHydrantFields, kInserted) + ") VALUES (" +
           Placeholders(kHydrantFields, kInserted) + ") ON CONFLICT (identifier) DO NOTHING";
}

} // namespace

std::optional<Hydrant> HydrantRegister::FindHydrant(const std::string& identifier,
                                                    std::string& error) {
    return SelectHydrant(*db, "h.identifier = ?", identifier, error);
}

std::optional<Hydrant> HydrantRegister::GetHydrant(int64_t id, std::string& error) {
    return SelectHydrant(*db, "h.id = ?", id, error);
}

namespace {

bool InsertHydrant(SqlConnection& db, Hydrant& h, std::string& error) {
    std::vector<SqlRow> rows;
    if (!db.Execute(InsertHydrantSql() + " RETURNING id", FieldValues(kHydrantFields, kInserted, h),
                    &rows, error))
        return false;
    if (rows.empty()) {
        error = Format(_("A hydrant with the identifier \"%s\" is already in the register."),
                       h.identifier);
        return false;
    }
    h.id = rows[0][0].AsInteger();
    return true;
}

bool WriteHydrant(SqlConnection& db, const Hydrant& h, std::string& error) {
    std::vector<SqlValue> values = FieldValues(kHydrantFields, kUpdated, h);
    values.push_back(h.id);
    return db.Execute("UPDATE hydrants SET " + Assignments(kHydrantFields, kUpdated) +
                          " WHERE id = ?",
                      values, nullptr, error);
}

std::string WriteFailed(const std::string& reason) {
    return Format(_("The hydrant register was not changed: %s"), reason);
}

} // namespace

bool HydrantRegister::AddHydrant(Hydrant& hydrant, std::string& error) {
    if (auto p = HydrantProblem(hydrant)) {
        error = *p;
        return false;
    }
    std::string reason;
    if (!db->BeginWrite(reason)) {
        error = WriteFailed(reason);
        return false;
    }
    if (!InsertHydrant(*db, hydrant, reason) || !db->Commit(reason)) {
        db->Rollback();
        error = reason.find("already") != std::string::npos ? reason : WriteFailed(reason);
        return false;
    }
    return true;
}

bool HydrantRegister::UpdateHydrant(const Hydrant& hydrant, std::string& error) {
    if (auto p = HydrantProblem(hydrant)) {
        error = *p;
        return false;
    }
    std::string reason;
    if (!db->BeginWrite(reason) || !WriteHydrant(*db, hydrant, reason) || !db->Commit(reason)) {
        db->Rollback();
        error = WriteFailed(reason);
        return false;
    }
    return true;
}

std::optional<FiledTest> HydrantRegister::FileTest(const FilingRequest& request,
                                                   std::string& error) {
    if (!request.recording) {
        error = U8(_("There is no recording to file."));
        return std::nullopt;
    }
    const Storage& recording = *request.recording;
    if (auto p = HydrantProblem(request.hydrant)) {
        error = *p;
        return std::nullopt;
    }
    if (auto p = TextProblem(request.technician, kMaxLineLength, _("technician's name"))) {
        error = *p;
        return std::nullopt;
    }
    if (auto p = TextProblem(request.notes, kMaxNotesLength, _("test notes"))) {
        error = *p;
        return std::nullopt;
    }
    if (!recording.start.IsValid()) {
        error = U8(_("The recording has no start date and time."));
        return std::nullopt;
    }
    // A logger clock a few minutes fast is no reason to refuse a test.
    const wxDateTime now = request.now.IsValid() ? request.now : wxDateTime::Now();
    if (recording.start.IsLaterThan(now + wxTimeSpan::Minutes(10))) {
        error = Format(_("The recording starts in the future (%s): check the logger's clock."),
                       DateTimeText(recording.start));
        return std::nullopt;
    }

    FlowTestOptions at20 = request.analysis;
    at20.targetResidual = 20.0;
    at20.targetResidualUnit = PressureScale::Psi;
    const FlowTestResult r20 = AnalyseFlowTest(recording, at20);
    const FlowTestResult chosen = AnalyseFlowTest(recording, request.analysis);
    for (const FlowTestResult* r : {&r20, &chosen}) {
        if (!r->Ok()) {
            error = U8(_("The flow test cannot be filed: ") + FlowTestProblemText(r->problem));
            return std::nullopt;
        }
    }

    StoredTest t;
    t.testedAt = DateTimeText(recording.start);
    t.technician = request.technician;
    t.pressureUnit = recording.pressureUnit;
    t.flowUnit = request.analysis.flowUnit.value_or(recording.Units().flow);
    t.metric = recording.GetMetric();
    t.staticPressure = r20.staticPressure;
    t.residualPressure = r20.residualPressure;
    t.testFlow = r20.testFlow;
    t.availableFlow20 = r20.availableFlow;
    t.availableFlow20Gpm = r20.availableFlowGpm;
    t.targetResidual = chosen.targetResidual;
    t.availableFlowTarget = chosen.availableFlow;
    t.hydrantClass = U8(HydrantClassName(r20.hydrantClass));
    if (r20.staticSpan) {
        t.staticFrom = r20.staticSpan->startTime;
        t.staticTo = r20.staticSpan->endTime;
    }
    if (r20.flowSpan) {
        t.flowFrom = r20.flowSpan->startTime;
        t.flowTo = r20.flowSpan->endTime;
    }
    t.notes = request.notes;
    t.filedAt = DateTimeText(now);
    const std::string workspace = FormatWorkspace(Workspace{recording});

    std::string reason;
    auto fail = [&](const std::string& message) {
        db->Rollback();
        error = message;
        return std::nullopt;
    };
    if (!db->BeginWrite(reason))
        return fail(WriteFailed(reason));
    std::optional<Hydrant> known = FindHydrant(request.hydrant.identifier, reason);
    if (!reason.empty())
        return fail(WriteFailed(reason));
    const Hydrant& given = request.hydrant;
    if (!known) {
        // Another filer may create the same hydrant meanwhile: then its row is used.
        if (!db->Execute(InsertHydrantSql(), FieldValues(kHydrantFields, kInserted, given), nullptr,
                         reason))
            return fail(WriteFailed(reason));
        known = FindHydrant(given.identifier, reason);
        if (!known)
            return fail(WriteFailed(reason));
    } else {
        // Details given now fill in or replace what the register knows.
        Hydrant updated = *known;
        bool changed = false;
        for (const RegisterField<Hydrant>& f : kHydrantFields) {
            if (!(f.use & kFiled))
                continue;
            std::visit(
                [&](auto m) {
                    if (Given(given.*m) && updated.*m != given.*m) {
                        updated.*m = given.*m;
                        changed = true;
                    }
                },
                f.member);
        }
        if (changed && !WriteHydrant(*db, updated, reason))
            return fail(WriteFailed(reason));
    }
    t.hydrantId = known->id;
    // Filers of the same hydrant take turns, so that its count and last test stay right
    // (SQLite's write lock already makes every filer wait its turn).
    if (db->Dialect() == SqlDialect::PostgreSQL &&
        !db->Execute("SELECT id FROM hydrants WHERE id = ? FOR UPDATE", {t.hydrantId}, nullptr,
                     reason))
        return fail(WriteFailed(reason));

    std::vector<SqlRow> rows;
    if (!db->Execute("INSERT INTO tests (" + ColumnList(kTestFields, kInserted) + ") VALUES (" +
                         Placeholders(kTestFields, kInserted) + ") RETURNING id",
                     FieldValues(kTestFields, kInserted, t), &rows, reason) ||
        rows.empty())
        return fail(WriteFailed(reason));
    t.id = rows[0][0].AsInteger();
    if (!db->Execute("INSERT INTO test_recordings (test_id, workspace) VALUES (?, ?)",
                     {t.id, workspace}, nullptr, reason))
        return fail(WriteFailed(reason));
    if (!db->Execute("UPDATE hydrants SET test_count = test_count + 1, last_test_id = (SELECT "
                     "l.id FROM tests l WHERE l.hydrant_id = ? ORDER BY l.tested_at DESC, l.id "
                     "DESC LIMIT 1) WHERE id = ?",
                     {t.hydrantId, t.hydrantId}, nullptr, reason))
        return fail(WriteFailed(reason));
    if (!db->Commit(reason))
        return fail(WriteFailed(reason));
    return t;
}

bool HydrantRegister::ListHydrants(const HydrantQuery& query, std::vector<HydrantStatus>& out,
                                   std::string& error) {
    std::vector<SqlRow> rows;
    const wxDateTime today = query.today.IsValid() ? query.today : wxDateTime::Now();
    const std::string todayText = U8(today.Format("%Y-%m-%d"));
    // Each hydrant's last test found by its id: SQLite does that by itself; PostgreSQL would
    // rather read every test of the register to hash them, which grows with the years, so
    // there the lookup is a subquery it keeps (OFFSET 0) and runs once per hydrant.
    const char* const lastTest =
        db->Dialect() == SqlDialect::PostgreSQL
            ? " FROM hydrants h LEFT JOIN LATERAL (SELECT * FROM tests l WHERE l.id = "
              "h.last_test_id OFFSET 0) t ON TRUE"
            : " FROM hydrants h LEFT JOIN tests t ON t.id = h.last_test_id";
    std::string sql = "SELECT " + HydrantColumns() + ", h.test_count, " + TestColumns() +
                      (query.withNotes ? ", " + ColumnList(kHydrantFields, kNotes, "h.") : "") +
                      lastTest;
    std::vector<SqlValue> params;
    if (query.filter == HydrantFilter::NeverTested) {
        sql += " WHERE h.last_test_id IS NULL";
    } else if (query.filter == HydrantFilter::Due) {
        // Only rows that may be due come back: tested no later than the interval before today,
        // plus the few days a month's end adds (the due date below decides).
        wxDateTime latest;
        if (latest.ParseISODate(DueDateAfter(todayText, -query.intervalMonths))) {
            latest += wxDateSpan::Days(4);
            sql += " WHERE t.tested_at < ?";
            params.push_back(U8(latest.FormatISODate()));
        }
    }
    if (!db->Execute(sql, params, &rows, error))
        return false;
    out.clear();
    out.reserve(rows.size());
    for (const SqlRow& row : rows) {
        HydrantStatus s;
        size_t at = ReadFields(kHydrantFields, kSelected, row, 0, s.hydrant);
        s.testCount = static_cast<int>(row[at++].AsInteger());
        if (!row[at].IsNull()) {
            StoredTest last;
            ReadFields(kTestFields, kSelected, row, at, last);
            s.lastTest = last;
        }
        at += FieldCount(kTestFields, kSelected);
        if (query.withNotes)
            ReadFields(kHydrantFields, kNotes, row, at, s.hydrant);
        if (s.lastTest) {
            s.dueDate = DueDateAfter(s.lastTest->testedAt, query.intervalMonths);
            s.due = !s.dueDate.empty() && s.dueDate <= todayText;
        }
        const bool keep = query.filter == HydrantFilter::All ||
                          (query.filter == HydrantFilter::Due && s.due) ||
                          (query.filter == HydrantFilter::NeverTested && !s.lastTest);
        if (keep)
            out.push_back(std::move(s));
    }
    // Byte order, the same on both databases whatever their collation.
    std::sort(out.begin(), out.end(), [](const HydrantStatus& a, const HydrantStatus& b) {
        return a.hydrant.identifier < b.hydrant.identifier;
    });
    return true;
}

bool HydrantRegister::History(int64_t hydrantId, std::vector<FiledTest>& tests,
                              std::string& error) {
    std::vector<SqlRow> rows;
    if (!db->Execute("SELECT " + TestColumns() + ", " + ColumnList(kTestFields, kNotes, "t.") +
                         " FROM tests t WHERE t.hydrant_id = ? ORDER BY t.tested_at, t.id",
                     {hydrantId}, &rows, error))
        return false;
    tests.clear();
    for (const SqlRow& row : rows) {
        StoredTest t;
        ReadFields(kTestFields, kNotes, row, ReadFields(kTestFields, kSelected, row, 0, t), t);
        tests.push_back(t);
    }
    return true;
}

bool HydrantRegister::AllTests(std::vector<FiledTest>& tests, std::string& error) {
    std::vector<SqlRow> rows;
    if (!db->Execute("SELECT " + TestColumns() +
                         " FROM tests t ORDER BY t.hydrant_id, t.tested_at, t.id",
                     {}, &rows, error))
        return false;
    tests.clear();
    tests.reserve(rows.size());
    for (const SqlRow& row : rows) {
        StoredTest t;
        ReadFields(kTestFields, kSelected, row, 0, t);
        tests.push_back(t);
    }
    return true;
}

bool HydrantRegister::LoadRecording(int64_t testId, Storage& recording, std::string& error) {
    std::vector<SqlRow> rows;
    if (!db->Execute("SELECT workspace FROM test_recordings WHERE test_id = ?", {testId}, &rows,
                     error))
        return false;
    if (rows.empty()) {
        error = U8(wxString::Format(_("Test %lld has no recording in the register."),
                                    static_cast<long long>(testId)));
        return false;
    }
    const std::string text = rows[0][0].AsText();
    Workspace ws;
    const WorkspaceReadResult read = ParseWorkspace(text.data(), text.size(), ws);
    if (!read.Ok() || ws.size() != 1) {
        error = U8(wxString::Format(_("The recording of test %lld is damaged: %s"),
                                    static_cast<long long>(testId),
                                    wxString::FromUTF8(read.description)));
        return false;
    }
    recording = std::move(ws[0]);
    return true;
}

bool HydrantRegister::LoadTest(int64_t testId, FiledTest& test, FlowTestOptions& analysis,
                               std::string& error) {
    std::vector<SqlRow> rows;
    if (!db->Execute("SELECT " + TestColumns() + ", " + ColumnList(kTestFields, kNotes, "t.") +
                         ", " + ColumnList(kTestFields, kSpan, "t.") +
                         " FROM tests t WHERE t.id = ?",
                     {testId}, &rows, error))
        return false;
    if (rows.empty()) {
        error = U8(wxString::Format(_("There is no test %lld in the register."),
                                    static_cast<long long>(testId)));
        return false;
    }
    StoredTest stored;
    size_t at = ReadFields(kTestFields, kSelected, rows[0], 0, stored);
    at = ReadFields(kTestFields, kNotes, rows[0], at, stored);
    ReadFields(kTestFields, kSpan, rows[0], at, stored);
    test = stored;
    analysis = FlowTestOptions();
    TakeSpans(stored, analysis);
    analysis.flowUnit = test.Units().flow;
    analysis.targetResidual = test.targetResidual;
    analysis.targetResidualUnit = PressureScaleOfCode(test.Units().pressure);
    return true;
}

bool HydrantRegister::Check(std::vector<std::string>& report, std::string& error) {
    bool sound = true;
    std::vector<SqlRow> rows;
    if (db->Dialect() == SqlDialect::SQLite) {
        if (!db->Execute("PRAGMA integrity_check", {}, &rows, error))
            return false;
        for (const SqlRow& r : rows) {
            if (r[0].AsText() != "ok") {
                report.push_back(Format(_("Database: %s"), r[0].AsText()));
                sound = false;
            }
        }
        rows.clear();
        if (!db->Execute("PRAGMA foreign_key_check", {}, &rows, error))
            return false;
        if (!rows.empty()) {
            report.push_back(U8(wxString::Format(_("Database: %zu rows refer to nothing"),
                                                 rows.size())));
            sound = false;
        }
    }
    rows.clear();
    if (!db->Execute("SELECT (SELECT COUNT(*) FROM hydrants), (SELECT COUNT(*) FROM tests)", {},
                     &rows, error))
        return false;
    report.push_back(U8(wxString::Format(_("Schema version %d, %lld hydrants, %lld tests"),
                                         schemaVersion,
                                         static_cast<long long>(rows[0][0].AsInteger()),
                                         static_cast<long long>(rows[0][1].AsInteger()))));

    rows.clear();
    if (!db->Execute("SELECT h.identifier FROM hydrants h WHERE h.test_count <> (SELECT "
                     "COUNT(*) FROM tests c WHERE c.hydrant_id = h.id) OR COALESCE(h.last_test_id, "
                     "0) <> COALESCE((SELECT l.id FROM tests l WHERE l.hydrant_id = h.id ORDER BY "
                     "l.tested_at DESC, l.id DESC LIMIT 1), 0)",
                     {}, &rows, error))
        return false;
    for (const SqlRow& r : rows) {
        report.push_back(Format(_("Hydrant %s: its count of tests or its last test is wrong"),
                                r[0].AsText()));
        sound = false;
    }

    // Every test read back and analysed again, a page at a time.
    int64_t after = 0;
    size_t checked = 0;
    for (;;) {
        rows.clear();
        if (!db->Execute("SELECT t.id, h.identifier, t.tested_at, t.available_flow_20, " +
                             ColumnList(kTestFields, kSpan, "t.") +
                             ", t.flow_unit, r.workspace FROM tests t JOIN hydrants h ON h.id = "
                             "t.hydrant_id LEFT JOIN test_recordings r ON r.test_id = t.id WHERE "
                             "t.id > ? ORDER BY t.id LIMIT 200",
                         {after}, &rows, error))
            return false;
        if (rows.empty())
            break;
        for (const SqlRow& r : rows) {
            after = r[0].AsInteger();
            ++checked;
            const std::string where = U8(wxString::Format(
                _("Test %lld of hydrant %s (%s): "), static_cast<long long>(after),
                wxString::FromUTF8(r[1].AsText()), wxString::FromUTF8(r[2].AsText())));
            StoredTest filed;
            const size_t unitAt = ReadFields(kTestFields, kSpan, r, 4, filed);
            const SqlValue& recorded = r[unitAt + 1];
            if (recorded.IsNull()) {
                report.push_back(where + U8(_("its recording is missing")));
                sound = false;
                continue;
            }
            const std::string text = recorded.AsText();
            Workspace ws;
            const WorkspaceReadResult read = ParseWorkspace(text.data(), text.size(), ws);
            if (!read.Ok() || ws.size() != 1) {
                report.push_back(where + U8(_("its recording is damaged")));
                sound = false;
                continue;
            }
            FlowTestOptions options;
            TakeSpans(filed, options);
            options.flowUnit = FlowUnitOfCode(static_cast<int32_t>(r[unitAt].AsInteger()));
            const FlowTestResult again = AnalyseFlowTest(ws[0], options);
            if (!again.Ok() || !Near(again.availableFlow, r[3].AsReal())) {
                report.push_back(where + U8(_("its samples no longer give the flow filed")));
                sound = false;
            }
        }
    }
    report.push_back(U8(wxString::Format(_("%zu tests read back and analysed again"), checked)));
    report.push_back(sound ? U8(_("The register is sound.")) : U8(_("The register has faults.")));
    return sound;
}
