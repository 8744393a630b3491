// pulvane-cli summary of 1,000 workspace files of 10,000 samples each: wall time on one thread
// and on one thread per core. The files are written once, before the first run, and removed
// at the end.

#include "Cli.h"
#include "recordings/Storage.h"
#include "recordings/WorkspaceFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFiles = 1000;
constexpr int kSamples = 10000;

struct Files {
    std::string dir;
    std::vector<std::string> paths;
    ~Files() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

// Built on the first call and kept until the program ends, so both job counts and all repetitions
// read the same files.
const Files& TheFiles() {
    static Files files = [] {
        Files f;
        char pattern[] = "/tmp/pulvane-bench-summary-XXXXXX";
        f.dir = ::mkdtemp(pattern);
        // The fixed seed gives the same samples on every run, which keeps timings comparable.
        std::mt19937 random(11);
        for (int n = 0; n < kFiles; ++n) {
            Storage s("16/04/2024 9:12:30", 1000, 1, false, 0, n + 1);
            s.SetPressureCalibration(10, 4, 25, 98);
            for (int i = 0; i < kSamples; ++i)
                s.AddRawSample(static_cast<int32_t>(random() % 3000),
                               static_cast<int32_t>(random() % 1024));
            f.paths.push_back(f.dir + "/site" + std::to_string(n) + ".zorq");
            WriteWorkspaceFile(f.paths.back(), {s});
        }
        return f;
    }();
    return files;
}

void BM_Summary(benchmark::State& state) {
    // Fetching the files before the loop keeps their writing out of the measured time.
    const Files& files = TheFiles();
    const std::string jobs = std::to_string(state.range(0));
    // The vector holds bare pointers into jobs and files.paths, so both must outlive the loop
    // unchanged.
    std::vector<const char*> argv = {"pulvane-cli", "--settings", "none",      "summary",
                                     "--csv",       "-j",         jobs.c_str()};
    for (const std::string& p : files.paths)
        argv.push_back(p.c_str());
    for (auto _ : state) {
        std::ostringstream out, err;
        const int status = RunCli(static_cast<int>(argv.size()), argv.data(), out, err);
        if (status != 0)
            state.SkipWithError(err.str().c_str());
        benchmark::DoNotOptimize(out.str().size());
    }
    // The library multiplies this by the iterations and divides by the elapsed time: one pass over
    // the 1,000 files in 0.5 s shows as 2,000 files/s.
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(kFiles),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

// hardware_concurrency() may return 0 when the count is unknown, hence the floor of one job.
const int kCores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

} // namespace

// Rates use wall time, which shows the gain from more threads; the CPU time covers the whole
// process, worker threads included.
BENCHMARK(BM_Summary)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(kCores)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1)
    ->Repetitions(5);

BENCHMARK_MAIN();
