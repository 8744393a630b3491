// pulvane-cli summary of 1,000 workspace files of 10,000 samples each: wall time on one thread
// and on one thread per core. The files are written once, before the first run, and removed
// at the end.

#include "Cli.h"
#include "recordings/Storage.h"
#include "recordings/WorkspaceFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// One pass of BM_Summary covers 1,000 x 10,000 = 10 million samples; kFiles also feeds its files/s
// counter.
constexpr int kFiles = 1000;
constexpr int kSamples = 10000;

// Ties a temporary folder to the paths of the workspace files in it. The benchmarks hold it in
// function-local statics, so the folder lasts until the program exits.
struct Files {
    std::string dir;
    std::vector<std::string> paths;
    ~Files() {
        // The error_code overload reports a failed removal through its argument, so no filesystem
        // error is thrown out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

// Builds the set on the first call and hands out the same one afterwards, so every repetition and
// both job counts read the same files.
const Files& TheFiles() {
    static Files files = [] {
        Files f;
        char pattern[] = "/tmp/pulvane-bench-summary-XXXXXX";
        f.dir = ::mkdtemp(pattern);
        // The fixed seed makes the samples repeat from run to run; one generator serves all the
        // files, so its sequence carries on from one file to the next.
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
    // Called ahead of the timed loop, so that writing the files is not measured.
    const Files& files = TheFiles();
    const std::string jobs = std::to_string(state.range(0));
    // The array holds bare pointers into jobs and files.paths; both must stay alive and unchanged
    // until the last RunCli.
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
    // The rate counts kFiles once per iteration: one iteration of 2 s gives 1000 / 2 = 500
    // files/s.
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(kFiles),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

// hardware_concurrency() may return 0 when the count is unknown, hence the floor of 1. This must
// stay above the registration of BM_Summary, which reads it during static initialization.
const int kCores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

// One recording of a million samples, in its own folder.
const std::string& LongFile() {
    static Files files = [] {
        Files f;
        char pattern[] = "/tmp/pulvane-bench-long-XXXXXX";
        f.dir = ::mkdtemp(pattern);
        std::mt19937 random(12);
        Storage s("16/04/2024 9:12:30", 1000, 1, false, 0, 1);
        s.SetPressureCalibration(10, 4, 25, 98);
        for (int i = 0; i < 1000000; ++i)
            s.AddRawSample(static_cast<int32_t>(random() % 3000),
                           static_cast<int32_t>(random() % 1024));
        f.paths.push_back(f.dir + "/long.zorq");
        WriteWorkspaceFile(f.paths.back(), {s});
        return f;
    }();
    return files.paths[0];
}

// What reading the file costs at the least: its bytes read through and its lines counted.
size_t CountLines(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::vector<char> block(1 << 17);
    size_t lines = 0;
    // Only newlines count, so a line split between two blocks is counted once and an unterminated
    // last line is not. For "a\nb\n" the search stops at offsets 1 and 3, then has 0 bytes left
    // and returns null.
    for (ssize_t n; (n = ::read(fd, block.data(), block.size())) > 0;)
        for (const char* p = block.data();
             (p = static_cast<const char*>(std::memchr(p, '\n', block.data() + n - p))); ++p)
            ++lines;
    ::close(fd);
    return lines;
}

// The summary of one long recording against a plain read of its file, timed in pairs.
void BM_SummaryOfOneLongRecordingAgainstAPlainRead(benchmark::State& state) {
    const std::string& path = LongFile();
    const char* argv[] = {"pulvane-cli", "--settings", "none", "summary", "--csv", path.c_str()};
    double ours = 0, plain = 0;
    for (auto _ : state) {
        // The plain read comes first, so it has already been through the file when the summary
        // starts.
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(CountLines(path));
        const auto middle = std::chrono::steady_clock::now();
        std::ostringstream out, err;
        if (RunCli(static_cast<int>(std::size(argv)), argv, out, err) != 0)
            state.SkipWithError(err.str().c_str());
        const auto end = std::chrono::steady_clock::now();
        plain += std::chrono::duration<double>(middle - start).count();
        ours += std::chrono::duration<double>(end - middle).count();
        // Only the summary's share becomes the reported time; the plain read shows up in the
        // counters alone.
        state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
    }
    // Both sums are in seconds over all iterations: 0.5 s of plain reads in 10 iterations gives 50
    // ms, and 1.5 s of summaries beside it a ratio of 3.
    state.counters["plain_read_ms"] = plain / state.iterations() * 1000;
    state.counters["ratio"] = ours / plain;
}
BENCHMARK(BM_SummaryOfOneLongRecordingAgainstAPlainRead)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace

// Process CPU time takes in the worker threads as well as the calling one, while the rate and the
// reported time follow the wall clock.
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
