#pragma once
// The one seam between the register and its database: statements with `?` placeholders and
// bound values, rows back as values. SQLite and PostgreSQL each implement it; the register's
// schema and queries are written once above it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class SqlDialect { SQLite, PostgreSQL };

// A bound parameter or a column of a result row. PostgreSQL hands every column back as text;
// the accessors convert.
class SqlValue {
public:
    enum class Kind { Null, Integer, Real, Text };
    SqlValue() = default;
    SqlValue(int64_t v) : kind(Kind::Integer), integer(v) {}
    SqlValue(int v) : kind(Kind::Integer), integer(v) {}
    SqlValue(double v) : kind(Kind::Real), real(v) {}
    SqlValue(std::string v) : kind(Kind::Text), text(std::move(v)) {}
    SqlValue(const char* v) : kind(Kind::Text), text(v) {}
    static SqlValue Of(const std::optional<double>& v) { return v ? SqlValue(*v) : SqlValue(); }

    Kind GetKind() const { return kind; }
    bool IsNull() const { return kind == Kind::Null; }
    int64_t AsInteger() const;
    double AsReal() const;
    std::optional<double> AsOptionalReal() const;
    std::string AsText() const;
    // The text of a text value, empty for the other kinds; valid while the value is.
    std::string_view TextView() const { return kind == Kind::Text ? text : std::string_view(); }
    // In place, keeping the text's room: for a row that is read again and again.
    void SetNull() { kind = Kind::Null; }
    void Set(int64_t v) { kind = Kind::Integer, integer = v; }
    void Set(double v) { kind = Kind::Real, real = v; }
    void SetText(const char* v, size_t size) { kind = Kind::Text, text.assign(v, size); }

private:
    Kind kind = Kind::Null;
    int64_t integer = 0;
    double real = 0;
    std::string text;
};

using SqlRow = std::vector<SqlValue>;

class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    virtual SqlDialect Dialect() const = 0;
    // Runs one statement; rows (when given) receive what it returns. False, with the
    // database's own reason in error, when it failed.
    virtual bool Execute(const std::string& sql, const std::vector<SqlValue>& params,
                         std::vector<SqlRow>* rows, std::string& error) = 0;
    // The same with each row handed to `each` as the database gives it, none of them kept (the
    // row is valid during the call only).
    virtual bool ExecuteEach(const std::string& sql, const std::vector<SqlValue>& params,
                             const std::function<void(const SqlRow&)>& each,
                             std::string& error) = 0;
    // Starts a transaction that will write: SQLite takes its write lock at once (so that two
    // filers queue on the busy timeout instead of failing at commit).
    virtual bool BeginWrite(std::string& error) = 0;
    bool Commit(std::string& error) { return Execute("COMMIT", {}, nullptr, error); }
    // True when this connection can only read (an SQLite file opened read-only).
    virtual bool ReadOnly() const { return false; }
    // Called once the database is known to be a register (or new and empty), before the
    // first write: SQLite switches to WAL, so that readers never wait for a filer. Nothing
    // may change a database that is not known to be one.
    virtual void PrepareForWriters() {}
    void Rollback() {
        std::string ignored;
        Execute("ROLLBACK", {}, nullptr, ignored);
    }
};

enum class SqliteAccess {
    Write, // read and write; created with its folder when missing
    Read,  // read only; a file in a folder that cannot be written is read as it lies
};
// Opens an SQLite file or a "file:" URI (as the URI says). The file is checked before SQLite
// touches it: anything that is not an SQLite database is refused and left as it is. Opening
// writes nothing: the journal mode waits for PrepareForWriters.
std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path, std::string& error,
                                          SqliteAccess access = SqliteAccess::Write);
// True when the SQLite file at path is there but may only be read: it is marked read-only (no
// write permission for anyone, which holds for an administrator too), this user may not write
// it, or (not on Windows, whose folders' read-only mark means something else) its folder.
bool SqliteFileIsReadOnly(const std::string& path);
// The file as an SQLite URI that reads it as it lies, writing nothing beside it (no
// shared-memory file, no log): for a file nobody may write.
std::string SqliteUnchangedUri(const std::string& path);
// Where a PostgreSQL register's password comes from when the server asks for one that
// neither the connection string nor libpq's password file (%APPDATA%\postgresql\pgpass.conf,
// ~/.pgpass) holds: the window asks the user. Nothing keeps it beyond the program's run.
class PasswordSource {
public:
    virtual ~PasswordSource() = default;
    // The password for the server at where (the connection string, any password hidden);
    // false when the user gives none.
    virtual bool Password(const std::string& where, std::string& password) = 0;
    // The connection with that password failed: it is not to be offered again.
    virtual void Refused(const std::string& where) = 0;
};

// Opens a PostgreSQL connection from a connection string ("postgresql://…" or key=value).
// No error names the connection string's password.
std::unique_ptr<SqlConnection> OpenPostgres(const std::string& conninfo, std::string& error,
                                            PasswordSource* passwords = nullptr);
