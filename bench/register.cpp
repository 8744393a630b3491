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

#include <benchmark/benchmark.h>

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

HydrantRegister* Register(SqlDialect dialect) {
    static Folder removed;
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
