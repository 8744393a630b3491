// The register on SQLite: WAL so that readers never wait for a filer (once the file is known
// to be a register), a busy timeout so that two filers queue instead of failing, foreign keys
// on.
#include "register/SqlConnection.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <unistd.h>
#endif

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

public:
    bool ReadOnly() const override { return sqlite3_db_readonly(db, "main") == 1; }

    void PrepareForWriters() override {
        std::string ignored;
        if (ReadOnly())
            return;
        // A read starts the log: while the register is open its log lies beside it, which
        // tells another look (OldRegister.cpp) that someone has it open.
        std::vector<SqlRow> rows;
        if (Execute("PRAGMA journal_mode=WAL", {}, nullptr, ignored))
            Execute("SELECT count(*) FROM sqlite_master", {}, &rows, ignored);
    }

private:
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

// No write permission on f for anyone, or none for this user.
bool Unwritable(const fs::path& f) {
    std::error_code ec;
    const fs::perms perms = fs::status(f, ec).permissions();
    if (ec || perms == fs::perms::unknown)
        return false;
    constexpr fs::perms kWrite =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if ((perms & kWrite) == fs::perms::none)
        return true;
#ifdef _WIN32
    return false;
#else
    return ::access(f.c_str(), W_OK) != 0;
#endif
}

// Changes of another connection still in the log beside the file.
bool HasLog(const std::string& utf8Path) {
    std::error_code ec;
    const fs::path log = fs::u8path(utf8Path + "-wal");
    return fs::exists(log, ec) && fs::file_size(log, ec) > 0;
}

} // namespace

bool SqliteFileIsReadOnly(const std::string& utf8Path) {
    const fs::path path = fs::u8path(utf8Path);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return false;
    if (Unwritable(path))
        return true;
#ifdef _WIN32
    return false;
#else
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    return Unwritable(folder);
#endif
}

std::string SqliteUnchangedUri(const std::string& utf8Path) {
    std::string path = utf8Path;
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.size() > 1 && path[1] == ':')
        path.insert(0, "/");
#endif
    std::string uri = "file:";
    for (const char c : path) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (std::isalnum(b) || std::strchr("/-._~:", c)) {
            uri += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", b);
            uri += hex;
        }
    }
    return uri + "?immutable=1";
}

std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path, std::string& error,
                                          SqliteAccess access) {
    const bool uri = path.rfind("file:", 0) == 0;
    std::string target = path;
    int flags = SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX;
    if (access == SqliteAccess::Read) {
        flags |= SQLITE_OPEN_READONLY;
        // Where nobody may write, SQLite could not make the shared-memory file a log needs:
        // without a log there is nothing to share, and the file is read as it lies.
        if (!uri && SqliteFileIsReadOnly(path) && !HasLog(path))
            target = SqliteUnchangedUri(path);
    } else {
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    }
    if (!uri) {
        if (!LooksLikeSqlite(path, error))
            return nullptr;
        const fs::path folder = fs::u8path(path).parent_path();
        std::error_code ec;
        if (access == SqliteAccess::Write && !folder.empty() && !fs::exists(folder, ec) &&
            !fs::create_directories(folder, ec)) {
            error = ec.message();
            return nullptr;
        }
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(target.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 0);
    auto connection = std::make_unique<SqliteConnection>(db);
    if (!connection->Execute("PRAGMA foreign_keys=ON", {}, nullptr, error))
        return nullptr;
    // SQLite's own cache of a few MB: the system's file cache already holds a city's register,
    // and every page of a larger cache is fresh memory the list pays a page fault for (once in
    // each run of a command, and it still lists no faster in a window that lists again).
    return connection;
}
