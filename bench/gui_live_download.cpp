// The main window's download of a full logger memory and its live tick on a day-long
// recording, against the virtual logger.
//
//  BM_DownloadHandler      the whole download command (reads, progress dialog, decoding, list;
//                          the save question answered No)
//  BM_DownloadOverLink     the headless download: the reads and the decoding
//  BM_DownloadReadsOnly    the USB transfers alone (version, header, table, samples)
//  BM_DownloadProgramWork  what the program adds to the transfers: decoding, the Workspace
//                          replaced, the list rebuilt
//  BM_LiveTick864k         one live tick (10 new samples) on a recording of 864,000 samples
//                          shown in the graph; the repaint is not part of it (no event loop
//                          runs). Its counter "MB" is the resident memory the program holds
//                          beyond the freshly opened main window once that recording is shown.
//                          Before timing it checks that the graph after a few ticks has the
//                          same pixels as the graph drawn afresh from the recording. Judged by
//                          its CPU time per tick against 2 ms (printed at the end, with the
//                          ratio to BM_ShowRecording864k).
//  BM_ShowRecording864k    showing that recording whole, as every tick did before the curves
//                          took only the new samples

#include "settings/AppSettings.h"
#include "app/Application.h"
#include "app/CommandIds.h"
#include "frame/MainFrame.h"
#include "ui/FrameAccess.h"
#include "device/ArdoUSB.h"
#include "live/LiveSession.h"
#include "plot/mpWindow.h"
#include "recordings/LoggerDownload.h"

#include <VirtualLogger.h>
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint16_t kTenPerSecond = static_cast<uint16_t>(-409);
constexpr int kDaySamples = 864000; // a day at 10 samples a second

double ResidentMegabytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// A full memory: six incidents of hydrant-like samples, 43,600 samples in all.
void LoadFullMemory() {
    vlog::Reset();
    vlog::ImageBuilder image;
    const int sizes[] = {4000, 9000, 5600, 12000, 3000, 10000};
    uint16_t n = 0;
    for (int i = 0; i < 6; ++i) {
        std::vector<vlog::Sample> samples(static_cast<size_t>(sizes[i]));
        for (vlog::Sample& s : samples) {
            s.flow = static_cast<uint16_t>((n * 37) % 3000);
            s.pressure = static_cast<uint16_t>(300 + (n * 11) % 400);
            ++n;
        }
        image.AddIncident({2024, 4, 10 + i, 9, 30, 0}, samples);
    }
    vlog::Device().logger().SetMemory(image.Build());
}

MainFrame* OpenWindow() {
    MainFrame* frame = CreateMainWindow();
    Inside(frame).m_statusTimer.Stop();
    // Live runs keep time with the virtual logger's clock, which the benchmark moves.
    MainFrame::LiveClockSource() = [] { return vlog::NowMs(); };
    return frame;
}

void CloseWindow(MainFrame* frame) {
    Inside(frame).m_liveTimer.Stop();
    frame->Session().MarkSaved();
    frame->Destroy();
    wxTheApp->ProcessIdle();
}

size_t SampleCount(const Workspace& w) {
    size_t n = 0;
    for (const Storage& s : w)
        n += static_cast<size_t>(s.GetSampleCount());
    return n;
}

void BM_DownloadHandler(benchmark::State& state) {
    LoadFullMemory();
    MainFrame* frame = OpenWindow();
    for (auto _ : state) {
        wxCommandEvent e(wxEVT_BUTTON, ID_DOWNLOAD);
        wxTEST_DIALOG(frame->OnDownload(e), wxExpectModal<wxMessageDialog>(wxID_NO));
    }
    state.counters["samples"] = static_cast<double>(SampleCount(frame->Session().Recordings()));
    CloseWindow(frame);
}
BENCHMARK(BM_DownloadHandler)->Unit(benchmark::kMillisecond);

void BM_DownloadOverLink(benchmark::State& state) {
    LoadFullMemory();
    ArdoUSB usb;
    AppSettings settings;
    size_t samples = 0;
    for (auto _ : state) {
        LoggerDownloadResult r = DownloadLoggerMemory(usb, settings);
        samples = SampleCount(r.decoded.recordings);
        benchmark::DoNotOptimize(r.decoded.recordings.data());
    }
    state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK(BM_DownloadOverLink)->Unit(benchmark::kMillisecond);

void BM_DownloadReadsOnly(benchmark::State& state) {
    LoadFullMemory();
    ArdoUSB usb;
    AppSettings settings;
    const DownloadPlan plan0 = [&] {
        LoggerDownloadResult r = DownloadLoggerMemory(usb, settings);
        return r.decoded.plan;
    }();
    std::vector<uint8_t> header(41), table(plan0.table.length), samples(plan0.samples.length);
    for (auto _ : state) {
        usb.ReadFirmwareVersion();
        usb.ReadMemory(0, 41, header.data());
        usb.ReadMemory(plan0.table.address, plan0.table.length, table.data());
        usb.ReadMemory(plan0.samples.address, plan0.samples.length, samples.data());
        benchmark::DoNotOptimize(samples.data());
    }
    state.counters["bytes"] = static_cast<double>(41 + table.size() + samples.size());
}
BENCHMARK(BM_DownloadReadsOnly)->Unit(benchmark::kMillisecond);

void BM_DownloadProgramWork(benchmark::State& state) {
    LoadFullMemory();
    const std::vector<uint8_t>& m = vlog::Device().logger().Memory();
    DownloadPlan plan = PlanTableRead(m.data(), 41);
    const uint8_t* table = m.data() + plan.table.address;
    PlanSampleRead(plan, table, plan.table.length);
    MainFrame* frame = OpenWindow();
    for (auto _ : state) {
        DownloadResult r =
            DecodeDownload(m.data(), 41, table, plan.table.length, m.data() + plan.samples.address,
                           plan.samples.length, TheSettings().flowUnit);
        frame->Session().Recordings() = std::move(r.recordings);
        frame->Session().Select(-1);
        frame->RefreshRecordingList();
        frame->Session().MarkChanged();
    }
    state.counters["samples"] = static_cast<double>(SampleCount(frame->Session().Recordings()));
    CloseWindow(frame);
}
BENCHMARK(BM_DownloadProgramWork)->Unit(benchmark::kMillisecond);

// A main window of the usual size running a live recording of a day at ten samples a second,
// shown in the graph. Null (and the benchmark skipped) when the run does not start.
MainFrame* OpenLiveDay(benchmark::State& state, double* megabytes) {
    vlog::Reset();
    vlog::Header h = vlog::DefaultHeader();
    h.rateWord = kTenPerSecond;
    vlog::Device().logger().SetHeader(h);
    MainFrame* frame = OpenWindow();
    frame->SetSize(wxSize(1200, 760));
    frame->Layout();
    wxTheApp->ProcessIdle();
    const double before = ResidentMegabytes();

    wxCommandEvent start(wxEVT_BUTTON, ID_LIVE_START);
    frame->OnLiveStart(start);
    Inside(frame).m_liveTimer.Stop(); // the benchmark drives the ticks
    if (frame->Session().Recordings().empty()) {
        state.SkipWithError("the live run did not start");
        CloseWindow(frame);
        return nullptr;
    }
    Storage& live = frame->Session().Recordings()[0];
    for (int i = 0; i < kDaySamples; ++i)
        AppendLiveSample(live, 400 + i % 1200, 300 + i % 500);
    // The logger's own count of samples starts now.
    vlog::ClearLog();
    wxTimerEvent tick(Inside(frame).m_liveTimer);
    frame->OnLiveTick(tick);
    if (megabytes)
        *megabytes = ResidentMegabytes() - before;
    return frame;
}

wxImage PaintGraph(MainFrame* frame) {
    const wxSize size = Inside(frame).m_plot->GetClientSize();
    wxBitmap bitmap(std::max(size.x, 64), std::max(size.y, 64), 24);
    {
        wxMemoryDC dc(bitmap);
        Inside(frame).m_plot->PaintOn(dc);
    }
    return bitmap.ConvertToImage();
}

bool SamePixels(const wxImage& a, const wxImage& b) {
    return a.GetSize() == b.GetSize() &&
           std::memcmp(a.GetData(), b.GetData(),
                       static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3) == 0;
}

void BM_LiveTick864k(benchmark::State& state) {
    double megabytes = 0;
    MainFrame* frame = OpenLiveDay(state, &megabytes);
    if (!frame)
        return;
    wxTimerEvent tick(Inside(frame).m_liveTimer);
    // The result first: after ticks that hand the curves only their new samples, the graph is
    // the one a full redraw of the recording gives.
    for (int i = 0; i < 5; ++i) {
        vlog::AdvanceTime(1000);
        frame->OnLiveTick(tick);
    }
    const wxImage ticked = PaintGraph(frame);
    frame->ShowRecording(0);
    const wxImage whole = PaintGraph(frame);
    if (!SamePixels(ticked, whole)) {
        state.SkipWithError("the graph after live ticks differs from the recording drawn whole");
        CloseWindow(frame);
        return;
    }

    for (auto _ : state) {
        vlog::AdvanceTime(1000);
        frame->OnLiveTick(tick);
    }
    state.counters["samples"] = static_cast<double>(frame->Session().Recordings()[0].GetSampleCount());
    state.counters["MB"] = megabytes;
    CloseWindow(frame);
}
BENCHMARK(BM_LiveTick864k)->Unit(benchmark::kMillisecond);

void BM_ShowRecording864k(benchmark::State& state) {
    MainFrame* frame = OpenLiveDay(state, nullptr);
    if (!frame)
        return;
    for (auto _ : state)
        frame->ShowRecording(0);
    state.counters["samples"] = static_cast<double>(frame->Session().Recordings()[0].GetSampleCount());
    CloseWindow(frame);
}
BENCHMARK(BM_ShowRecording864k)->Unit(benchmark::kMillisecond);

// The console report, and at its end the figure the live tick is judged by: the median CPU
// time per tick (over repetitions when there are several) against its goal.
class JudgingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.run_name.function_name;
            m_cpuMs[name].push_back(run.GetAdjustedCPUTime()); // in the benchmark's unit (ms)
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double tick = Median("BM_LiveTick864k");
        if (tick < 0)
            return;
        std::printf("\nlive tick at 864,000 samples: %.3f ms CPU per tick (median of %zu), "
                    "goal <= 2 ms: %s\n",
                    tick, m_cpuMs["BM_LiveTick864k"].size(), tick <= 2.0 ? "met" : "missed");
        const double whole = Median("BM_ShowRecording864k");
        if (whole > 0 && tick > 0)
            std::printf("showing the recording whole: %.3f ms CPU, %.0f times the tick\n", whole,
                        whole / tick);
    }

private:
    double Median(const std::string& name) {
        auto it = m_cpuMs.find(name);
        if (it == m_cpuMs.end() || it->second.empty())
            return -1;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    std::map<std::string, std::vector<double>> m_cpuMs;
};

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

// The program reads and writes its settings file: keep it away from the user's own, with
// no tips dialog at start.
bool PrivateSettings() {
    char pattern[] = "/tmp/pulvane-bench-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (!dir)
        return false;
    ::setenv("XDG_CONFIG_HOME", dir, 1);
    ::setenv("HOME", dir, 1);
    FILE* f = std::fopen((std::string(dir) + "/ktxv48.ini").c_str(), "w");
    if (!f)
        return false;
    std::fputs("1\n98\n0\n0\n0\n0\n0\n", f);
    std::fclose(f);
    return true;
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv) || !PrivateSettings())
        return 1;
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp->CallOnInit())
        return 1;
    // An unexpected dialog must not block a benchmark run.
    wxSetAssertHandler(
        [](const wxString&, int, const wxString&, const wxString& cond, const wxString& msg) {
            std::fprintf(stderr, "assertion: %s %s\n", static_cast<const char*>(cond.utf8_str()),
                         static_cast<const char*>(msg.utf8_str()));
        });
    JudgingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
