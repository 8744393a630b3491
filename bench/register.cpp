// The hydrant register at the size of a city's network: 10,000 hydrants with 100,000 tests,
// on SQLite and on a throwaway PostgreSQL server. The Hydrants window's list and its due
// filter, filing one test, and `register list --json` against the databases' own tools
// writing the same JSON: in-process against the sqlite3 library, and as whole processes
// against the sqlite3 CLI and psql. PULVANE_BENCH_CLI names another pulvane-cli to measure.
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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#ifndef PULVANE_CLI
#define PULVANE_CLI "pulvane-cli"
#endif

namespace {

constexpr int kHydrants = 10000;
constexpr int kTestsEach = 10;

// A fixed date keeps the due filter's result the same on whatever day the benchmark runs.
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

// The folder of the SQLite file and the tools' outputs, removed once the registers are closed.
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
    std::string& path = Removed().path;
    if (path.empty())
        path = MakeTempDir("pulvane-bench-register");
    return path;
}

// Where the register of the dialect is: the SQLite file or the PostgreSQL connection string.
std::string& Location(SqlDialect dialect) {
    static std::string locations[2];
    return locations[dialect == SqlDialect::PostgreSQL];
}

HydrantRegister* Register(SqlDialect dialect) {
    static std::unique_ptr<HydrantRegister> registers[2];
    std::unique_ptr<HydrantRegister>& reg = registers[dialect == SqlDialect::PostgreSQL];
    if (!reg) {
        std::string& location = Location(dialect);
        if (dialect == SqlDialect::SQLite) {
            location = TheFolder() + "/hydrants.sqlite";
        } else if (pgtest::Server::Get().Running()) {
            location = pgtest::Server::Get().NewDatabase("bench");
        }
        if (!location.empty())
            reg = Populated(location);
    }
    return reg.get();
}

// Why there is no register of the dialect: PostgreSQL's server programs may be missing.
const char* NoRegister(SqlDialect dialect) {
    const pgtest::Server& server = pgtest::Server::Get();
    return dialect == SqlDialect::PostgreSQL && !server.Running() ? server.Why().c_str()
                                                                  : "no register";
}

void List(benchmark::State& state, SqlDialect dialect, HydrantFilter filter) {
    HydrantRegister* reg = Register(dialect);
    if (!reg) {
        state.SkipWithError(NoRegister(dialect));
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
        state.SkipWithError(NoRegister(dialect));
        return;
    }
    const Storage recording = HydrantRecording(70, 50, 3000, "3/06/2025 10:20:40", 60, 240);
    // Counted on across the runs of the benchmark: a hydrant given the same recording again
    // would refuse it.
    static int n = 0;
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

// The list's query as the databases' own tools run it: each hydrant with its last test and
// the flow at 20 psi of the test before, by identifier. `due` is the last test's date a year
// on, `prev` the flow before.
const char* const kListColumns =
    "h.identifier, h.label, h.address, h.latitude, h.longitude, h.test_count, t.tested_at, "
    "t.available_flow_20_gpm AS gpm, t.available_flow_20 AS flow, t.metric, t.hydrant_class AS "
    "class, %s AS due, (SELECT p.available_flow_20_gpm FROM tests p WHERE p.hydrant_id = h.id "
    "AND p.id <> h.last_test_id ORDER BY p.tested_at DESC, p.id DESC LIMIT 1) AS prev";

std::string ListQuery(SqlDialect dialect) {
    const bool pg = dialect == SqlDialect::PostgreSQL;
    char columns[1024];
    std::snprintf(columns, sizeof columns, kListColumns,
                  pg ? "to_char(t.tested_at::timestamp + interval '12 months', 'YYYY-MM-DD')"
                     : "date(t.tested_at, '+12 months')");
    return std::string("SELECT ") + columns +
           (pg ? " FROM hydrants h LEFT JOIN tests t ON t.id = h.last_test_id ORDER BY "
                 "h.identifier COLLATE \"C\""
               : " FROM hydrants h LEFT JOIN tests t ON t.id = h.last_test_id ORDER BY "
                 "h.identifier");
}

std::string Today() {
    const wxDateTime now = wxDateTime::Now();
    return std::string(now.Format("%Y-%m-%d").utf8_str());
}

// The sqlite3 library alone answering the list's query and writing each row as the same
// JSON object with printf: what the command is measured against.
size_t SqliteJson(sqlite3* db, const std::string& today, std::string& out) {
    static const std::string sql = ListQuery(SqlDialect::SQLite);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    out = "[";
    size_t rows = 0;
    char line[4096];
    auto isNull = [&](int c) { return sqlite3_column_type(stmt, c) == SQLITE_NULL; };
    auto text = [&](int c, char* buf) {
        if (isNull(c))
            std::snprintf(buf, 256, "null");
        else
            std::snprintf(buf, 256, "\"%s\"", sqlite3_column_text(stmt, c));
        return buf;
    };
    auto number = [&](bool null, double v, char* buf) {
        if (null)
            std::snprintf(buf, 32, "null");
        else
            std::snprintf(buf, 32, "%.17g", v);
        return buf;
    };
    auto column = [&](int c, char* buf) {
        return number(isNull(c), sqlite3_column_double(stmt, c), buf);
    };
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        char id[256], label[256], address[256], tested[256], cls[256], due[256];
        char lat[32], lon[32], gpm[32], flow[32], change[32], fall[32];
        const bool hasTest = !isNull(6);
        const double prev = sqlite3_column_double(stmt, 12);
        const bool trend = hasTest && !isNull(12) && prev > 0;
        const double percent = (sqlite3_column_double(stmt, 7) / prev - 1) * 100;
        const char* dueText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 11));
        std::snprintf(
            line, sizeof line,
            "%s\n  {\n    \"identifier\": %s,\n    \"label\": %s,\n    \"address\": %s,\n    "
            "\"latitude\": %s,\n    \"longitude\": %s,\n    \"tests\": %d,\n    \"lastTest\": "
            "%s,\n    \"availableFlow20Gpm\": %s,\n    \"availableFlow20\": %s,\n    "
            "\"flowUnit\": %s,\n    \"class\": %s,\n    \"due\": %s,\n    \"isDue\": %s,\n    "
            "\"changePercent\": %s,\n    \"fallPercent\": %s,\n    \"fallFlagged\": %s\n  }",
            rows ? "," : "", text(0, id), text(1, label), text(2, address), column(3, lat),
            column(4, lon), sqlite3_column_int(stmt, 5), text(6, tested), column(7, gpm),
            column(8, flow),
            !hasTest                         ? "null"
            : sqlite3_column_int(stmt, 9) ? "\"L/min\""
                                             : "\"US gal/min\"",
            text(10, cls), text(11, due), dueText && today >= dueText ? "true" : "false",
            number(!trend, percent, change), number(!trend, -percent, fall),
            trend && -percent > 20 ? "true" : "false");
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
    const std::string today = Today();
    double ours = 0, theirs = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::string yardstick;
        benchmark::DoNotOptimize(SqliteJson(db, today, yardstick));
        auto middle = std::chrono::steady_clock::now();
        std::ostringstream out, err;
        if (RunCli(static_cast<int>(std::size(argv)), argv, out, err) != 0)
            state.SkipWithError(err.str().c_str());
        auto end = std::chrono::steady_clock::now();
        const std::string list = out.str();
        bytes = list.size();
        if (std::count(yardstick.begin(), yardstick.end(), '\n') !=
            std::count(list.begin(), list.end(), '\n'))
            state.SkipWithError("the sqlite3 library's JSON has other lines than the list's");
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

// ---- whole processes: pulvane-cli against the sqlite3 CLI and psql

// The program of this name in folder, else the first on PATH; empty when there is none.
std::string Program(const std::string& name, const std::string& folder = {}) {
    std::string path = folder;
    if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0)
        return folder + "/" + name;
    const char* env = std::getenv("PATH");
    std::stringstream dirs(env ? env : "/usr/bin:/bin");
    while (std::getline(dirs, path, ':'))
        if (!path.empty() && ::access((path + "/" + name).c_str(), X_OK) == 0)
            return path + "/" + name;
    return {};
}

std::string PulvaneCli() {
    const char* other = std::getenv("PULVANE_BENCH_CLI");
    return other && *other ? other : PULVANE_CLI;
}

// Runs argv with nothing on its standard input and its standard output into the file out;
// the wall time in seconds from the start to its end, or -1 when it did not exit with 0.
double Run(const std::vector<std::string>& argv, const std::string& out) {
    posix_spawn_file_actions_t files;
    ::posix_spawn_file_actions_init(&files);
    ::posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0644);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = -1;
    const bool started = ::posix_spawn(&pid, args[0], &files, nullptr, args.data(), environ) == 0;
    if (started)
        ::waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    ::posix_spawn_file_actions_destroy(&files);
    if (!started || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(end - start).count();
}

// The list's JSON written by the database itself, a text row a hydrant laid out as the
// command lays it out, between a row "[" and a row "]": numbers as the database prints them.
std::string JsonRowsScript(SqlDialect dialect) {
    const bool pg = dialect == SqlDialect::PostgreSQL;
    auto text = [&](const std::string& e) {
        return pg ? "coalesce(to_json(" + e + ")::text, 'null')" : "json_quote(" + e + ")";
    };
    auto number = [&](const std::string& e) {
        return pg ? "coalesce((" + e + ")::text, 'null')" : "json_quote(" + e + ")";
    };
    auto boolean = [](const std::string& e) {
        return "CASE WHEN " + e + " THEN 'true' ELSE 'false' END";
    };
    const std::string today = pg ? "to_char(current_date, 'YYYY-MM-DD')" : "date('now')";
    const std::string change = "(gpm / NULLIF(prev, 0) - 1) * 100";
    const std::pair<const char*, std::string> fields[] = {
        {"identifier", text("identifier")},
        {"label", text("label")},
        {"address", text("address")},
        {"latitude", number("latitude")},
        {"longitude", number("longitude")},
        {"tests", number("test_count")},
        {"lastTest", text("tested_at")},
        {"availableFlow20Gpm", number("gpm")},
        {"availableFlow20", number("flow")},
        {"flowUnit", "CASE WHEN tested_at IS NULL THEN 'null' WHEN metric = 1 THEN '\"L/min\"' "
                     "ELSE '\"US gal/min\"' END"},
        {"class", text("class")},
        {"due", text("due")},
        {"isDue", boolean("due <= " + today)},
        {"changePercent", number(change)},
        {"fallPercent", number("-" + change)},
        {"fallFlagged", boolean(change + " < -20")},
    };
    std::string row = "'  {";
    for (const auto& [key, value] : fields)
        row += std::string(row.size() > 4 ? "," : "") + "\n    \"" + key + "\": ' || " + value +
               " || '";
    const std::string last = pg ? "(SELECT max(identifier COLLATE \"C\") FROM hydrants)"
                                : "(SELECT max(identifier) FROM hydrants)";
    row += "\n  }' || CASE WHEN identifier = " + last + " THEN '' ELSE ',' END";
    return "SELECT '[';\nSELECT " + row + " FROM (" + ListQuery(dialect) + ") l;\nSELECT ']';\n";
}

std::map<std::string, std::pair<double, double>> g_processMedians; // ours, the tool's

// Of an odd count of runs, the middle one.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// `pulvane-cli register list --json` as a process of its own against the database's own
// tool writing the same JSON, run in turns (which goes first alternates): the ratio of the
// medians.
void ListJsonProcesses(benchmark::State& state, SqlDialect dialect) {
    const bool pg = dialect == SqlDialect::PostgreSQL;
    const std::string tool = pg ? Program("psql", pgtest::PostgresBin()) : Program("sqlite3");
    if (tool.empty()) {
        state.SkipWithError(pg ? "no psql" : "no sqlite3 CLI (apt-get install sqlite3)");
        return;
    }
    if (!Register(dialect)) {
        state.SkipWithError(NoRegister(dialect));
        return;
    }
    const std::string& location = Location(dialect);
    const std::string stem = TheFolder() + (pg ? "/psql" : "/sqlite3");
    const std::string script = stem + ".sql";
    std::ofstream(script) << JsonRowsScript(dialect);
    const std::vector<std::string> theirs =
        pg ? std::vector<std::string>{tool, "-X", "-q", "-A", "-t", "-d", location, "-f", script}
           : std::vector<std::string>{tool, "-readonly", "-batch", "-noheader", "-list",
                                      location, ".read " + script};
    const std::vector<std::string> ours = {PulvaneCli(), "--settings", "none", "register",
                                           "--db", location, "list", "--json"};
    std::vector<double> ourTimes, theirTimes;
    for (auto _ : state) {
        const bool oursFirst = ourTimes.size() % 2 == 1;
        double a = 0, b = 0;
        if (oursFirst)
            a = Run(ours, stem + ".ours.json");
        b = Run(theirs, stem + ".json");
        if (!oursFirst)
            a = Run(ours, stem + ".ours.json");
        if (a < 0 || b < 0) {
            state.SkipWithError(a < 0 ? "pulvane-cli failed" : "the database's tool failed");
            return;
        }
        ourTimes.push_back(a);
        theirTimes.push_back(b);
        state.SetIterationTime(a);
    }
    // The same rows, line for line (the numbers may differ in their last digits).
    auto lines = [](const std::string& path) {
        std::ifstream in(path);
        return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(),
                          '\n');
    };
    if (lines(stem + ".json") != lines(stem + ".ours.json")) {
        state.SkipWithError("the tool's JSON has other lines than the list's");
        return;
    }
    const double mine = Median(ourTimes) * 1000, tools = Median(theirTimes) * 1000;
    state.counters[pg ? "psql_ms" : "sqlite3_cli_ms"] = tools;
    state.counters["ratio"] = mine / tools;
    g_processMedians[pg ? "psql" : "the sqlite3 CLI"] = {mine, tools};
}
BENCHMARK_CAPTURE(ListJsonProcesses, sqlite, SqlDialect::SQLite)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(31);
BENCHMARK_CAPTURE(ListJsonProcesses, postgresql, SqlDialect::PostgreSQL)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(31);

BENCHMARK_CAPTURE(List, sqlite_all, SqlDialect::SQLite, HydrantFilter::All)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(List, sqlite_due, SqlDialect::SQLite, HydrantFilter::Due)
    ->Unit(benchmark::kMillisecond);
// Filed tests stay in the shared register, so this is registered after the SQLite lists, which by
// default then run on the original 100,000 tests.
BENCHMARK_CAPTURE(FileOne, sqlite, SqlDialect::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(List, postgresql_all, SqlDialect::PostgreSQL, HydrantFilter::All)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(List, postgresql_due, SqlDialect::PostgreSQL, HydrantFilter::Due)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FileOne, postgresql, SqlDialect::PostgreSQL)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [tool, medians] : g_processMedians)
        std::printf("register list --json of %d hydrants: %.2fx %s writing the same JSON "
                    "(median %.1f ms against %.1f ms, whole processes)\n",
                    kHydrants, medians.first / medians.second, tool.c_str(), medians.first,
                    medians.second);
    return 0;
}
