// The hydrant register at the size of a city's network: 10,000 hydrants with 100,000 tests,
// on SQLite and on a throwaway PostgreSQL server. The Hydrants window's list and its due
// filter, and filing one test.
#include "PostgresServer.h"
#include "RegisterRecordings.h"
#include "TestFiles.h"
#include "recordings/WorkspaceFile.h"
#include "register/Register.h"
#include "register/SamplesHash.h"
#include "register/Schema.h"

#include "Cli.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <iterator>
#include <sstream>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

constexpr int kHydrants = 10000;
constexpr int kTestsEach = 10;

const wxDateTime kToday(15, wxDateTime::Dec, 2026, 12, 0, 0);

// Fills a new register row by row in one transaction; every test carries the same samples.
std::unique_ptr<HydrantRegister> Populated(const std::string& location) {
    std::string error;
    auto reg = HydrantRegister::Open(location, error);
    if (!reg) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return nullptr;
    }
    SqlConnection& db = reg->Connection();
    const Storage sample = HydrantRecording(70, 50, 3000, "3/06/2024 10:20:40");
    const std::string workspace = FormatWorkspace({sample});
    const std::string samplesHash = RecordingSamplesHash(sample);
    bool ok = db.BeginWrite(error);
    for (int h = 0; ok && h < kHydrants; ++h) {
        char id[32];
        std::snprintf(id, sizeof id, "H-%05d", h);
        std::vector<SqlRow> rows;
        ok = db.Execute("INSERT INTO hydrants (identifier, label, latitude, longitude) VALUES "
                        "(?, ?, ?, ?) RETURNING id",
                        {id, "Street " + std::to_string(h % 300), 49.0 + h * 1e-4,
                         14.0 + h * 1e-4},
                        &rows, error);
        const int64_t hid = ok ? rows[0][0].AsInteger() : 0;
        for (int t = 0; ok && t < kTestsEach; ++t) {
            char date[32];
            // Yearly tests, the last one between 2025 and 2026 so that about half are due.
            std::snprintf(date, sizeof date, "%04d-%02d-%02d 09:00:00", 2016 + t + (h % 2),
                          1 + h % 12, 1 + h % 28);
            const double gpm = 600 + (h * 37 + t * 11) % 1200;
            ok = db.Execute(
                "INSERT INTO tests (hydrant_id, tested_at, technician, pressure_unit, flow_unit, "
                "metric, static_pressure, residual_pressure, test_flow, available_flow_20, "
                "available_flow_20_gpm, target_residual, available_flow_target, hydrant_class, "
                "filed_at, samples_sha256) VALUES (?, ?, 'bench', 112, 0, 1, 70, 50, 3000, ?, ?, "
                "20, ?, ?, ?, ?)",
                {hid, date, gpm * 3.785, gpm, gpm * 3.785,
                 gpm >= 1500   ? "AA"
                 : gpm >= 1000 ? "A"
                               : "B",
                 date, samplesHash},
                nullptr, error);
        }
    }
    ok = ok && db.Execute("INSERT INTO test_recordings (test_id, workspace) SELECT id, ? FROM tests",
                          {workspace}, nullptr, error);
    ok = ok && db.Execute(kRefreshHydrantSummaries, {}, nullptr, error);
    ok = ok && db.Commit(error);
    if (ok && db.Dialect() == SqlDialect::PostgreSQL)
        ok = db.Execute("ANALYZE", {}, nullptr, error);
    if (!ok) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return nullptr;
    }
    return reg;
}

// The SQLite file's folder, removed once the registers are closed.
struct Folder {
    std::string path;
    ~Folder() {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
};

Folder& Removed() {
    static Folder removed;
    return removed;
}
const std::string& TheFolder() {
    return Removed().path;
}

HydrantRegister* Register(SqlDialect dialect) {
    Folder& removed = Removed();
    static std::unique_ptr<HydrantRegister> registers[2];
    std::string& folder = removed.path;
    std::unique_ptr<HydrantRegister>& reg = registers[dialect == SqlDialect::PostgreSQL];
    if (!reg) {
        std::string location;
        if (dialect == SqlDialect::SQLite) {
            if (folder.empty())
                folder = MakeTempDir("pulvane-bench-register");
            location = folder + "/hydrants.sqlite";
        } else if (pgtest::Server::Get().Running()) {
            location = pgtest::Server::Get().NewDatabase("bench");
        }
        if (!location.empty())
            reg = Populated(location);
    }
    return reg.get();
}

void List(benchmark::State& state, SqlDialect dialect, HydrantFilter filter) {
    HydrantRegister* reg = Register(dialect);
    if (!reg) {
        state.SkipWithError("no register");
        return;
    }
    std::vector<HydrantStatus> rows;
    std::string error;
    for (auto _ : state) {
        if (!reg->ListHydrants({filter, kToday, 12}, rows, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["hydrants"] = static_cast<double>(rows.size());
}

void FileOne(benchmark::State& state, SqlDialect dialect) {
    HydrantRegister* reg = Register(dialect);
    if (!reg) {
        state.SkipWithError("no register");
        return;
    }
    const Storage recording = HydrantRecording(70, 50, 3000, "3/06/2025 10:20:40", 60, 240);
    int n = 0;
    std::string error;
    for (auto _ : state) {
        FilingRequest request;
        request.hydrant.identifier = "H-0" + std::to_string(1000 + n++ % 9000);
        request.recording = &recording;
        request.now = kToday;
        if (!reg->FileTest(request, error))
            state.SkipWithError(error.c_str());
    }
}

// The sqlite3 library alone answering the list's query and writing each row as the same
// JSON object with printf: what the command is measured against.
size_t SqliteJson(sqlite3* db, std::string& out) {
    static const char* const sql =
        "SELECT h.identifier, h.label, h.address, h.latitude, h.longitude, h.test_count, "
        "t.tested_at, t.available_flow_20_gpm, t.available_flow_20, t.hydrant_class FROM "
        "hydrants h LEFT JOIN tests t ON t.id = h.last_test_id ORDER BY h.identifier";
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    out = "[";
    size_t rows = 0;
    char line[2048];
    auto text = [&](int c) {
        const unsigned char* t = sqlite3_column_text(stmt, c);
        return t ? reinterpret_cast<const char*>(t) : "";
    };
    auto number = [&](int c, char* buf) {
        if (sqlite3_column_type(stmt, c) == SQLITE_NULL)
            std::snprintf(buf, 32, "null");
        else
            std::snprintf(buf, 32, "%.17g", sqlite3_column_double(stmt, c));
        return buf;
    };
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        char a[32], b[32], c[32], d[32];
        const bool tested = sqlite3_column_type(stmt, 6) != SQLITE_NULL;
        std::snprintf(line, sizeof line,
                      "%s\n  {\n    \"identifier\": \"%s\",\n    \"label\": \"%s\",\n    "
                      "\"address\": \"%s\",\n    \"latitude\": %s,\n    \"longitude\": %s,\n    "
                      "\"tests\": %d,\n    \"lastTest\": \"%s\",\n    \"availableFlow20Gpm\": "
                      "%s,\n    \"availableFlow20\": %s,\n    \"flowUnit\": \"US gal/min\",\n    "
                      "\"class\": \"%s\",\n    \"due\": \"%s\",\n    \"isDue\": %s\n  }",
                      rows ? "," : "", text(0), text(1), text(2), number(3, a), number(4, b),
                      sqlite3_column_int(stmt, 5), text(6), number(7, c), number(8, d), text(9),
                      text(6), tested ? "true" : "false");
        out += line;
        ++rows;
    }
    sqlite3_finalize(stmt);
    out += "\n]\n";
    return rows;
}

// `pulvane-cli register list --json` in-process, against the sqlite3 library giving the same
// JSON on the same file, timed in pairs: the ratio of the two.
void ListJsonAgainstSqlite(benchmark::State& state) {
    if (!Register(SqlDialect::SQLite)) {
        state.SkipWithError("no register");
        return;
    }
    const std::string file = TheFolder() + "/hydrants.sqlite";
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const char* argv[] = {"pulvane-cli", "--settings", "none", "register",
                          "--db",        file.c_str(), "list", "--json"};
    double ours = 0, theirs = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::string yardstick;
        benchmark::DoNotOptimize(SqliteJson(db, yardstick));
        auto middle = std::chrono::steady_clock::now();
        std::ostringstream out, err;
        if (RunCli(static_cast<int>(std::size(argv)), argv, out, err) != 0)
            state.SkipWithError(err.str().c_str());
        bytes = out.str().size();
        auto end = std::chrono::steady_clock::now();
        theirs += std::chrono::duration<double>(middle - start).count();
        ours += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
    }
    sqlite3_close(db);
    state.counters["sqlite3_ms"] = theirs / state.iterations() * 1000;
    state.counters["ratio"] = ours / theirs;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(ListJsonAgainstSqlite)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_CAPTURE(List, sqlite_all, SqlDialect::SQLite, HydrantFilter::All)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(List, sqlite_due, SqlDialect::SQLite, HydrantFilter::Due)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FileOne, sqlite, SqlDialect::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(List, postgresql_all, SqlDialect::PostgreSQL, HydrantFilter::All)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(List, postgresql_due, SqlDialect::PostgreSQL, HydrantFilter::Due)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FileOne, postgresql, SqlDialect::PostgreSQL)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
