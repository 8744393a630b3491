/*
 * Keeps hydrants, their flow tests and the recordings behind them in a database, SQLite or
 * PostgreSQL, through one SqlConnection. Open makes the connection, and Prepare reads, creates or
 * migrates the schema and settles readOnly and schemaVersion before the register is handed out. A
 * change checks its input first, then runs in one transaction that ends in Commit, or in Rollback
 * with a message. Reads take columns by position, many through the tables kHydrantFields and
 * kTestFields, so columns must be selected in the order they are read. Corrections and deletions
 * write an audit row in the same transaction.
 */
#include "register/Register.h"

#include "analysis/FlowTestText.h"
#include "i18n/Translate.h"
#include "recordings/TextCodec.h"
#include "recordings/WorkspaceFile.h"
#include "register/ConnectionText.h"
#include "register/RegisterFields.h"
#include "register/SamplesHash.h"
#include "register/Schema.h"
#include "register/UserName.h"

#include "units/UnitTexts.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// utf8_str() may give a temporary buffer; the copy outlives it.
std::string U8(const wxString& s) {
    return std::string(s.utf8_str());
}

// For formats with exactly one %s, filled with a UTF-8 text.
std::string Format(const wxString& format, const std::string& a) {
    return U8(wxString::Format(format, wxString::FromUTF8(a)));
}

// Characters of UTF-8 text (continuation bytes are not counted).
size_t Characters(const std::string& s) {
    // A continuation byte has the bits 10 at its top: "é" is C3 A9, and A9 & C0 is 80, so only C3
    // counts and the result is 1.
    return static_cast<size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Fixed width with the largest unit first, so that the order of the texts is the order of the
// times. Sorting by tested_at and the comparison of dates rest on this.
std::string DateTimeText(const wxDateTime& t) {
    return U8(t.Format("%Y-%m-%d %H:%M:%S"));
}

// The columns every read of a hydrant or a test selects, in the order their fields read them.
const std::string& HydrantColumns() {
    // Built at the first call and kept. The prefix binds every statement that uses the list to
    // name the table h, as TestColumns binds its own to t.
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
// Any other type, such as a plain number, has no value that means "missing", so it always counts
// as given. The two overloads above win for texts and optional numbers.
template <class T>
bool Given(const T&) {
    return true;
}

// Every text of the register is UTF-8 on both databases: PostgreSQL refuses anything else,
// and SQLite would keep bytes that no export can carry.
std::optional<std::string> TextProblem(const std::string& text, size_t limit,
                                       const wxString& what) {
    // Looked for separately, because a zero byte is valid UTF-8 and would pass the next check.
    if (text.find('\0') != std::string::npos)
        return U8(wxString::Format(_("The %s contains a zero byte."), what));
    if (!IsValidUtf8(text.data(), text.size()))
        return U8(wxString::Format(_("The %s is not valid UTF-8 text."), what));
    // Counted last: Characters gives a true count only for text already known to be valid UTF-8.
    // The limit itself is still allowed.
    if (Characters(text) > limit)
        return U8(wxString::Format(_("The %s is longer than %zu characters."), what, limit));
    return std::nullopt;
}

// True for a missing number as well. The test is needed beside the range checks, since every
// comparison with NaN is false: fabs(NaN) > 90 would let it pass as a latitude.
bool FiniteOr(const std::optional<double>& v) {
    return !v || std::isfinite(*v);
}

// Equal but for rounding: the tolerance grows with the values and is 1e-9 for values up to 1. For
// 1000 it is 1e-6, so 1000 and 1000.0000005 are near, while 1000 and 1000.001 are not.
bool Near(double a, double b) {
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

} // namespace

// rfind with position 0 looks only at the start, so the two URI forms must be prefixes, while
// "dbname=" may stand anywhere, as in "host=db dbname=water". Everything else is taken as the path
// of an SQLite file.
bool IsPostgresLocation(const std::string& location) {
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0 ||
           location.find("dbname=") != std::string::npos;
}

// Only the statements of schema version 1, each closed with a semicolon; later versions are not
// part of the script.
std::string FirstSchemaScript(SqlDialect dialect) {
    std::string script;
    for (const std::string& s : SchemaStatements(1, dialect))
        script += s + ";\n";
    return script;
}

namespace {

// The date at the start of text when it is "YYYY-MM-DD" digit for digit, as the register
// writes it; false for any other text.
bool PlainDate(std::string_view text, int& y, int& m, int& d) {
    // Reads `count` digits from `from` on without a bounds check of its own: the size test in the
    // return statement comes first and keeps the indexes within the text.
    auto digits = [&](size_t from, size_t count, int& v) {
        v = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            v = v * 10 + (text[i] - '0');
        }
        return true;
    };
    // What follows the tenth character may be a time but not another digit: "2024-01-05 10:00:00"
    // passes and "2024-01-051" does not. The values of month and day are not checked here, and a
    // false result may leave some of y, m and d written.
    return text.size() >= 10 && text[4] == '-' && text[7] == '-' && digits(0, 4, y) &&
           digits(5, 2, m) && digits(8, 2, d) &&
           (text.size() == 10 || text[10] < '0' || text[10] > '9');
}

} // namespace

// The date that many months after testedAt, moved back to the month's last day where the month is
// shorter; empty when the text holds no date. "2024-01-31" and 1 give a total of 24289 months,
// hence year 2024, month 2 and day 29: "2024-02-29". ListStatement passes negative months to count
// back from today.
std::string DueDateAfter(std::string_view testedAt, int months) {
    int y = 0, m = 0, d = 0;
    // Dates the register wrote are read without scanf, which the list would do for each line.
    if (!PlainDate(testedAt, y, m, d) &&
        std::sscanf(std::string(testedAt).c_str(), "%d-%d-%d", &y, &m, &d) != 3)
        return {};
    // The month indexes kDays below, so it must lie in 1 to 12. A day past the month's end is not
    // refused here but cut to the last day further down.
    if (m < 1 || m > 12 || d < 1)
        return {};
    // Months counted from year 0 with January as 0, so that a division by 12 gives the year and
    // the remainder the month.
    const int total = y * 12 + (m - 1) + months;
    y = total / 12;
    m = total % 12 + 1;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int last = kDays[m - 1];
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        last = 29;
    d = std::min(d, last);
    // The quick way below writes exactly four digits of the year and would turn 10001 into 0001.
    if (y < 0 || y > 9999) {
        char text[48];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
        return text;
    }
    // Only digits are overwritten; the dashes at positions 4 and 7 stay.
    std::string text = "0000-00-00";
    // Writes from the last digit to the first, so short numbers keep leading zeros: month 3
    // becomes "03".
    auto put = [&](size_t at, int v, int width) {
        for (int i = width - 1; i >= 0; --i, v /= 10)
            text[at + static_cast<size_t>(i)] = static_cast<char>('0' + v % 10);
    };
    put(0, y, 4);
    put(5, m, 2);
    put(8, d, 2);
    return text;
}

// The first problem found, as a text for the user, or nullopt when the hydrant may be stored.
// AddHydrant, FileTest and CorrectHydrant ask it before they write a hydrant, so its rules hold
// for whatever they store.
std::optional<std::string> HydrantProblem(const Hydrant& h) {
    std::string id = h.identifier;
    // An empty identifier ends here too: the search finds nothing in it.
    if (id.find_first_not_of(" \t") == std::string::npos)
        return U8(_("The hydrant has no identifier."));
    // Where char is signed, the bytes of non-ASCII letters are negative; without c >= 0 they would
    // count as control characters and "Größe 1" would be refused.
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
    // One coordinate alone gives no position, so a half-filled pair is refused before the ranges
    // are looked at.
    if (h.latitude.has_value() != h.longitude.has_value())
        return U8(_("Give both the latitude and the longitude, or neither."));
    if (!FiniteOr(h.latitude) || (h.latitude && std::fabs(*h.latitude) > 90))
        return U8(_("The latitude must lie between -90 and 90 degrees."));
    if (!FiniteOr(h.longitude) || (h.longitude && std::fabs(*h.longitude) > 180))
        return U8(_("The longitude must lie between -180 and 180 degrees."));
    // No size at all is allowed; a size of 0 is not.
    if (!FiniteOr(h.outletSize) || (h.outletSize && *h.outletSize <= 0))
        return U8(_("The outlet size must be a number above 0."));
    // The coefficient is open at the bottom and closed at the top: 0 is refused, 1 is accepted.
    if (!FiniteOr(h.outletCoefficient) ||
        (h.outletCoefficient && (*h.outletCoefficient <= 0 || *h.outletCoefficient > 1)))
        return U8(_("The outlet coefficient must lie above 0 and at most 1."));
    return std::nullopt;
}

std::string ReadOnlyRegisterText() {
    return U8(_("the register is read-only"));
}

// The number both picks the singular or plural form and fills the text.
std::string HydrantHasTestsText(const std::string& identifier, int64_t tests) {
    return U8(
        wxString::Format(wxPLURAL("Hydrant %s still has %lld test: delete it first.",
                                  "Hydrant %s still has %lld tests: delete them first.", tests),
                         wxString::FromUTF8(identifier), static_cast<long long>(tests)));
}

// Returns a register that is ready for use, or null with a message that names the location with
// its password masked. The object exists before Prepare runs; when Prepare refuses, it is
// destroyed and the connection goes with it.
std::unique_ptr<HydrantRegister> HydrantRegister::Open(const std::string& location,
                                                       std::string& error,
                                                       PasswordSource* passwords) {
    std::string reason;
    const bool pg = IsPostgresLocation(location);
    // A file nobody may write is read as it lies; any other is opened to write, but nothing
    // is written to it before Prepare knows it for a register.
    std::unique_ptr<SqlConnection> db =
        pg ? OpenPostgres(location, reason, passwords)
           : OpenSqlite(location, reason,
                        SqliteFileIsReadOnly(location) ? SqliteAccess::Read : SqliteAccess::Write);
    // Neither the location nor the server's own words carry its password into a message.
    auto message = [&](const wxString& format) {
        return U8(wxString::Format(format, wxString::FromUTF8(RedactConnectionString(location)),
                                   wxString::FromUTF8(RedactPasswordsIn(reason, location))));
    };
    if (!db) {
        error = message(_("The hydrant register %s cannot be opened: %s"));
        return nullptr;
    }
    auto reg = std::make_unique<HydrantRegister>(std::move(db));
    if (!reg->Prepare(reason)) {
        error = message(_("The hydrant register %s cannot be used: %s"));
        return nullptr;
    }
    return reg;
}

HydrantRegister::HydrantRegister(std::unique_ptr<SqlConnection> connection)
    : db(std::move(connection)) {}

namespace {

// The SQLite application id of a register ("PULV"), set with its tables.
constexpr int64_t kApplicationId = 0x50554C56;

} // namespace

// Finds the schema version, creating the tables in an empty database and migrating an older
// schema, each in one transaction. A database that is not a register, or one of a newer
// schema, is refused having only been read: nothing, not even the journal mode, changes
// before it is known to be a register or empty.
bool HydrantRegister::Prepare(std::string& error) {
    // The order of the checks matters: state, owner, right to write, version. Only when all have
    // passed does the first write happen, so a foreign database is left as it was.
    const bool pg = db->Dialect() == SqlDialect::PostgreSQL;
    const std::string tablesSql =
        pg ? "SELECT table_name FROM information_schema.tables WHERE table_schema = "
             "current_schema()"
           : "SELECT name FROM sqlite_master WHERE type = 'table'";
    std::string reason;
    // Tells three cases apart: version 0 when there is no table register_meta, -1 when the table
    // is there but holds no schema version, and otherwise the number stored. `empty` is true only
    // when the database has no tables at all. False means that a query failed, with the text in
    // `reason`.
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
    // SQLite reads the file only with the first query, so a file that is no database is noticed
    // here and not when it is opened.
    if (!readState(empty, version)) {
        error = U8(wxString::Format(_("it is damaged or not a database (%s)"),
                                    wxString::FromUTF8(reason)));
        return false;
    }
    if (!pg) {
        std::vector<SqlRow> rows;
        if (db->Execute("PRAGMA application_id", {}, &rows, reason) && !rows.empty()) {
            const int64_t id = rows[0][0].AsInteger();
            // 0 is what SQLite reports for a file without an application id, so it is let through;
            // a register created or migrated below gets the id in its last step.
            if (id != 0 && id != kApplicationId) {
                error = U8(_("the database belongs to another program"));
                return false;
            }
        }
    }
    // May this connection write? SQLite knows of its file; PostgreSQL of a read-only server
    // or session, and of a user who may only read the tables.
    readOnly = db->ReadOnly();
    if (pg && !readOnly) {
        std::vector<SqlRow> rows;
        // When the query fails, the chain of && leaves readOnly false, so the connection counts as
        // writable.
        readOnly =
            db->Execute("SELECT current_setting('transaction_read_only')", {}, &rows, reason) &&
            !rows.empty() && rows[0][0].AsText() == "on";
        rows.clear();
        // Asked only when a register is there: has_table_privilege raises an error for a table
        // that does not exist. The server sends a boolean as text, "t" or "f".
        if (!readOnly && version > 0 &&
            db->Execute("SELECT has_table_privilege('tests', 'INSERT') AND "
                        "has_table_privilege('hydrants', 'UPDATE')",
                        {}, &rows, reason) &&
            !rows.empty())
            readOnly = rows[0][0].AsText() == "f";
    }
    // The usual case: nothing to create or migrate. PrepareForWriters is left out on a read-only
    // connection.
    if (version == kRegisterSchemaVersion) {
        schemaVersion = version;
        if (!readOnly)
            db->PrepareForWriters();
        return true;
    }
    if (version > kRegisterSchemaVersion) {
        error = U8(wxString::Format(
            _("it was written by a newer version of the program (schema %d; this one knows "
              "up to %d)"),
            version, kRegisterSchemaVersion));
        return false;
    }
    // No register_meta but other tables: creating ours among them would mix two programs in one
    // database. Version 0 with no tables at all goes on and gets a new register.
    if (version == 0 && !empty) {
        error = U8(_("the database holds other tables and no hydrant register"));
        return false;
    }
    if (version < 0) {
        error = U8(_("the register has no schema version"));
        return false;
    }
    if (readOnly) {
        // Read as it is: the second schema already has every column a list reads.
        if (version >= 2) {
            // Keeps the older number, not the current one, so that AuditTrail can tell that its
            // table does not exist yet.
            schemaVersion = version;
            return true;
        }
        error = empty ? U8(_("it is read-only and holds no register yet"))
                      : U8(wxString::Format(_("it is read-only and of schema %d, which this "
                                              "program brings up to date only where it may "
                                              "write"),
                                            version));
        return false;
    }

    // Create or migrate, with the database locked against another process doing the same.
    if (!db->BeginWrite(reason)) {
        error = reason;
        return false;
    }
    // Makes processes that prepare the same database wait for each other; the server drops the
    // lock when the transaction ends, by commit or rollback. It works only while all of them use
    // the same number.
    if (pg && !db->Execute("SELECT pg_advisory_xact_lock(7302651)", {}, nullptr, reason)) {
        db->Rollback();
        error = reason;
        return false;
    }
    // Read again under the lock, because another process may have created or migrated the register
    // during the wait. If it brought the schema up to date, the loop below runs no step and the
    // commit closes an empty transaction.
    if (!readState(empty, version)) {
        db->Rollback();
        error = reason;
        return false;
    }
    // Each version has its own step, taken in order: an empty database starts with step 1, a
    // register of schema 1 with step 2. All steps share the transaction, so a failure in a later
    // one also takes back those before it.
    for (int v = version + 1; v <= kRegisterSchemaVersion; ++v) {
        std::vector<std::string> statements = SchemaStatements(v, db->Dialect());
        // Goes with the last step, so the file is marked only together with a complete schema.
        if (!pg && v == kRegisterSchemaVersion)
            statements.push_back("PRAGMA application_id = " + std::to_string(kApplicationId));
        for (const std::string& statement : statements) {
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
    db->PrepareForWriters();
    return true;
}

namespace {

// The hydrant of the row `where` picks ("h.identifier = ?"), with its notes.
std::optional<Hydrant> SelectHydrant(SqlConnection& db, const char* where, const SqlValue& key,
                                     std::string& error) {
    // Nullopt stands both for a failed query and for no such hydrant. Cleared here, `error` tells
    // them apart: callers take an empty text as "not there". `where` becomes part of the
    // statement, so it must be a fixed text of the code; the value looked for travels as the
    // parameter.
    error.clear();
    std::vector<SqlRow> rows;
    if (!db.Execute("SELECT " + HydrantColumns() + ", " + ColumnList(kHydrantFields, kNotes, "h.") +
                        " FROM hydrants h WHERE " + where,
                    {key}, &rows, error))
        return std::nullopt;
    if (rows.empty())
        return std::nullopt;
    Hydrant h;
    // ReadFields returns the position after the columns it read, which is where the notes start.
    // The two calls must follow the order of the two column lists above.
    const size_t notesAt = ReadFields(kHydrantFields, kSelected, rows[0], 0, h);
    ReadFields(kHydrantFields, kNotes, rows[0], notesAt, h);
    return h;
}

// The insert of a new hydrant, which leaves one of the same identifier as it is.
std::string InsertHydrantSql() {
    // With DO NOTHING an identifier already taken is no error, and the transaction stays usable.
    // InsertHydrant notices it by the missing row; FileTest reads the hydrant that is there.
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

// Stores the hydrant and puts its new id into h. The caller must have begun the transaction and
// commits or rolls back.
bool InsertHydrant(SqlConnection& db, Hydrant& h, std::string& error) {
    std::vector<SqlRow> rows;
    if (!db.Execute(InsertHydrantSql() + " RETURNING id", FieldValues(kHydrantFields, kInserted, h),
                    &rows, error))
        return false;
    // RETURNING gives no row when ON CONFLICT skipped the insert, so an empty result means that
    // the identifier is taken.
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
    // The id comes last because its ? stands behind those of the assignments.
    values.push_back(h.id);
    return db.Execute("UPDATE hydrants SET " + Assignments(kHydrantFields, kUpdated) +
                          " WHERE id = ?",
                      values, nullptr, error);
}

std::string WriteFailed(const std::string& reason) {
    return Format(_("The hydrant register was not changed: %s"), reason);
}

struct EarlierFiling {
    int64_t id = 0;
    std::string testedAt;
};

// The test of this hydrant filed with the recording of this hash, if any. Tests filed before
// the register kept the hash get theirs here, within the filing's transaction.
bool FindSameRecording(SqlConnection& db, int64_t hydrantId, const std::string& hash,
                       std::optional<EarlierFiling>& found, std::string& error) {
    // First the quick way, through the stored hash. Only when that finds nothing are the tests
    // without a hash read, with their recordings.
    std::vector<SqlRow> rows;
    if (!db.Execute("SELECT id, tested_at FROM tests WHERE hydrant_id = ? AND samples_sha256 = ? "
                    "ORDER BY id LIMIT 1",
                    {hydrantId, hash}, &rows, error))
        return false;
    if (!rows.empty()) {
        found = EarlierFiling{rows[0][0].AsInteger(), rows[0][1].AsText()};
        return true;
    }
    rows.clear();
    if (!db.Execute("SELECT t.id, t.tested_at, r.workspace FROM tests t LEFT JOIN "
                    "test_recordings r ON r.test_id = t.id WHERE t.hydrant_id = ? AND "
                    "t.samples_sha256 IS NULL ORDER BY t.id",
                    {hydrantId}, &rows, error))
        return false;
    for (const SqlRow& row : rows) {
        // The LEFT JOIN also brings tests that have no recording; there is nothing to hash for
        // them.
        if (row[2].IsNull())
            continue;
        const std::string text = row[2].AsText();
        Workspace ws;
        if (!ParseWorkspace(text.data(), text.size(), ws).Ok() || ws.size() != 1)
            continue; // register check reports it
        // Hashes the parsed samples, not the stored text, as FileTest does for the new recording,
        // so the two can be compared.
        const std::string filed = RecordingSamplesHash(ws[0]);
        // Every test read here gets its hash, also after a match, so later filings find them the
        // quick way. When the filing is refused as a duplicate, its rollback takes these hashes
        // back too.
        if (!db.Execute("UPDATE tests SET samples_sha256 = ? WHERE id = ?",
                        {filed, row[0].AsInteger()}, nullptr, error))
            return false;
        // The tests come in the order of their ids, so the first match is the earliest filing, as
        // in the first query.
        if (filed == hash && !found)
            found = EarlierFiling{row[0].AsInteger(), row[1].AsText()};
    }
    return true;
}

} // namespace

// Adds a hydrant without a test and fills in its id. Unlike FileTest, it treats an identifier
// already in the register as an error and changes nothing.
bool HydrantRegister::AddHydrant(Hydrant& hydrant, std::string& error) {
    if (readOnly) {
        error = WriteFailed(ReadOnlyRegisterText());
        return false;
    }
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

// Files one recording as a test of a hydrant: checks the request, analyses the recording, then
// stores hydrant, test, recording and summary in one transaction. Nullopt means that nothing was
// stored, with the reason in `error`; otherwise the test comes back with its new ids.
std::optional<FiledTest> HydrantRegister::FileTest(const FilingRequest& request,
                                                   std::string& error) {
    if (readOnly) {
        error = WriteFailed(ReadOnlyRegisterText());
        return std::nullopt;
    }
    if (!request.recording) {
        error = U8(_("There is no recording to file."));
        return std::nullopt;
    }
    if (!TargetResidualAllowed(request.analysis.targetResidual)) {
        error = U8(_("The chosen residual pressure must be a number of 0 or more."));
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
    // Up to ten minutes ahead is accepted: at 12:00 a recording that starts at 12:10 passes, one
    // that starts at 12:11 does not.
    if (recording.start.IsLaterThan(now + wxTimeSpan::Minutes(10))) {
        error = Format(_("The recording starts in the future (%s): check the logger's clock."),
                       DateTimeText(recording.start));
        return std::nullopt;
    }

    // The recording is analysed twice with the same options but for the target: once at 20 psi,
    // which gives the class and the flow that make tests comparable, and once at the residual
    // pressure asked for.
    FlowTestOptions at20 = request.analysis;
    at20.targetResidual = 20.0;
    at20.targetResidualUnit = PressureScale::Psi;
    const FlowTestResult r20 = AnalyseFlowTest(recording, at20);
    const FlowTestResult chosen = AnalyseFlowTest(recording, request.analysis);
    // Both must succeed; a test is never stored with only one of the two flows.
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
    // The unit chosen for the analysis, or else the recording's own. VerifyTests analyses again in
    // this unit, so it must be the one the stored flows are in.
    t.flowUnit = request.analysis.flowUnit.value_or(recording.Units().flow);
    t.metric = recording.GetMetric();
    t.staticPressure = r20.staticPressure;
    t.residualPressure = r20.residualPressure;
    t.testFlow = r20.testFlow;
    t.availableFlow20 = r20.availableFlow;
    t.availableFlow20Gpm = r20.availableFlowGpm;
    // Only the target and its flow come from the second analysis; the other measured figures are
    // those of r20.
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
    // Flows measured beside the recording cannot be worked out from it again, so they are kept as
    // a JSON list of numbers, which VerifyTests feeds back into the analysis.
    if (!request.analysis.outlets.empty()) {
        nlohmann::json flows = nlohmann::json::array();
        for (double q : r20.outletFlows)
            flows.push_back(q);
        t.outlets = flows.dump();
    }
    t.requiredFlow = request.analysis.requiredFlow;
    t.form = request.csnForm ? "csn" : "nfpa";
    t.witness = request.witness;
    t.calibrationDate = request.calibrationDate;
    t.flowingSeconds = r20.flowingSeconds;
    t.waterUsed = r20.waterUsed;
    t.samplesSha256 = RecordingSamplesHash(recording);
    // A workspace with this one recording; the methods that read it back treat any other number of
    // recordings as damage.
    const std::string workspace = FormatWorkspace(Workspace{recording});

    std::string reason;
    // Undoes whatever the transaction did so far. The nullopt it returns converts to the method's
    // own return type, so each step can end with it.
    auto fail = [&](const std::string& message) {
        db->Rollback();
        error = message;
        return std::nullopt;
    };
    // Analysis, hash and workspace text are finished by now, so the write lock is not held while
    // they are worked out.
    if (!db->BeginWrite(reason))
        return fail(WriteFailed(reason));
    std::optional<Hydrant> known = FindHydrant(request.hydrant.identifier, reason);
    // An empty reason with no hydrant means that it is new; only a text means that the query
    // failed.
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
        // Only fields marked kFiled may be changed by a filing. An empty text or missing number
        // leaves the known value: a filing with no address does not erase the one stored. To empty
        // a field takes CorrectHydrant.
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
    // Pressing "File" twice, or filing the same file again, gives no second test.
    std::optional<EarlierFiling> same;
    // Comes after the row lock above, so that on PostgreSQL two filers of the same recording
    // cannot both search before either has inserted.
    if (!FindSameRecording(*db, t.hydrantId, t.samplesSha256, same, reason))
        return fail(WriteFailed(reason));
    if (same)
        return fail(U8(wxString::Format(
            _("This recording is already filed under hydrant %s: test %lld of %s."),
            wxString::FromUTF8(known->identifier), static_cast<long long>(same->id),
            wxString::FromUTF8(same->testedAt))));

    std::vector<SqlRow> rows;
    // Columns, placeholders and values are all made from the same table with the same use, which
    // keeps the three in one order.
    if (!db->Execute("INSERT INTO tests (" + ColumnList(kTestFields, kInserted) + ") VALUES (" +
                         Placeholders(kTestFields, kInserted) + ") RETURNING id",
                     FieldValues(kTestFields, kInserted, t), &rows, reason) ||
        rows.empty())
        return fail(WriteFailed(reason));
    // The id is needed for the recording's row, which names its test.
    t.id = rows[0][0].AsInteger();
    if (!db->Execute("INSERT INTO test_recordings (test_id, workspace) VALUES (?, ?)",
                     {t.id, workspace}, nullptr, reason))
        return fail(WriteFailed(reason));
    // The last test is the one measured last, not the one filed last: a recording of 2022 filed
    // after one of 2023 raises the count but leaves last_test_id. On the same time the higher id
    // wins. Check and kPreviousFlow use the same order.
    if (!db->Execute("UPDATE hydrants SET test_count = test_count + 1, last_test_id = (SELECT "
                     "l.id FROM tests l WHERE l.hydrant_id = ? ORDER BY l.tested_at DESC, l.id "
                     "DESC LIMIT 1) WHERE id = ?",
                     {t.hydrantId, t.hydrantId}, nullptr, reason))
        return fail(WriteFailed(reason));
    if (!db->Commit(reason))
        return fail(WriteFailed(reason));
    return t;
}

// Collects every line in memory; ForEachHydrantStatus hands them out one by one instead. When it
// fails, `out` may hold the lines read before the failure.
bool HydrantRegister::ListHydrants(const HydrantQuery& query, std::vector<HydrantStatus>& out,
                                   std::string& error) {
    out.clear();
    return ForEachHydrantStatus(
        query, [&](const HydrantStatus& s) { out.push_back(s); }, error);
}

namespace {

// The flow at 20 psi of the test before the last one, for the trend of the flow: a column of
// the list's statement.
const char* const kPreviousFlow =
    "(SELECT p.available_flow_20_gpm FROM tests p WHERE p.hydrant_id = h.id AND p.id <> "
    "h.last_test_id ORDER BY p.tested_at DESC, p.id DESC LIMIT 1)";

// The list's statement with these columns (of hydrants h and their last tests t): every
// hydrant, or those the filter may keep, by identifier.
std::string ListStatement(SqlDialect dialect, const std::string& columns, const HydrantQuery& query,
                          const std::string& todayText, std::vector<SqlValue>& params) {
    // Each hydrant's last test found by its id: SQLite does that by itself; PostgreSQL would
    // rather read every test of the register to hash them, which grows with the years, so
    // there the lookup is a subquery it keeps (OFFSET 0) and runs once per hydrant.
    const bool postgres = dialect == SqlDialect::PostgreSQL;
    const char* const lastTest =
        postgres ? " FROM hydrants h LEFT JOIN LATERAL (SELECT * FROM tests l WHERE l.id = "
                   "h.last_test_id OFFSET 0) t ON TRUE"
                 : " FROM hydrants h LEFT JOIN tests t ON t.id = h.last_test_id";
    // `columns` is written into the statement as it is, so it must come from the code. Only the
    // cutoff date below travels as a parameter.
    std::string sql = "SELECT " + columns + lastTest;
    if (query.filter == HydrantFilter::NeverTested) {
        sql += " WHERE h.last_test_id IS NULL";
    } else if (query.filter == HydrantFilter::Due) {
        // Only rows that may be due come back: tested no later than the interval before today,
        // plus the few days a month's end adds (each line's due date decides).
        wxDateTime latest;
        // Why 4 days, with an interval of 1 month and today 2023-02-28: counting back gives
        // 2023-01-28, but a test of 2023-01-31 is due today as well, its due date being cut to the
        // 28th. The bound becomes 2023-02-01, which takes in the whole of the 31st; 3 days would
        // stop at its midnight. If the date cannot be read, no condition is added and every line
        // is judged by LineFigures.
        if (latest.ParseISODate(DueDateAfter(todayText, -query.intervalMonths))) {
            latest += wxDateSpan::Days(4);
            sql += " WHERE t.tested_at < ?";
            params.push_back(U8(latest.FormatISODate()));
        }
    }
    // Byte order, the same on both databases whatever their collation (SQLite compares text
    // with memcmp unless told otherwise).
    sql += postgres ? " ORDER BY h.identifier COLLATE \"C\"" : " ORDER BY h.identifier";
    return sql;
}

// The change in percent: 900 after 1000 gives -10. Without an earlier flow above 0 there is
// nothing to divide by and no change is given.
std::optional<double> ChangeOf(double last, const std::optional<double>& previous) {
    if (!previous || !(*previous > 0))
        return std::nullopt;
    return (last / *previous - 1.0) * 100.0;
}

// What a line shows beside its columns: when the last test falls due, whether it is, the
// trend, and whether the query's filter keeps the line.
struct LineFigures {
    std::string dueDate;
    bool due = false;
    std::optional<double> change;
    bool fallFlagged = false;
    bool keep = false;

    void Of(const HydrantQuery& query, const std::string& todayText, bool tested,
            const std::string_view testedAt, double flow20Gpm,
            const std::optional<double>& previous) {
        change = tested ? ChangeOf(flow20Gpm, previous) : std::nullopt;
        // A fall is a negative change, hence the sign: with a limit of 5, a change of -10 is
        // flagged and one of +10 is not. A fall of exactly the limit is not flagged.
        fallFlagged = change && -*change > query.fallPercent;
        dueDate.clear();
        due = false;
        if (tested) {
            dueDate = DueDateAfter(testedAt, query.intervalMonths);
            // Both are dates written as YYYY-MM-DD, so comparing the texts compares the dates. A
            // test is due on the day itself. A date that could not be read gives an empty text and
            // never counts as due.
            due = !dueDate.empty() && dueDate <= todayText;
        }
        // This, not the WHERE clause, has the last word: the statement for due hydrants brings
        // back a few that are not due yet.
        keep = query.filter == HydrantFilter::All || (query.filter == HydrantFilter::Due && due) ||
               (query.filter == HydrantFilter::NeverTested && !tested);
    }
};

std::string TodayText(const HydrantQuery& query) {
    // The query may carry its own day; without one, the clock's.
    const wxDateTime today = query.today.IsValid() ? query.today : wxDateTime::Now();
    return U8(today.Format("%Y-%m-%d"));
}

// The text of a column as a view, also of one that SQLite holds as a number.
std::string_view TextOf(const SqlValue& v, std::string& spare) {
    if (v.GetKind() == SqlValue::Kind::Text)
        return v.TextView();
    spare = v.AsText();
    return spare;
}

} // namespace

// Calls `each` for every hydrant the filter keeps, by identifier, with its last test and, if asked
// for, its notes. The same HydrantStatus is filled for each row, so a callback must copy what it
// keeps, as ListHydrants does.
bool HydrantRegister::ForEachHydrantStatus(const HydrantQuery& query,
                                           const std::function<void(const HydrantStatus&)>& each,
                                           std::string& error) {
    const std::string todayText = TodayText(query);
    std::vector<SqlValue> params;
    // The row is read below in exactly this order: hydrant, count, previous flow, test and, if
    // asked for, the notes.
    const std::string sql =
        ListStatement(db->Dialect(),
                      HydrantColumns() + ", h.test_count, " + kPreviousFlow + ", " + TestColumns() +
                          (query.withNotes ? ", " + ColumnList(kHydrantFields, kNotes, "h.") : ""),
                      query, todayText, params);
    // The number of test columns, needed to step over them where a hydrant has no test.
    const size_t testFields = FieldCount(kTestFields, kSelected);
    HydrantStatus s;
    StoredTest last;
    LineFigures figures;
    return db->ExecuteEach(
        sql, params,
        [&](const SqlRow& row) {
            // Cleared first, or an untested hydrant would show the last test of the row before.
            s.lastTest.reset();
            size_t at = ReadFields(kHydrantFields, kSelected, row, 0, s.hydrant);
            s.testCount = static_cast<int>(row[at++].AsInteger());
            s.previousFlow20Gpm = row[at++].AsOptionalReal();
            // The LEFT JOIN gives NULL in all test columns of a hydrant without a last test, so
            // the first of them decides.
            if (!row[at].IsNull()) {
                ReadFields(kTestFields, kSelected, row, at, last);
                s.lastTest = last;
            }
            // Advances whether or not the test was read: the notes stand behind its columns in
            // either case.
            at += testFields;
            if (query.withNotes)
                ReadFields(kHydrantFields, kNotes, row, at, s.hydrant);
            const FiledTest* t = s.lastTest ? &*s.lastTest : nullptr;
            figures.Of(query, todayText, t != nullptr, t ? t->testedAt : std::string_view(),
                       t ? t->availableFlow20Gpm : 0, s.previousFlow20Gpm);
            s.dueDate = figures.dueDate;
            s.due = figures.due;
            s.fallFlagged = figures.fallFlagged;
            if (figures.keep)
                each(s);
        },
        error);
}

// The lighter list: fewer columns, read by fixed position and without building whole hydrants and
// tests. Texts are taken as views where possible, and the line is reused, so a callback must not
// keep it or its texts beyond the call.
bool HydrantRegister::ForEachHydrantLine(const HydrantQuery& query,
                                         const std::function<void(const HydrantLine&)>& each,
                                         std::string& error) {
    const std::string todayText = TodayText(query);
    std::vector<SqlValue> params;
    // The columns in the order they are read below.
    const std::string sql = ListStatement(
        db->Dialect(),
        std::string("h.identifier, h.label, h.address, h.latitude, h.longitude, h.test_count, ") +
            kPreviousFlow +
            ", t.id, t.tested_at, t.hydrant_class, t.available_flow_20, t.available_flow_20_gpm, "
            "t.flow_unit, t.metric",
        query, todayText, params);
    HydrantLine line;
    LineFigures figures;
    // One for each text column: up to five views are in use at a time, and a shared buffer would
    // be overwritten by the next call of TextOf.
    std::string spare[5];
    return db->ExecuteEach(
        sql, params,
        [&](const SqlRow& row) {
            line.identifier = TextOf(row[0], spare[0]);
            line.label = TextOf(row[1], spare[1]);
            line.address = TextOf(row[2], spare[2]);
            line.latitude = row[3].AsOptionalReal();
            line.longitude = row[4].AsOptionalReal();
            line.testCount = static_cast<int>(row[5].AsInteger());
            const std::optional<double> previous = row[6].AsOptionalReal();
            // Column 7 is the test's id, which is NULL only when the join found no last test.
            line.tested = !row[7].IsNull();
            if (line.tested) {
                line.testedAt = TextOf(row[8], spare[3]);
                line.hydrantClass = TextOf(row[9], spare[4]);
                line.availableFlow20 = row[10].AsReal();
                line.availableFlow20Gpm = row[11].AsReal();
                line.flowUnit = static_cast<int>(row[12].AsInteger());
                line.metric = static_cast<int>(row[13].AsInteger());
            } else {
                // The line still holds the values of the row before, so an untested hydrant must
                // have them reset.
                line.testedAt = line.hydrantClass = {};
                line.availableFlow20 = line.availableFlow20Gpm = 0;
                line.flowUnit = 0;
                line.metric = 1;
            }
            figures.Of(query, todayText, line.tested, line.testedAt, line.availableFlow20Gpm,
                       previous);
            // Left before the remaining members are set: a line that is not kept is never shown to
            // `each`.
            if (!figures.keep)
                return;
            line.dueDate = figures.dueDate;
            line.due = figures.due;
            line.changePercent = figures.change;
            line.fallFlagged = figures.fallFlagged;
            each(line);
        },
        error);
}

std::string FlowChangeText(double percent) {
    const long rounded = std::lround(percent);
    if (rounded == 0)
        return "0 %";
    return (rounded < 0 ? "\u2212" : "+") + std::to_string(std::labs(rounded)) + " %";
}

// Worked out from the two flows each time, by the same rule as in the lists; without a last test
// there is no change.
std::optional<double> HydrantStatus::ChangePercent() const {
    return lastTest ? ChangeOf(lastTest->availableFlow20Gpm, previousFlow20Gpm) : std::nullopt;
}

// The tests of one hydrant, oldest first. `tests` is replaced only once the query has succeeded; a
// hydrant with none, or an unknown id, gives an empty list and true.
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
        // The inner ReadFields runs first and returns where its columns end, which is where the
        // notes begin.
        ReadFields(kTestFields, kNotes, row, ReadFields(kTestFields, kSelected, row, 0, t), t);
        tests.push_back(t);
    }
    return true;
}

// The test filed last, by the highest id, which need not be the one measured last. False with an
// empty `error` means that the register holds no test.
bool HydrantRegister::LastFiling(FiledTest& test, std::string& error) {
    std::vector<SqlRow> rows;
    error.clear();
    if (!db->Execute("SELECT " + TestColumns() + " FROM tests t ORDER BY t.id DESC LIMIT 1", {},
                     &rows, error) ||
        rows.empty())
        return false;
    StoredTest t;
    ReadFields(kTestFields, kSelected, rows[0], 0, t);
    test = t;
    return true;
}

// Every test of the register with its notes, those of one hydrant together and oldest first. All
// are held in memory at once, unlike in VerifyTests.
bool HydrantRegister::AllTests(std::vector<FiledTest>& tests, std::string& error) {
    std::vector<SqlRow> rows;
    if (!db->Execute("SELECT " + TestColumns() + ", " + ColumnList(kTestFields, kNotes, "t.") +
                         " FROM tests t ORDER BY t.hydrant_id, t.tested_at, t.id",
                     {}, &rows, error))
        return false;
    tests.clear();
    tests.reserve(rows.size());
    for (const SqlRow& row : rows) {
        StoredTest t;
        ReadFields(kTestFields, kNotes, row, ReadFields(kTestFields, kSelected, row, 0, t), t);
        tests.push_back(t);
    }
    return true;
}

// Parses the stored workspace back into a recording. `recording` is touched only on success, so a
// missing or damaged one leaves the caller's as it was.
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
    // FileTest stores exactly one recording per test, so another number counts as damage even when
    // the text could be parsed.
    if (!read.Ok() || ws.size() != 1) {
        error = U8(wxString::Format(_("The recording of test %lld is damaged: %s"),
                                    static_cast<long long>(testId),
                                    wxString::FromUTF8(read.description)));
        return false;
    }
    recording = std::move(ws[0]);
    return true;
}

// Gives the test together with the options to analyse its recording again: spans, flow unit and
// target pressure as filed. LoadRecording supplies the recording itself.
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
    // Three groups of columns, each read from where the one before it ended, in the order of the
    // SELECT.
    size_t at = ReadFields(kTestFields, kSelected, rows[0], 0, stored);
    at = ReadFields(kTestFields, kNotes, rows[0], at, stored);
    ReadFields(kTestFields, kSpan, rows[0], at, stored);
    test = stored;
    // Starts from fresh options, so nothing the caller had set gets mixed with what was filed.
    analysis = FlowTestOptions();
    TakeSpans(stored, analysis);
    analysis.flowUnit = test.Units().flow;
    analysis.targetResidual = test.targetResidual;
    analysis.targetResidualUnit = PressureScaleOfCode(test.Units().pressure);
    return true;
}

// Goes through the whole register and adds a line to `report` for each fault and for the totals;
// it changes nothing. False stands for faults found as well as for a query that failed; in the
// second case the closing line on the register's state is missing and `error` has the reason.
bool HydrantRegister::Check(std::vector<std::string>& report, std::string& error) {
    bool sound = true;
    std::vector<SqlRow> rows;
    if (db->Dialect() == SqlDialect::SQLite) {
        if (!db->Execute("PRAGMA integrity_check", {}, &rows, error))
            return false;
        for (const SqlRow& r : rows) {
            // integrity_check answers with the single row "ok" when it finds nothing, and
            // otherwise with one row per problem.
            if (r[0].AsText() != "ok") {
                report.push_back(Format(_("Database: %s"), r[0].AsText()));
                sound = false;
            }
        }
        rows.clear();
        if (!db->Execute("PRAGMA foreign_key_check", {}, &rows, error))
            return false;
        // foreign_key_check gives one row for each reference without a target, so no rows is the
        // good answer.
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
    // Counts and picks the last test afresh, in the same order as FileTest, and lists the hydrants
    // whose stored summary differs. COALESCE turns a missing test into 0 on both sides, because a
    // comparison with NULL would be neither equal nor different and would hide the fault.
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

    // Every test read back and analysed again.
    size_t checked = 0;
    // The empty identifier means the tests of all hydrants. The callback runs for sound tests too,
    // so `checked` counts every one; a test is reported with the first of the three faults that
    // applies.
    const bool read = VerifyTests(
        {},
        [&](const TestVerification& v) {
            ++checked;
            const std::string where = U8(wxString::Format(
                _("Test %lld of hydrant %s (%s): "), static_cast<long long>(v.testId),
                wxString::FromUTF8(v.hydrant), wxString::FromUTF8(v.testedAt)));
            if (v.recordingMissing)
                report.push_back(where + U8(_("its recording is missing")));
            else if (v.recordingDamaged)
                report.push_back(where + U8(_("its recording is damaged")));
            else if (v.flowDiffers)
                report.push_back(where + U8(_("its samples no longer give the flow filed")));
            else
                return;
            sound = false;
        },
        error);
    if (!read)
        return false;
    report.push_back(U8(wxString::Format(_("%zu tests read back and analysed again"), checked)));
    report.push_back(sound ? U8(_("The register is sound.")) : U8(_("The register has faults.")));
    return sound;
}

namespace {

wxString FixedText(double v, int decimals) {
    return wxString::FromCDouble(v, decimals);
}

} // namespace

// Calls `each` once for every test, of one hydrant or of all, with what a new analysis of its
// recording shows. False means that a query failed; differences in the tests are told only through
// `each`.
bool HydrantRegister::VerifyTests(const std::string& identifier,
                                  const std::function<void(const TestVerification&)>& each,
                                  std::string& error) {
    // A page of tests at a time: a city's register is never held whole.
    int64_t after = 0;
    std::vector<SqlRow> rows;
    for (;;) {
        rows.clear();
        // The next page starts behind the last id seen, so nothing is skipped or read twice. 450
        // tests take pages of 200, 200 and 50, and a fourth, empty page ends the loop.
        std::vector<SqlValue> params{after};
        if (!identifier.empty())
            params.emplace_back(identifier);
        // The positions 0 to 8 are used as fixed numbers below, and the spans start at 9. Flow
        // unit, workspace and outlets follow the spans and are found from unitAt, so a column
        // added to the spans does not shift them.
        if (!db->Execute("SELECT t.id, h.identifier, t.tested_at, t.static_pressure, "
                         "t.residual_pressure, t.test_flow, t.available_flow_20, t.hydrant_class, "
                         "t.samples_sha256, " +
                             ColumnList(kTestFields, kSpan, "t.") +
                             ", t.flow_unit, r.workspace, t.outlets FROM tests t JOIN hydrants h "
                             "ON h.id = "
                             "t.hydrant_id LEFT JOIN test_recordings r ON r.test_id = t.id WHERE "
                             "t.id > ?" +
                             (identifier.empty() ? "" : " AND h.identifier = ?") +
                             " ORDER BY t.id LIMIT 200",
                         params, &rows, error))
            return false;
        if (rows.empty())
            return true;
        for (const SqlRow& r : rows) {
            after = r[0].AsInteger();
            TestVerification v;
            v.testId = after;
            v.hydrant = r[1].AsText();
            v.testedAt = r[2].AsText();
            StoredTest filed;
            const size_t unitAt = ReadFields(kTestFields, kSpan, r, 9, filed);
            const SqlValue& recorded = r[unitAt + 1];
            Workspace ws;
            if (recorded.IsNull()) {
                v.recordingMissing = true;
            } else {
                const std::string text = recorded.AsText();
                const WorkspaceReadResult read = ParseWorkspace(text.data(), text.size(), ws);
                v.recordingDamaged = !read.Ok() || ws.size() != 1;
            }
            if (v.recordingMissing || v.recordingDamaged) {
                each(v);
                continue;
            }
            const std::string hash = r[8].AsText();
            // A test with no stored hash has nothing to compare with and is not counted as
            // different.
            v.hashDiffers = !hash.empty() && hash != RecordingSamplesHash(ws[0]);
            FlowTestOptions options;
            TakeSpans(filed, options);
            options.flowUnit = FlowUnitOfCode(static_cast<int32_t>(r[unitAt].AsInteger()));
            // Outlets measured beside the recording (pitot readings, other loggers) are kept
            // with the test as their flows: the test is worked out again from those.
            const std::string outlets = r[unitAt + 2].IsNull() ? "" : r[unitAt + 2].AsText();
            if (!outlets.empty()) {
                const std::optional<double> toGpm =
                    FlowToGallonsPerMinute(ws[0].GetMetric(), *options.flowUnit);
                // With false as the last argument, a text that is not JSON gives a discarded value
                // instead of an exception; is_array then refuses it.
                const nlohmann::json flows = nlohmann::json::parse(outlets, nullptr, false);
                if (toGpm && flows.is_array())
                    for (const nlohmann::json& flow : flows)
                        if (flow.is_number()) {
                            FlowOutlet outlet;
                            // The flows are stored in the test's own unit and the analysis takes
                            // gallons per minute, hence the factor.
                            outlet.flowGpm = flow.get<double>() * *toGpm;
                            options.outlets.push_back(outlet);
                        }
            }
            const FlowTestResult again = AnalyseFlowTest(ws[0], options);
            // The filed test had a result, so a recording that yields none now differs in its
            // flow; there are no figures left to compare.
            if (!again.Ok()) {
                v.flowDiffers = true;
                v.figures.push_back(U8(_("no flow test: ") + FlowTestProblemText(again.problem)));
                each(v);
                continue;
            }
            struct Figure {
                wxString name;
                double now;
                int column;
                int decimals;
            };
            // The numbers are the column of the filed value in the SELECT above and the decimals
            // shown.
            const Figure figures[] = {
                {_("static pressure"), again.staticPressure, 3, 2},
                {_("residual pressure"), again.residualPressure, 4, 2},
                {_("test flow"), again.testFlow, 5, 1},
                {_("available flow at 20 psi"), again.availableFlow, 6, 1},
            };
            for (const Figure& f : figures) {
                const double was = r[f.column].AsReal();
                if (Near(f.now, was))
                    continue;
                // Any figure that differs is listed, but only the flow at 20 psi in column 6 sets
                // flowDiffers, which Check counts as a fault.
                if (f.column == 6)
                    v.flowDiffers = true;
                v.figures.push_back(
                    U8(wxString::Format(_("%s %s, filed %s"), f.name, FixedText(f.now, f.decimals),
                                        FixedText(was, f.decimals))));
            }
            const std::string cls = U8(HydrantClassName(again.hydrantClass));
            if (cls != r[7].AsText())
                v.figures.push_back(
                    U8(wxString::Format(_("%s %s, filed %s"), _("class"), wxString::FromUTF8(cls),
                                        wxString::FromUTF8(r[7].AsText()))));
            each(v);
        }
    }
}

// ---- corrections, deletions and their audit trail

namespace {

using Json = nlohmann::ordered_json;

Json JsonOf(const std::string& v) {
    return v;
}
Json JsonOf(int v) {
    return v;
}
Json JsonOf(int64_t v) {
    return v;
}
// JSON has no NaN or infinity; null takes their place.
Json JsonOf(double v) {
    return std::isfinite(v) ? Json(v) : Json(nullptr);
}
Json JsonOf(const std::optional<double>& v) {
    return v ? JsonOf(*v) : Json(nullptr);
}

// The key is the field's own name where it has one, and otherwise that of its column.
template <class Record> std::string KeyOf(const RegisterField<Record>& f) {
    return f.name ? f.name : f.column;
}

// The fields of this use with their values.
template <class Record, size_t N>
Json FieldsJson(const RegisterField<Record> (&fields)[N], unsigned use, const Record& r) {
    // The ordered JSON type keeps the keys as they are added, so the entries follow the order of
    // the field table.
    Json j = Json::object();
    for (const RegisterField<Record>& f : fields)
        if (f.use & use)
            std::visit([&](auto m) { j[KeyOf(f)] = JsonOf(r.*m); }, f.member);
    return j;
}

// The fields of this use that differ between before and after, with their values before.
template <class Record, size_t N>
Json ChangedJson(const RegisterField<Record> (&fields)[N], unsigned use, const Record& before,
                 const Record& after) {
    Json j = Json::object();
    for (const RegisterField<Record>& f : fields)
        if (f.use & use)
            std::visit(
                [&](auto m) {
                    // Only the old value is recorded: the new one is in the row itself, or in the
                    // old values of a later change. An empty object means that nothing differs,
                    // which CorrectHydrant relies on.
                    if (before.*m != after.*m)
                        j[KeyOf(f)] = JsonOf(before.*m);
                },
                f.member);
    return j;
}

// Texts filed before the register checked them may not be UTF-8: they are kept readable.
std::string JsonText(const Json& j) {
    // By default dump throws on invalid UTF-8; with `replace` such bytes become replacement
    // characters, so an old text cannot stop a correction or deletion.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string NoTestText(int64_t testId) {
    return U8(wxString::Format(_("There is no test %lld in the register."),
                               static_cast<long long>(testId)));
}

std::string NoHydrantText(int64_t hydrantId) {
    return U8(wxString::Format(_("There is no hydrant %lld in the register."),
                               static_cast<long long>(hydrantId)));
}

std::string NothingChangedText() {
    return U8(_("Nothing to change: the register already holds these values."));
}

// The hydrant, held against every other change of it until the transaction ends (SQLite's
// write lock already holds the whole register).
std::optional<Hydrant> LockHydrant(SqlConnection& db, int64_t id, std::string& error) {
    // As in SelectHydrant, an empty `error` beside a nullopt means that there is no such hydrant.
    error.clear();
    if (db.Dialect() == SqlDialect::PostgreSQL &&
        !db.Execute("SELECT id FROM hydrants WHERE id = ? FOR UPDATE", {id}, nullptr, error))
        return std::nullopt;
    // Read after the lock is held, so the values cannot change between this read and the write
    // that follows.
    return SelectHydrant(db, "h.id = ?", id, error);
}

// A test as its row holds it, with its spans and the hash of its recording; its hydrant held
// (see LockHydrant). False only when the database failed; found tells whether it is there.
bool LockStoredTest(SqlConnection& db, int64_t testId, StoredTest& test,
                    std::optional<Hydrant>& hydrant, bool& found, std::string& error) {
    std::vector<SqlRow> rows;
    found = false;
    // This first read only tells which hydrant to lock. FileTest locks the hydrant as well, so
    // both wait at the same row.
    if (!db.Execute("SELECT hydrant_id FROM tests WHERE id = ?", {testId}, &rows, error))
        return false;
    if (rows.empty())
        return true;
    hydrant = LockHydrant(db, rows[0][0].AsInteger(), error);
    if (!error.empty())
        return false;
    rows.clear();
    if (!db.Execute("SELECT " + TestColumns() + ", " + ColumnList(kTestFields, kNotes, "t.") +
                        ", " + ColumnList(kTestFields, kSpan, "t.") +
                        ", t.samples_sha256 FROM tests t WHERE t.id = ?",
                    {testId}, &rows, error))
        return false;
    // The test may have been deleted between the first read and the lock; it then counts as not
    // found, not as a failure.
    if (rows.empty() || !hydrant)
        return true;
    size_t at = ReadFields(kTestFields, kSelected, rows[0], 0, test);
    at = ReadFields(kTestFields, kNotes, rows[0], at, test);
    at = ReadFields(kTestFields, kSpan, rows[0], at, test);
    test.samplesSha256 = rows[0][at].AsText();
    found = true;
    return true;
}

// The write transaction of a change of one test begun, the test read and its hydrant held;
// the message for the user when any of it failed or there is no such test.
std::optional<std::string> BeginTestChange(SqlConnection& db, int64_t testId, StoredTest& test,
                                           std::optional<Hydrant>& hydrant) {
    std::string reason;
    bool found = false;
    // The transaction is left open in every case: the caller commits after success and rolls back
    // after a problem.
    if (!db.BeginWrite(reason) || !LockStoredTest(db, testId, test, hydrant, found, reason))
        return WriteFailed(reason);
    if (!found)
        return NoTestText(testId);
    return std::nullopt;
}

std::string UtcText(const wxDateTime& t) {
    // The trail keeps times in UTC, marked with Z, so that entries made on computers in different
    // time zones can be compared; test times are written by DateTimeText without a zone.
    return U8(t.Format("%Y-%m-%dT%H:%M:%SZ", wxDateTime::UTC));
}

// Must run in the transaction of the change it records, so that neither is stored without the
// other. Hydrant identifier and old values are copied into the entry and stay readable after the
// hydrant or test is gone.
bool WriteAudit(SqlConnection& db, const ChangeNote& note, const Hydrant& h,
                std::optional<int64_t> testId, const char* action, const Json& old,
                std::string& error) {
    const wxDateTime when = note.when.IsValid() ? note.when : wxDateTime::Now();
    return db.Execute("INSERT INTO audit_log (changed_at, changed_by, hydrant_id, "
                      "hydrant_identifier, test_id, action, old_values, reason) VALUES (?, ?, "
                      "?, ?, ?, ?, ?, ?)",
                      {UtcText(when), note.who.empty() ? CurrentUserName() : note.who, h.id,
                       h.identifier, testId ? SqlValue(*testId) : SqlValue(), action, JsonText(old),
                       note.reason},
                      nullptr, error);
}

} // namespace

// Asked first by each correction and deletion, before a transaction is begun, so a refusal has
// nothing to undo.
bool HydrantRegister::MayChange(const ChangeNote& note, std::string& error) const {
    if (readOnly) {
        error = WriteFailed(ReadOnlyRegisterText());
        return false;
    }
    // A reason made only of blanks or line breaks counts as none.
    if (note.reason.find_first_not_of(" \t\r\n") == std::string::npos) {
        error = U8(_("Give the reason for the change."));
        return false;
    }
    if (auto p = TextProblem(note.reason, kMaxLineLength, _("reason for the change"))) {
        error = *p;
        return false;
    }
    if (auto p = TextProblem(note.who, kMaxLineLength, _("user name"))) {
        error = *p;
        return false;
    }
    return true;
}

// Replaces the hydrant's editable fields with those of `corrected`, found by its id. Unlike in a
// filing, empty values count: a field left empty in `corrected` is emptied in the register.
bool HydrantRegister::CorrectHydrant(const Hydrant& corrected, const ChangeNote& note,
                                     std::string& error) {
    if (!MayChange(note, error))
        return false;
    std::string reason;
    auto fail = [&](const std::string& message) {
        db->Rollback();
        error = message;
        return false;
    };
    if (!db->BeginWrite(reason))
        return fail(WriteFailed(reason));
    const std::optional<Hydrant> before = LockHydrant(*db, corrected.id, reason);
    if (!before)
        return fail(reason.empty() ? NoHydrantText(corrected.id) : WriteFailed(reason));
    // Starts from the stored row and takes over only the fields marked kUpdated, so the others,
    // such as the id, cannot be changed through this call. The check runs on the merged result,
    // which is what gets stored.
    Hydrant after = *before;
    for (const RegisterField<Hydrant>& f : kHydrantFields)
        if (f.use & kUpdated)
            std::visit([&](auto m) { after.*m = corrected.*m; }, f.member);
    if (auto p = HydrantProblem(after))
        return fail(*p);
    const Json old = ChangedJson(kHydrantFields, kUpdated, *before, after);
    // A correction without effect is refused, so the trail gets no entry that changes nothing.
    if (old.empty())
        return fail(NothingChangedText());
    // The entry is written with the hydrant as it was before, so it carries the identifier valid
    // until this change.
    if (!WriteHydrant(*db, after, reason) ||
        !WriteAudit(*db, note, *before, std::nullopt, "edit-hydrant", old, reason) ||
        !db->Commit(reason))
        return fail(WriteFailed(reason));
    return true;
}

// Changes only the technician and the notes; the measured figures stay as filed. A text that is
// not set leaves the stored one, while an empty text that is set replaces it.
bool HydrantRegister::CorrectTest(int64_t testId, const TestCorrection& correction,
                                  const ChangeNote& note, std::string& error) {
    if (!MayChange(note, error))
        return false;
    const std::pair<const std::optional<std::string>*, wxString> texts[] = {
        {&correction.technician, _("technician's name")}, {&correction.notes, _("test notes")}};
    for (const auto& [text, what] : texts) {
        if (*text) {
            // Compares addresses, not contents, to learn which of the two texts this is: notes may
            // be longer than a name.
            const size_t limit = text == &correction.notes ? kMaxNotesLength : kMaxLineLength;
            if (auto p = TextProblem(**text, limit, what)) {
                error = *p;
                return false;
            }
        }
    }
    std::string reason;
    auto fail = [&](const std::string& message) {
        db->Rollback();
        error = message;
        return false;
    };
    StoredTest before;
    std::optional<Hydrant> hydrant;
    if (const std::optional<std::string> problem = BeginTestChange(*db, testId, before, hydrant))
        return fail(*problem);
    Json old = Json::object();
    // A text equal to the stored one is not a change and does not enter the trail.
    if (correction.technician && *correction.technician != before.technician)
        old["technician"] = before.technician;
    if (correction.notes && *correction.notes != before.notes)
        old["notes"] = before.notes;
    if (old.empty())
        return fail(NothingChangedText());
    // Both columns are written each time; value_or puts the stored text back where no new one was
    // given.
    if (!db->Execute("UPDATE tests SET technician = ?, notes = ? WHERE id = ?",
                     {correction.technician.value_or(before.technician),
                      correction.notes.value_or(before.notes), testId},
                     nullptr, reason) ||
        !WriteAudit(*db, note, *hydrant, testId, "edit-test", old, reason) || !db->Commit(reason))
        return fail(WriteFailed(reason));
    return true;
}

// Removes a test with its recording and leaves its filed figures in the trail. The samples
// themselves are not kept there, only their hash.
bool HydrantRegister::DeleteTest(int64_t testId, const ChangeNote& note, std::string& error) {
    if (!MayChange(note, error))
        return false;
    std::string reason;
    auto fail = [&](const std::string& message) {
        db->Rollback();
        error = message;
        return false;
    };
    StoredTest before;
    std::optional<Hydrant> hydrant;
    if (const std::optional<std::string> problem = BeginTestChange(*db, testId, before, hydrant))
        return fail(*problem);
    // Collected before the deletes, while the values are at hand. The hash is added by hand
    // because it is not among the fields of these uses.
    Json old = FieldsJson(kTestFields, kSelected | kNotes | kSpan, before);
    old["samplesSha256"] = before.samplesSha256;
    // The recording goes first, since its row names the test. The summary is refreshed after both,
    // so that the hydrant's count and last test no longer include the deleted one.
    if (!db->Execute("DELETE FROM test_recordings WHERE test_id = ?", {testId}, nullptr, reason) ||
        !db->Execute("DELETE FROM tests WHERE id = ?", {testId}, nullptr, reason) ||
        !db->Execute(std::string(kRefreshHydrantSummaries) + " WHERE id = ?", {hydrant->id},
                     nullptr, reason) ||
        !WriteAudit(*db, note, *hydrant, testId, "delete-test", old, reason) || !db->Commit(reason))
        return fail(WriteFailed(reason));
    return true;
}

// Only a hydrant without tests can be deleted; its values go into the trail under its identifier.
bool HydrantRegister::DeleteHydrant(int64_t hydrantId, const ChangeNote& note, std::string& error) {
    if (!MayChange(note, error))
        return false;
    std::string reason;
    auto fail = [&](const std::string& message) {
        db->Rollback();
        error = message;
        return false;
    };
    if (!db->BeginWrite(reason))
        return fail(WriteFailed(reason));
    const std::optional<Hydrant> before = LockHydrant(*db, hydrantId, reason);
    if (!before)
        return fail(reason.empty() ? NoHydrantText(hydrantId) : WriteFailed(reason));
    // Counted under the lock and from the tests themselves, not from test_count. On PostgreSQL,
    // FileTest waits for the same row, so it cannot file a test between this count and the delete.
    std::vector<SqlRow> rows;
    if (!db->Execute("SELECT COUNT(*) FROM tests WHERE hydrant_id = ?", {hydrantId}, &rows,
                     reason) ||
        rows.empty())
        return fail(WriteFailed(reason));
    if (const int64_t tests = rows[0][0].AsInteger(); tests > 0)
        return fail(HydrantHasTestsText(before->identifier, tests));
    if (!db->Execute("DELETE FROM hydrants WHERE id = ?", {hydrantId}, nullptr, reason) ||
        !WriteAudit(*db, note, *before, std::nullopt, "delete-hydrant",
                    FieldsJson(kHydrantFields, kSelected | kNotes, *before), reason) ||
        !db->Commit(reason))
        return fail(WriteFailed(reason));
    return true;
}

// The changes recorded under this identifier, oldest first. The search goes by the identifier
// stored in each entry, so it also finds those of a hydrant since deleted.
bool HydrantRegister::AuditTrail(const std::string& identifier, std::vector<AuditEntry>& entries,
                                 std::string& error) {
    entries.clear();
    if (schemaVersion < 3)
        return true; // a register read as an older schema has no trail yet
    std::vector<SqlRow> rows;
    if (!db->Execute("SELECT id, changed_at, changed_by, hydrant_id, hydrant_identifier, test_id, "
                     "action, old_values, reason FROM audit_log WHERE hydrant_identifier = ? "
                     "ORDER BY id",
                     {identifier}, &rows, error))
        return false;
    entries.reserve(rows.size());
    for (const SqlRow& r : rows) {
        AuditEntry e;
        e.id = r[0].AsInteger();
        e.changedAt = r[1].AsText();
        e.changedBy = r[2].AsText();
        e.hydrantId = r[3].AsInteger();
        e.hydrantIdentifier = r[4].AsText();
        // NULL marks a change of the hydrant itself; testId is then left unset.
        if (!r[5].IsNull())
            e.testId = r[5].AsInteger();
        e.action = r[6].AsText();
        e.oldValues = r[7].AsText();
        e.reason = r[8].AsText();
        entries.push_back(std::move(e));
    }
    return true;
}
