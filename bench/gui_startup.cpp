// Start-up: the time from exec of the program to its first painted main window. Each run
// starts the real program (on the display of the benchmark, under Xvfb) with
// PULVANE_EXIT_AFTER_PAINT set, which ends it right after that paint, and with a fresh
// settings folder. A run that does not end by itself within 20 s is a failure.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// Runs the program once; false when it did not exit cleanly by itself. `cpu` is the
// program's own processor time, which other work on a shared machine does not inflate.
bool StartOnce(double& seconds, double& cpu, const char* program = PULVANE_PROGRAM) {
    const auto start = std::chrono::steady_clock::now();
    char* argv[] = {const_cast<char*>(program), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return false;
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
            return false;
        }
        ::usleep(200);
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
            if (!StartOnce(seconds, cpu, MINIMAL_FRAME)) {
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
    // The check: one run must paint and exit before any is timed.
    double seconds = 0, cpu = 0;
    if (!StartOnce(seconds, cpu)) {
        std::fprintf(stderr, "the program did not paint its main window and exit\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ::rmdir((Home() + "/.config").c_str());
    ::rmdir(Home().c_str());
    return 0;
}
