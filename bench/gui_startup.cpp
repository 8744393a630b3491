// Start-up: the time from exec of the program to its first painted main window. Each run
// starts the real program (on the display of the benchmark, under Xvfb) with
// PULVANE_EXIT_AFTER_PAINT set, which ends it right after that paint, and with a fresh
// settings folder. A run that does not end by itself within 20 s is a failure.
#include "recordings/Storage.h"
#include "recordings/WorkspaceFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const std::string& Home() {
    static std::string dir = [] {
        char pattern[] = "/tmp/pulvane-startup-XXXXXX";
        return std::string(::mkdtemp(pattern));
    }();
    return dir;
}

// The bare frame's arguments: the width and height of the program's main window.
std::vector<std::string> g_frameSize;

// Runs a program once; false when it did not exit cleanly by itself. `cpu` is the program's
// own processor time, which other work on a shared machine does not inflate. What it prints
// (its window's size) goes to `printed` when asked for, else nowhere, the same for both.
bool StartOnce(double& seconds, double& cpu, const char* program = PULVANE_PROGRAM,
               const std::vector<std::string>& args = {}, std::string* printed = nullptr) {
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int out[2] = {-1, -1};
    if (printed && ::pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (printed) {
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (printed)
        ::close(out[1]);
    if (spawned != 0) {
        if (printed)
            ::close(out[0]);
        return false;
    }
    int status = 0;
    for (;;) {
        struct rusage usage {};
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            if (printed)
                ::close(out[0]);
            return false;
        }
        ::usleep(200);
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (printed) {
        // The child has ended: its few bytes wait in the pipe.
        char buffer[64];
        ssize_t n = 0;
        while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
            printed->append(buffer, static_cast<size_t>(n));
        ::close(out[0]);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_StartToFirstPaint(benchmark::State& state) {
    double cpu = 0;
    for (auto _ : state) {
        double seconds = 0;
        if (!StartOnce(seconds, cpu)) {
            state.SkipWithError("the program did not paint its main window and exit");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["program_cpu_ms"] = cpu * 1000;
}
BENCHMARK(BM_StartToFirstPaint)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(25)
    ->ReportAggregatesOnly(true);

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The program against a bare wxWidgets frame of its size started the same way, in pairs so
// that both see the same load of a shared machine: the ratio of the medians.
void BM_StartAgainstABareFrame(benchmark::State& state) {
    std::vector<double> program, bare, programCpu, bareCpu;
    for (auto _ : state) {
        for (int i = 0; i < 21; ++i) {
            double seconds = 0, cpu = 0;
            if (!StartOnce(seconds, cpu, MINIMAL_FRAME, g_frameSize)) {
                state.SkipWithError("the bare frame did not paint and exit");
                return;
            }
            bare.push_back(seconds);
            bareCpu.push_back(cpu);
            if (!StartOnce(seconds, cpu)) {
                state.SkipWithError("the program did not paint its main window and exit");
                return;
            }
            program.push_back(seconds);
            programCpu.push_back(cpu);
        }
        state.SetIterationTime(Median(program));
    }
    state.counters["bare_frame_ms"] = Median(bare) * 1000;
    state.counters["ratio"] = Median(program) / Median(bare);
    state.counters["cpu_ratio"] = Median(programCpu) / Median(bareCpu);
}
BENCHMARK(BM_StartAgainstABareFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// A workspace of one recording of a million samples, written once into the benchmark's home
// folder: the program opens it from its command line and paints its curve at once.
const std::string& MillionSampleWorkspace() {
    static const std::string path = [] {
        const std::string file = Home() + "/million.zorq";
        Storage s("5/06/2023 14:07:09", 100, 1, false, 0, 1);
        s.SetTitle("Pamet 1");
        s.SetPressureCalibration(10, 4, 25, 98);
        // Flow and pressure wander as a random walk (as the canvas benchmarks' curves do),
        // within the logger's ranges.
        std::mt19937 random(7);
        std::normal_distribution<double> step(0, 8);
        double flow = 1500, pressure = 500;
        for (int i = 0; i < 1000000; ++i) {
            flow = std::clamp(flow + step(random), 0.0, 3000.0);
            pressure = std::clamp(pressure + step(random) / 4, 0.0, 1023.0);
            s.AddRawSample(static_cast<int32_t>(flow), static_cast<int32_t>(pressure));
        }
        return WriteWorkspaceFile(file, Workspace{s}) ? file : std::string();
    }();
    return path;
}

// An opened workspace shows its newest recording's curve in the first paint: the start with a
// million-sample file against the empty start, in pairs, the ratio of the medians.
void BM_OpenedFileAgainstTheEmptyStart(benchmark::State& state) {
    if (MillionSampleWorkspace().empty()) {
        state.SkipWithError("the workspace could not be written");
        return;
    }
    std::vector<double> opened, empty;
    for (auto _ : state) {
        for (int i = 0; i < 11; ++i) {
            double seconds = 0, cpu = 0;
            if (!StartOnce(seconds, cpu)) {
                state.SkipWithError("the program did not paint its main window and exit");
                return;
            }
            empty.push_back(seconds);
            if (!StartOnce(seconds, cpu, PULVANE_PROGRAM, {MillionSampleWorkspace()})) {
                state.SkipWithError("the program did not paint the opened file and exit");
                return;
            }
            opened.push_back(seconds);
        }
        state.SetIterationTime(Median(opened));
    }
    state.counters["empty_start_ms"] = Median(empty) * 1000;
    state.counters["ratio"] = Median(opened) / Median(empty);
}
BENCHMARK(BM_OpenedFileAgainstTheEmptyStart)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// "1173x623\n" -> {"1173", "623"}; empty when it is not a size.
std::vector<std::string> SizeArguments(const std::string& printed) {
    int width = 0, height = 0;
    if (std::sscanf(printed.c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
        return {};
    return {std::to_string(width), std::to_string(height)};
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "needs a display: run under xvfb-run\n");
        return 1;
    }
    ::setenv("PULVANE_EXIT_AFTER_PAINT", "1", 1);
    ::setenv("HOME", Home().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (Home() + "/.config").c_str(), 1);
    // The check: one run of each must paint and exit before any is timed, the bare frame at
    // the size the program's window had.
    double seconds = 0, cpu = 0;
    std::string programSize, frameSize;
    if (!StartOnce(seconds, cpu, PULVANE_PROGRAM, {}, &programSize)) {
        std::fprintf(stderr, "the program did not paint its main window and exit\n");
        return 1;
    }
    g_frameSize = SizeArguments(programSize);
    if (g_frameSize.empty() || !StartOnce(seconds, cpu, MINIMAL_FRAME, g_frameSize, &frameSize) ||
        SizeArguments(frameSize) != g_frameSize) {
        std::fprintf(stderr, "the bare frame did not paint at the program's size (%s, %s)\n",
                     programSize.c_str(), frameSize.c_str());
        return 1;
    }
    std::printf("main window and bare frame: %s x %s\n", g_frameSize[0].c_str(),
                g_frameSize[1].c_str());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The settings and data folders the program made, and the workspace.
    std::error_code ignored;
    std::filesystem::remove_all(Home(), ignored);
    return 0;
}
