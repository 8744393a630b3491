// pulvane-cli export of one recording, run as the program itself: the CSV and the xlsx workbook
// of a 4,000,000-sample recording with their peak memory (the maximum resident set size of
// `/usr/bin/time -v`), and the xlsx workbook of a 1,000,000-sample recording against the CSV of
// the same, as a ratio.
// PULVANE_BENCH_CLI names another pulvane-cli to measure (an older build, to compare).

#include "RatioReporter.h"
#include "recordings/Storage.h"
#include "recordings/WorkspaceFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string& Folder() {
    static std::string dir = [] {
        char pattern[] = "/tmp/pulvane-bench-export-XXXXXX";
        return std::string(::mkdtemp(pattern));
    }();
    return dir;
}

// A workspace file of one recording of `samples` samples, written once.
std::string Workspace(int samples) {
    const std::string path = Folder() + "/w" + std::to_string(samples) + ".zorq";
    if (std::filesystem::exists(path))
        return path;
    Storage s("5/06/2023 14:07:09", 100, 1, false, 0, 1);
    s.title = "Pamet 1";
    s.note = "hydrant 12";
    s.SetPressureCalibration(10, 4, 25, 98);
    std::mt19937 random(7);
    for (int i = 0; i < samples; ++i)
        s.AddRawSample(static_cast<int32_t>(random() % 3000),
                       static_cast<int32_t>(random() % 1024));
    WorkspaceFileWriter writer(path);
    if (!writer.Open(1))
        std::abort();
    writer.Add(s);
    if (!writer.Commit())
        std::abort();
    return path;
}

std::string Cli() {
    const char* other = std::getenv("PULVANE_BENCH_CLI");
    return other && *other ? other : PULVANE_CLI;
}

// Runs pulvane-cli export under /usr/bin/time -v; the peak resident memory in MB, or -1.
double Export(const std::string& workspace, const std::string& output, bool xlsx) {
    const std::string command = "/usr/bin/time -v " + Cli() + " --settings none export " +
                                workspace + " -o " + output + (xlsx ? " --xlsx" : "") +
                                " 2>&1 >/dev/null";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return -1;
    char line[512];
    double peakMB = -1;
    const std::string key = "Maximum resident set size (kbytes):";
    while (std::fgets(line, sizeof line, p)) {
        const std::string text = line;
        const size_t at = text.find(key);
        if (at != std::string::npos)
            peakMB = std::atof(text.c_str() + at + key.size()) / 1024.0;
    }
    const int status = ::pclose(p);
    return status == 0 ? peakMB : -1;
}

std::map<std::string, double> g_peakMB;

void BM_Export(benchmark::State& state, const char* name, int samples, bool xlsx) {
    const std::string workspace = Workspace(samples);
    const std::string output = Folder() + (xlsx ? "/out.xlsx" : "/out.csv");
    double peak = 0;
    for (auto _ : state) {
        peak = Export(workspace, output, xlsx);
        if (peak < 0)
            state.SkipWithError("pulvane-cli export failed");
    }
    state.counters["peak MB"] = peak;
    g_peakMB[name] = peak;
}


} // namespace

BENCHMARK_CAPTURE(BM_Export, Csv4M, "Csv4M", 4000000, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK_CAPTURE(BM_Export, Csv1M, "Csv1M", 1000000, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK_CAPTURE(BM_Export, Xlsx1M, "Xlsx1M", 1000000, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK_CAPTURE(BM_Export, Xlsx4M, "Xlsx4M", 4000000, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(1);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const auto& [name, peak] : g_peakMB)
        std::printf("%s: peak memory %.1f MB\n", name.c_str(), peak);
    const double csv = reporter.Median("BM_Export/Csv1M"),
                 xlsx = reporter.Median("BM_Export/Xlsx1M");
    if (csv > 0 && xlsx > 0)
        std::printf("xlsx export of 1M samples: %.2fx the CSV export of the same (median %.0f ms "
                    "against %.0f ms)\n",
                    xlsx / csv, xlsx, csv);
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
    return 0;
}
