// The verified download of a full logger memory against the virtual logger: the whole
// download, the USB reads of one unconfirmed pass, and the program's own work besides USB
// (comparing the two passes and decoding). The transfer counters compare the verified
// download with a single, unverified pass: confirming may double the transfers, no more.

#include "device/ArdoUSB.h"
#include "recordings/Download.h"
#include "recordings/LoggerDownload.h"
#include "settings/AppSettings.h"

#include <VirtualLogger.h>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Six incidents that fill the memory: 43,600 samples.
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

size_t Samples(const Workspace& w) {
    size_t n = 0;
    for (const Storage& s : w)
        n += static_cast<size_t>(s.GetSampleCount());
    return n;
}

// One unverified pass: version, header, table and samples, read once.
uint64_t ReadOnePass(ArdoUSB& usb, std::vector<uint8_t>& header, std::vector<uint8_t>& table,
                     std::vector<uint8_t>& samples) {
    const uint64_t before = vlog::Device().Transfers();
    const int h = SettingsBlockLength(usb.ReadFirmwareVersion().value_or(0));
    header.assign(static_cast<size_t>(h), 0);
    usb.ReadMemory(0, static_cast<uint32_t>(h), header.data());
    DownloadPlan plan = PlanTableRead(header.data(), header.size());
    table.assign(plan.table.length, 0);
    usb.ReadMemory(plan.table.address, plan.table.length, table.data());
    PlanSampleRead(plan, table.data(), table.size());
    samples.assign(plan.samples.length, 0);
    usb.ReadMemory(plan.samples.address, plan.samples.length, samples.data());
    return vlog::Device().Transfers() - before;
}

void BM_VerifiedDownloadOverLink(benchmark::State& state) {
    LoadFullMemory();
    ArdoUSB usb;
    usb.FindDevice();
    AppSettings settings;
    size_t samples = 0;
    uint64_t transfers = 0;
    for (auto _ : state) {
        const uint64_t before = vlog::Device().Transfers();
        LoggerDownloadResult r = DownloadLoggerMemory(usb, settings);
        transfers = vlog::Device().Transfers() - before;
        samples = Samples(r.decoded.recordings);
        if (!r.verified)
            state.SkipWithError("not verified");
        benchmark::DoNotOptimize(r.decoded.recordings.data());
    }
    std::vector<uint8_t> h, t, s;
    const uint64_t single = ReadOnePass(usb, h, t, s);
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["transfers"] = static_cast<double>(transfers);
    state.counters["unverified_transfers"] = static_cast<double>(single);
    state.counters["ratio"] = static_cast<double>(transfers) / static_cast<double>(single);
}
BENCHMARK(BM_VerifiedDownloadOverLink)->Unit(benchmark::kMillisecond);

void BM_OnePassOfReadsOnly(benchmark::State& state) {
    LoadFullMemory();
    ArdoUSB usb;
    usb.FindDevice();
    std::vector<uint8_t> header, table, samples;
    uint64_t transfers = 0;
    for (auto _ : state) {
        transfers = ReadOnePass(usb, header, table, samples);
        benchmark::DoNotOptimize(samples.data());
    }
    state.counters["transfers"] = static_cast<double>(transfers);
}
BENCHMARK(BM_OnePassOfReadsOnly)->Unit(benchmark::kMillisecond);

// The program's own work besides USB: the two passes compared byte for byte, then decoded.
void BM_CompareAndDecode(benchmark::State& state) {
    LoadFullMemory();
    ArdoUSB usb;
    std::vector<uint8_t> header, table, samples;
    ReadOnePass(usb, header, table, samples);
    const std::vector<uint8_t> header2 = header, table2 = table, samples2 = samples;
    size_t decoded = 0;
    for (auto _ : state) {
        const bool same = header == header2 && table == table2 && samples == samples2;
        DownloadResult r = DecodeDownload(header.data(), header.size(), table.data(), table.size(),
                                          samples.data(), samples.size(), 0);
        decoded = Samples(r.recordings);
        benchmark::DoNotOptimize(same);
        benchmark::DoNotOptimize(r.recordings.data());
    }
    state.counters["samples"] = static_cast<double>(decoded);
}
BENCHMARK(BM_CompareAndDecode)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The transfer log is for tests: kept here it would grow the memory with the iterations.
    vlog::SetLogLimit(0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
