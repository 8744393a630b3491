// Start-up: the time from exec of the program to its first painted main window. Each run
// starts the real program (on the display of the benchmark, under Xvfb) with
// PULVANE_EXIT_AFTER_PAINT set, which ends it right after that paint, and with a fresh
// settings folder. A run that does not end by itself within 20 s is a failure.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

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
bool StartOnce(double& seconds, double& cpu) {
    const auto start = std::chrono::steady_clock::now();
    char* argv[] = {const_cast<char*>(PULVANE_PROGRAM), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, PULVANE_PROGRAM, nullptr, nullptr, argv, environ) != 0)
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
