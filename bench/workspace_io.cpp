// Reading and writing a workspace of one 1,000,000-sample recording, side by side with the
// stdio reader and writer of the same file (fscanf / fprintf).

#include "recordings/Storage.h"
#include "recordings/WorkspaceFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSamples = 1000000;

const Workspace& BigWorkspace() {
    static Workspace ws = [] {
        Storage s("5/06/2023 14:07:09", 100, 1, false, 0, 1);
        s.title = "Pamet 1";
        s.note = "hydrant 12";
        s.SetPressureCalibration(10, 4, 25, 98);
        std::mt19937 random(7);
        for (int i = 0; i < kSamples; ++i)
            s.AddRawSample(static_cast<int32_t>(random() % 3000),
                           static_cast<int32_t>(random() % 1024));
        return Workspace{s};
    }();
    return ws;
}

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
    return std::fclose(f) == 0;
}

// The stdio reader of format 480000: fscanf for numbers, fgets for text lines.
bool ReadWithFscanf(const std::string& path, Workspace& ws) {
    ws.clear();
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return false;
    int mark = 0, count = 0;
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
        std::fscanf(f, "%d", &serial);
        while (std::fscanf(f, "%d", &unit) == 1 && unit != 0) {
        }
        std::fscanf(f, "%d %d %f %d %d %d %d %d %d", &x, &y, &target, &interval, &pressureUnit,
                    &metric, &flowUnit, &spare, &samples);
        Storage s(text[1], interval, metric, spare != 0, 0, r + 1);
        s.title = text[0];
        s.note = text[2];
        float t, fl, p, v;
        for (int i = 0; i < samples && std::fscanf(f, "%f %f %f %f", &t, &fl, &p, &v) == 4; ++i)
            s.AddSample(t, fl, p, v);
        ws.push_back(std::move(s));
        std::fscanf(f, " ");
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

void CheckSameBytes() {
    static bool checked = false;
    if (checked)
        return;
    checked = true;
    const std::string a = Folder() + "/stdio.zorq", b = Folder() + "/ours.zorq";
    if (!WriteWithFprintf(a, BigWorkspace(), 0) || !WriteWorkspaceFile(b, BigWorkspace(), 0) ||
        ReadAll(a) != ReadAll(b)) {
        std::fprintf(stderr, "the two writers do not write the same bytes\n");
        std::exit(1);
    }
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
        benchmark::DoNotOptimize(WriteWorkspaceFile(path, BigWorkspace(), 0));
}

void BM_ReadFscanf(benchmark::State& state) {
    CheckSameBytes();
    const std::string path = Folder() + "/stdio.zorq";
    Workspace ws;
    for (auto _ : state) {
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

BENCHMARK(BM_WriteFprintf)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WriteWorkspaceFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadFscanf)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadWorkspaceFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::string dir = Folder();
    for (const char* name : {"/stdio.zorq", "/ours.zorq"})
        std::remove((dir + name).c_str());
    ::rmdir(dir.c_str());
    return 0;
}
