// The register on PostgreSQL through libpq: the same statements, `?` numbered as $1, $2, …,
// values sent as text and always as parameters.
#include "register/SqlConnection.h"

#include "register/ConnectionText.h"
#include "register/PostgresClient.h"

namespace {

// Turns each ? outside a quoted text into the next $n: "a = ? AND b = '?'" becomes "a = $1 AND b =
// '?'". A doubled quote inside a text flips `quoted` twice, so the scan is still within the text
// after it.
std::string Numbered(const std::string& sql) {
    std::string out;
    out.reserve(sql.size() + 16);
    int n = 0;
    bool quoted = false;
    for (char ch : sql) {
        if (ch == '\'')
            quoted = !quoted;
        if (ch == '?' && !quoted)
            out += "$" + std::to_string(++n);
        else
            out += ch;
    }
    return out;
}

// libpq ends its messages with a line break, which would tear the sentence they are put into. A
// null message gives an empty text.
std::string Trimmed(const char* message) {
    std::string s = message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

// Owns the PGconn and closes it in the destructor. The function table is only referred to: it
// lives in a static of PostgresClient.cpp and so outlasts every connection.
class PostgresConnection : public SqlConnection {
public:
    PostgresConnection(const PostgresClient& pq, PGconn* conn) : pq(pq), conn(conn) {}
    ~PostgresConnection() override { pq.PQfinish(conn); }
    SqlDialect Dialect() const override { return SqlDialect::PostgreSQL; }

    bool Execute(const std::string& sql, const std::vector<SqlValue>& params,
                 std::vector<SqlRow>* rows, std::string& error) override {
        // Sized once, before any pointer is taken: `values` points into these strings, and a
        // vector that grew would move them. A null value keeps its nullptr, which libpq sends as
        // SQL NULL, unlike an empty text.
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        for (size_t i = 0; i < params.size(); ++i) {
            if (params[i].IsNull())
                continue;
            texts[i] = params[i].AsText();
            values[i] = texts[i].c_str();
        }
        // The null list of types leaves the server to infer each parameter's type; the closing 0
        // asks for results as text.
        PGresult* res =
            pq.PQexecParams(conn, Numbered(sql).c_str(), static_cast<int>(values.size()), nullptr,
                            values.data(), nullptr, nullptr, 0);
        // PQexecParams may return null, for instance when memory runs out; PQresultStatus reads
        // that as a fatal error, so the branch below also covers it.
        const ExecStatusType status = pq.PQresultStatus(res);
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok) {
            error = Trimmed(res ? pq.PQresultErrorMessage(res) : pq.PQerrorMessage(conn));
            if (error.empty())
                error = Trimmed(pq.PQerrorMessage(conn));
        } else if (rows && status == PGRES_TUPLES_OK) {
            const int n = pq.PQntuples(res), columns = pq.PQnfields(res);
            // Rows are added behind those the caller already holds; the vector is not cleared
            // here.
            rows->reserve(rows->size() + static_cast<size_t>(n));
            for (int r = 0; r < n; ++r) {
                SqlRow row;
                row.reserve(static_cast<size_t>(columns));
                for (int c = 0; c < columns; ++c) {
                    if (pq.PQgetisnull(res, r, c))
                        row.emplace_back();
                    else
                        row.emplace_back(
                            std::string(pq.PQgetvalue(res, r, c),
                                        static_cast<size_t>(pq.PQgetlength(res, r, c))));
                }
                rows->push_back(std::move(row));
            }
        }
        // Only after the message and the values are copied, since both lie in memory of the
        // result.
        pq.PQclear(res);
        return ok;
    }

    // Rows come one at a time (libpq's single-row mode), so that none waits in memory for the
    // last.
    bool ExecuteEach(const std::string& sql, const std::vector<SqlValue>& params,
                     const std::function<void(const SqlRow&)>& each, std::string& error) override {
        // As in Execute, the strings must stay in place while `values` points into them.
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        for (size_t i = 0; i < params.size(); ++i) {
            if (params[i].IsNull())
                continue;
            texts[i] = params[i].AsText();
            values[i] = texts[i].c_str();
        }
        if (!pq.PQsendQueryParams(conn, Numbered(sql).c_str(), static_cast<int>(values.size()),
                                  nullptr, values.data(), nullptr, nullptr, 0)) {
            error = Trimmed(pq.PQerrorMessage(conn));
            return false;
        }
        // Takes effect only between the sending of a query and its first PQgetResult.
        pq.PQsetSingleRowMode(conn);
        bool ok = true;
        // One row is reused for the whole result, so `each` must copy whatever it keeps after it
        // returns.
        SqlRow row;
        // Every result is taken, to the last, before the connection can run anything else.
        while (PGresult* res = pq.PQgetResult(conn)) {
            const ExecStatusType status = pq.PQresultStatus(res);
            // In single-row mode each row is a result of its own, and an empty PGRES_TUPLES_OK
            // closes the set. An error can still come after some rows: those have been handed to
            // `each` by then, and the call returns false.
            if (status == PGRES_SINGLE_TUPLE && ok) {
                const int columns = pq.PQnfields(res);
                row.resize(static_cast<size_t>(columns));
                for (int c = 0; c < columns; ++c) {
                    SqlValue& v = row[static_cast<size_t>(c)];
                    if (pq.PQgetisnull(res, 0, c))
                        v.SetNull();
                    else
                        v.SetText(pq.PQgetvalue(res, 0, c),
                                  static_cast<size_t>(pq.PQgetlength(res, 0, c)));
                }
                each(row);
            } else if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK &&
                       status != PGRES_COMMAND_OK && ok) {
                // Only the first failure is kept; the loop goes on to take the remaining results,
                // but hands out no more rows.
                ok = false;
                error = Trimmed(pq.PQresultErrorMessage(res));
                if (error.empty())
                    error = Trimmed(pq.PQerrorMessage(conn));
            }
            pq.PQclear(res);
        }
        return ok;
    }

    bool BeginWrite(std::string& error) override {
        return Execute("BEGIN", {}, nullptr, error);
    }

private:
    const PostgresClient& pq;
    PGconn* conn;
};

} // namespace

namespace {

// The connection string as given, with the password (when one was asked for) beside it:
// libpq reads the string's own fields, then the password.
PGconn* Connect(const PostgresClient& pq, const std::string& conninfo,
                const std::string* password) {
    // The lists end at the first null keyword, so without a password only dbname is read. The
    // closing 1 lets libpq expand a whole connection string or URI given as dbname.
    const char* keywords[] = {"dbname", password ? "password" : nullptr, nullptr};
    const char* values[] = {conninfo.c_str(), password ? password->c_str() : nullptr, nullptr};
    return pq.PQconnectdbParams(keywords, values, 1);
}

} // namespace

// Tries the connection string as it stands and asks `passwords` only when the server wanted a
// password and none was given; then it connects once more. Null comes back with the reason in
// `error`.
std::unique_ptr<SqlConnection> OpenPostgres(const std::string& conninfo, std::string& error,
                                            PasswordSource* passwords) {
    const PostgresClient* client = ThePostgresClient(error);
    if (!client)
        return nullptr;
    const PostgresClient& pq = *client;
    PGconn* conn = Connect(pq, conninfo, nullptr);
    if (!conn) {
        error = "out of memory";
        return nullptr;
    }
    // Stays empty unless a password is asked for; the masking of the error below relies on that.
    std::string asked;
    if (pq.PQstatus(conn) != CONNECTION_OK && pq.PQconnectionNeedsPassword(conn) && passwords) {
        const std::string where = RedactConnectionString(conninfo);
        if (passwords->Password(where, asked)) {
            pq.PQfinish(conn);
            conn = Connect(pq, conninfo, &asked);
            if (!conn) {
                error = "out of memory";
                return nullptr;
            }
            if (pq.PQstatus(conn) != CONNECTION_OK)
                passwords->Refused(where);
        }
    }
    if (pq.PQstatus(conn) != CONNECTION_OK) {
        error = RedactPasswordsIn(Trimmed(pq.PQerrorMessage(conn)), conninfo);
        // Masks the password typed in as well, which the connection string does not hold. The
        // search goes on 3 characters later, behind the "***" just written, so a password made of
        // asterisks is not found again in its own mask.
        for (size_t at = asked.empty() ? std::string::npos : error.find(asked);
             at != std::string::npos; at = error.find(asked, at + 3))
            error.replace(at, asked.size(), "***");
        pq.PQfinish(conn);
        return nullptr;
    }
    // From here the object owns conn: a return below closes it without a PQfinish of its own.
    auto connection = std::make_unique<PostgresConnection>(pq, conn);
    // Notices (a table that already exists) are not the user's business.
    pq.PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    if (!connection->Execute("SET client_encoding = 'UTF8'", {}, nullptr, error))
        return nullptr;
    // The register's statements are short: compiling one to machine code (as the server does
    // with the list of a city's register, which passes its threshold) takes longer than running
    // it. A server before version 11 knows no such setting.
    std::string ignored;
    // Runs outside a transaction, so a refusal leaves the session usable and is dropped.
    connection->Execute("SET jit = off", {}, nullptr, ignored);
    return connection;
}
