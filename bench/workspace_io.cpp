// Reading and writing a workspace of one 1,000,000-sample recording, side by side with the
// stdio reader and writer of the same file (fscanf / fprintf). Before timing, the writers must
// write the same bytes and the readers read the same recordings; at the end the ratios are
// printed (medians when run with --benchmark_repetitions), with the reader's peak memory.

#include "RatioReporter.h"
#include "recordings/Storage.h"
#include "recordings/WorkspaceFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int kSamples = 1000000;

// Built on the first call and shared by reference afterwards. CheckSameBytes makes that first call
// ahead of the timing loops, so building the samples is not timed.
const Workspace& BigWorkspace() {
    static Workspace ws = [] {
        Storage s("5/06/2023 14:07:09", 100, 1, false, 0, 1);
        s.title = "Pamet 1";
        s.note = "hydrant 12";
        s.SetPressureCalibration(10, 4, 25, 98);
        // The fixed seed gives the same sample values in every run, so both writers format the
        // same numbers and separate runs stay comparable.
        std::mt19937 random(7);
        for (int i = 0; i < kSamples; ++i)
            s.AddRawSample(static_cast<int32_t>(random() % 3000),
                           static_cast<int32_t>(random() % 1024));
        return Workspace{s};
    }();
    return ws;
}

// One temporary directory per process, created on first use. mkdtemp replaces the XXXXXX in place,
// which is why the pattern is a writable array and not a pointer to a literal. main removes the
// directory at the end.
const std::string& Folder() {
    static std::string dir = [] {
        char pattern[] = "/tmp/pulvane-bench-XXXXXX";
        return std::string(::mkdtemp(pattern));
    }();
    return dir;
}

// The stdio writer: one fprintf per line.
bool WriteWithFprintf(const std::string& path, const Workspace& ws, int flowUnit) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    std::fprintf(f, "%d\n%d\n", kWorkspaceFormat, static_cast<int>(ws.size()));
    for (const Storage& s : ws) {
        std::fprintf(f, "%s\n", s.title.utf8_str().data());
        std::fprintf(f, "%s\n", s.startText.utf8_str().data());
        std::fprintf(f, "%s\n", s.note.utf8_str().data());
        std::fprintf(f, "%d\n", s.serial);
        // The text box goes out as character codes, each followed by a blank and closed by a 0:
        // "Ab" becomes "65 98 0 ". The blank after the 0 counts too, since the files are compared
        // byte for byte.
        for (wxUniChar c : s.textBox)
            std::fprintf(f, "%d ", static_cast<int>(c.GetValue()));
        std::fprintf(f, "%d \n", 0);
        std::fprintf(f, "%d %d\n", s.textBoxX, s.textBoxY);
        std::fprintf(f, "%f\n", s.targetFlow);
        std::fprintf(f, "%d\n", s.interval);
        std::fprintf(f, "%d\n", s.pressureUnit);
        std::fprintf(f, "%d %d\n", s.metric, flowUnit);
        std::fprintf(f, "%d\n", s.spareFlag ? 1 : 0);
        std::fprintf(f, "%d\n", s.GetSampleCount());
        for (int i = 0; i < s.GetSampleCount(); ++i)
            std::fprintf(f, "%f %f %f %f\n", s.time[i], s.flow[i], s.pressure[i], s.volume[i]);
    }
    // fclose writes out what is still buffered, so a failure at that point also makes the write
    // count as failed.
    return std::fclose(f) == 0;
}

// The stdio reader of format 480000: fscanf for numbers, fgets for text lines.
bool ReadWithFscanf(const std::string& path, Workspace& ws) {
    // Emptied first, so that repeated reads into the same workspace replace the recordings instead
    // of appending to them.
    ws.clear();
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return false;
    int mark = 0, count = 0;
    // The blank at the end of the format consumes the line end after the count. Without it the
    // first fgets would return the rest of that line instead of the title.
    if (std::fscanf(f, "%d %d ", &mark, &count) != 2) {
        std::fclose(f);
        return false;
    }
    char line[4096];
    for (int r = 0; r < count; ++r) {
        wxString text[3];
        for (wxString& t : text) {
            if (!std::fgets(line, sizeof line, f))
                break;
            line[std::strcspn(line, "\r\n")] = 0;
            t = wxString::FromUTF8(line);
        }
        int serial, unit, x, y, interval, pressureUnit, metric, flowUnit, spare, samples;
        float target;
        bool ok = std::fscanf(f, "%d", &serial) == 1;
        // Reads the text box codes and drops them up to the closing 0. SameRecordings does not
        // compare the text box.
        while (ok && std::fscanf(f, "%d", &unit) == 1 && unit != 0) {
        }
        // A blank in the format matches line ends as well, so this one call covers seven lines of
        // the file. Fewer than nine converted values make the whole read fail.
        ok = ok && std::fscanf(f, "%d %d %f %d %d %d %d %d %d", &x, &y, &target, &interval,
                               &pressureUnit, &metric, &flowUnit, &spare, &samples) == 9;
        if (!ok) {
            std::fclose(f);
            return false;
        }
        Storage s(text[1], interval, metric, spare != 0, 0, r + 1);
        s.title = text[0];
        s.note = text[2];
        s.pressureUnit = static_cast<uint8_t>(pressureUnit);
        float t, fl, p, v;
        // The count is tested before fscanf runs, so the loop never takes numbers beyond this
        // recording. A line without four numbers ends it early, leaving fewer samples, which the
        // callers notice by the sample count.
        for (int i = 0; i < samples && std::fscanf(f, "%f %f %f %f", &t, &fl, &p, &v) == 4; ++i)
            s.AddSample(t, fl, p, v);
        ws.push_back(std::move(s));
        // Skips the line end after the last sample, so that the next recording's fgets starts at
        // its title.
        if (std::fscanf(f, " ") == EOF)
            break;
    }
    std::fclose(f);
    return true;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Strict equality of the fields listed here and of the four series, with no tolerance for
// rounding.
bool SameRecordings(const Workspace& a, const Workspace& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const Storage &x = a[i], &y = b[i];
        if (x.title != y.title || x.startText != y.startText || x.note != y.note ||
            x.interval != y.interval || x.metric != y.metric || x.spareFlag != y.spareFlag ||
            x.pressureUnit != y.pressureUnit || x.GetSampleCount() != y.GetSampleCount())
            return false;
        for (const auto member :
             {&Storage::time, &Storage::flow, &Storage::pressure, &Storage::volume}) {
            const std::vector<float>&u = x.*member, &v = y.*member;
            // Compares bits, not values: 0.0 and -0.0 count as different, and identical NaNs as
            // equal.
            if (std::memcmp(u.data(), v.data(), u.size() * sizeof(float)) != 0)
                return false;
        }
    }
    return true;
}

void Die(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    std::exit(1);
}

// Runs once per process, whichever benchmark comes first. It also leaves both files on disk, so
// the read benchmarks have their input even when a filter leaves the write benchmarks out.
void CheckSameBytes() {
    static bool checked = false;
    if (checked)
        return;
    checked = true;
    const std::string a = Folder() + "/stdio.zorq", b = Folder() + "/ours.zorq";
    if (!WriteWithFprintf(a, BigWorkspace(), 0) || !WriteWorkspaceFile(b, BigWorkspace()) ||
        ReadAll(a) != ReadAll(b))
        Die("the two writers do not write the same bytes");
    Workspace stdio, ours;
    // The check against kSamples catches the case where both readers lose the same samples and
    // still agree.
    if (!ReadWithFscanf(a, stdio) || !ReadWorkspaceFile(b, ours).Ok() ||
        !SameRecordings(stdio, ours) || stdio[0].GetSampleCount() != kSamples)
        Die("the two readers do not read the same recordings");
}

// The colon must follow the name directly, so "VmR" does not match "VmRSS:". From "VmRSS:   1234
// kB" atol skips the blanks and stops at the unit, giving 1234; without a matching line the result
// is -1.
long StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::atol(line.c_str() + n + 1);
    }
    return -1;
}

// Peak resident memory of one read above what the process held before it, against the size
// of the recordings read (four float series).
void MeasureReadMemory(double& peakMB, double& recordingsMB) {
    // Comes before the memory readings, so that the file exists and the check's own allocations
    // are not counted as the reader's.
    CheckSameBytes();
    Workspace ws;
    ::malloc_trim(0); // memory freed by earlier runs would hide the reader's own
    { std::ofstream("/proc/self/clear_refs") << "5"; } // resets VmHWM to the current size
    // Read after the trim and the reset and directly before the read, so the difference to the
    // later peak belongs to the read.
    const long before = StatusKilobytes("VmRSS");
    ReadWorkspaceFile(Folder() + "/ours.zorq", ws);
    peakMB = (StatusKilobytes("VmHWM") - before) / 1024.0;
    // For 1,000,000 samples: 4 series of 4 bytes each are 16,000,000 bytes, about 15.3 MB.
    recordingsMB = 4.0 * sizeof(float) * ws[0].GetSampleCount() / (1024.0 * 1024.0);
}

void BM_WriteFprintf(benchmark::State& state) {
    CheckSameBytes();
    const std::string path = Folder() + "/stdio.zorq";
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteWithFprintf(path, BigWorkspace(), 0));
}

void BM_WriteWorkspaceFile(benchmark::State& state) {
    CheckSameBytes();
    const std::string path = Folder() + "/ours.zorq";
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteWorkspaceFile(path, BigWorkspace()));
}

void BM_ReadFscanf(benchmark::State& state) {
    CheckSameBytes();
    const std::string path = Folder() + "/stdio.zorq";
    Workspace ws;
    for (auto _ : state) {
        // The result is not needed: a failed read leaves the workspace without its one full
        // recording, which the next check reports.
        ReadWithFscanf(path, ws);
        if (ws.size() != 1 || ws[0].GetSampleCount() != kSamples)
            state.SkipWithError("the stdio reader lost samples");
    }
}

void BM_ReadWorkspaceFile(benchmark::State& state) {
    CheckSameBytes();
    const std::string path = Folder() + "/ours.zorq";
    Workspace ws;
    for (auto _ : state) {
        WorkspaceReadResult r = ReadWorkspaceFile(path, ws);
        if (!r.Ok() || ws.size() != 1 || ws[0].GetSampleCount() != kSamples)
            state.SkipWithError("the reader lost samples");
    }
}


} // namespace

// The registered names are the function names, and main looks the medians up by these same
// strings, so renaming a function means changing both.
BENCHMARK(BM_WriteFprintf)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WriteWorkspaceFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadFscanf)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadWorkspaceFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Medians that are not above zero print nothing, which also avoids a division by zero. With
    // 300 ms against 60 ms it prints 5.00x.
    auto ratio = [&](const char* name, const char* slow, const char* fast) {
        const double a = reporter.Median(slow), b = reporter.Median(fast);
        if (a > 0 && b > 0)
            std::printf("%s: %.2fx faster than %s (median real time %.1f ms against %.1f ms)\n",
                        name, a / b, slow, b, a);
    };
    ratio("writer", "BM_WriteFprintf", "BM_WriteWorkspaceFile");
    ratio("reader", "BM_ReadFscanf", "BM_ReadWorkspaceFile");
    double peak = 0, recordings = 0;
    MeasureReadMemory(peak, recordings);
    std::printf("reader: peak memory %.1f MB above the start for %.1f MB of recordings (VmHWM)\n",
                peak, recordings);
    // The files go first, because rmdir removes only an empty directory.
    std::string dir = Folder();
    for (const char* name : {"/stdio.zorq", "/ours.zorq"})
        std::remove((dir + name).c_str());
    ::rmdir(dir.c_str());
    return 0;
}
