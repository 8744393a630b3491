// The register on SQLite: WAL so that readers never wait for a filer, a busy timeout so that
// two filers queue instead of failing, foreign keys on.
#include "register/SqlConnection.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

constexpr int kBusyTimeoutMs = 15000;

class SqliteConnection : public SqlConnection {
public:
    explicit SqliteConnection(sqlite3* db) : db(db) {}
    ~SqliteConnection() override { sqlite3_close_v2(db); }
    SqlDialect Dialect() const override { return SqlDialect::SQLite; }

    bool Execute(const std::string& sql, const std::vector<SqlValue>& params,
                 std::vector<SqlRow>* rows, std::string& error) override {
        if (!rows)
            return Run(sql, params, nullptr, error);
        return Run(
            sql, params, [rows](const SqlRow& row) { rows->push_back(row); }, error);
    }

    bool ExecuteEach(const std::string& sql, const std::vector<SqlValue>& params,
                     const std::function<void(const SqlRow&)>& each, std::string& error) override {
        return Run(sql, params, each, error);
    }

    bool BeginWrite(std::string& error) override {
        return Execute("BEGIN IMMEDIATE", {}, nullptr, error);
    }

private:
    bool Run(const std::string& sql, const std::vector<SqlValue>& params,
             const std::function<void(const SqlRow&)>& each, std::string& error) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) !=
            SQLITE_OK) {
            error = sqlite3_errmsg(db);
            return false;
        }
        for (size_t i = 0; i < params.size(); ++i) {
            const int at = static_cast<int>(i + 1);
            const SqlValue& p = params[i];
            switch (p.GetKind()) {
            case SqlValue::Kind::Null:
                sqlite3_bind_null(stmt, at);
                break;
            case SqlValue::Kind::Integer:
                sqlite3_bind_int64(stmt, at, p.AsInteger());
                break;
            case SqlValue::Kind::Real:
                sqlite3_bind_double(stmt, at, p.AsReal());
                break;
            case SqlValue::Kind::Text: {
                const std::string t = p.AsText();
                sqlite3_bind_text64(stmt, at, t.data(), t.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            }
        }
        int rc;
        SqlRow row; // one row read again and again: its texts keep their room
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (!each)
                continue;
            const int n = sqlite3_column_count(stmt);
            row.resize(static_cast<size_t>(n));
            for (int c = 0; c < n; ++c) {
                SqlValue& v = row[static_cast<size_t>(c)];
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_NULL:
                    v.SetNull();
                    break;
                case SQLITE_INTEGER:
                    v.Set(static_cast<int64_t>(sqlite3_column_int64(stmt, c)));
                    break;
                case SQLITE_FLOAT:
                    v.Set(sqlite3_column_double(stmt, c));
                    break;
                default: {
                    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    v.SetText(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
                    break;
                }
                }
            }
            each(row);
        }
        const bool ok = rc == SQLITE_DONE;
        if (!ok)
            error = sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
        return ok;
    }

    sqlite3* db;
};

// True when the file is missing, empty, or starts with SQLite's own header.
bool LooksLikeSqlite(const std::string& utf8Path, std::string& error) {
    const fs::path path = fs::u8path(utf8Path); // UTF-8 on Windows too, as SQLite takes it
    std::error_code ec;
    if (!fs::exists(path, ec))
        return true;
    if (!fs::is_regular_file(path, ec)) {
        error = "not a regular file";
        return false;
    }
    if (fs::file_size(path, ec) == 0)
        return true;
    std::ifstream in(path, std::ios::binary);
    char header[16] = {};
    in.read(header, sizeof header);
    if (!in || std::memcmp(header, "SQLite format 3", 16) != 0) {
        error = "not an SQLite database";
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path, std::string& error) {
    const bool uri = path.rfind("file:", 0) == 0;
    if (!uri) {
        if (!LooksLikeSqlite(path, error))
            return nullptr;
        const fs::path folder = fs::u8path(path).parent_path();
        std::error_code ec;
        if (!folder.empty() && !fs::exists(folder, ec) && !fs::create_directories(folder, ec)) {
            error = ec.message();
            return nullptr;
        }
    }
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                      SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 0);
    auto connection = std::make_unique<SqliteConnection>(db);
    std::string ignored;
    // A read-only file keeps its journal mode; the register still reads it.
    connection->Execute("PRAGMA journal_mode=WAL", {}, nullptr, ignored);
    if (!connection->Execute("PRAGMA foreign_keys=ON", {}, nullptr, error))
        return nullptr;
    // The list reads each hydrant's last test, spread over the whole tests table: a cache
    // that holds a city's register keeps it in memory.
    connection->Execute("PRAGMA cache_size=-65536", {}, nullptr, ignored);
    return connection;
}
