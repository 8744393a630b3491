// Decoding a full logger memory (131,071 bytes: about 43,600 samples in eight incidents) into
// recordings, as the download does after its reads.

#include "recordings/Download.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr uint32_t kHeader = 41;
constexpr uint32_t kIncidents = 8;

std::vector<uint8_t> FullMemory() {
    std::vector<uint8_t> m(kLoggerMemorySize, 0);
    m[0] = 0x00, m[1] = 0xF0; // one sample a second
    m[2] = kIncidents;
    m[4] = 1;
    m[13] = 4, m[14] = 12, m[15] = 25, m[19] = 98;
    m[21] = 0x39, m[22] = 0x30;
    // The table fills the top of memory downwards: entry c starts c entries below
    // kLoggerMemoryTop. The samples get the whole records that fit between header and table.
    const uint32_t tableStart = kLoggerMemoryTop - kIncidents * kTocEntryBytes;
    const uint32_t samples = (tableStart - kHeader) / kSampleRecordBytes;
    std::mt19937 random(3);
    for (uint32_t a = kHeader; a < kHeader + samples * kSampleRecordBytes; ++a)
        m[a] = static_cast<uint8_t>(random());
    // Incidents of growing length; the last one takes the rest.
    uint32_t end = kHeader;
    for (uint32_t c = 1; c <= kIncidents; ++c) {
        // The first seven incidents take 1/40 to 7/40 of the samples, 28/40 together. With 43,600
        // samples they would hold 1,090 up to 7,630, and the last one 13,080.
        uint32_t count = c == kIncidents ? (kHeader + samples * 3 - end) / 3 : samples * c / 40;
        end += count * kSampleRecordBytes;
        uint8_t* e = &m[kLoggerMemoryTop - kTocEntryBytes * c];
        const uint8_t stamp[6] = {0x09, 0x07, 0x14, static_cast<uint8_t>(c), 0x06, 0x23};
        std::copy(stamp, stamp + 6, e);
        // An entry stores the address just past its incident's last sample, low byte first: 3,311
        // (0x0CEF) becomes EF 0C 00.
        e[6] = static_cast<uint8_t>(end), e[7] = static_cast<uint8_t>(end >> 8);
        e[8] = static_cast<uint8_t>(end >> 16);
    }
    return m;
}

void BM_DecodeFullMemory(benchmark::State& state) {
    const std::vector<uint8_t> m = FullMemory();
    size_t decoded = 0;
    for (auto _ : state) {
        // The order matters: the header bytes locate the table, and the table is needed to plan
        // the sample read.
        DownloadPlan plan = PlanTableRead(m.data(), kHeader);
        const uint8_t* table = m.data() + plan.table.address;
        PlanSampleRead(plan, table, plan.table.length);
        DownloadResult r = DecodeDownload(m.data(), kHeader, table, plan.table.length,
                                          m.data() + plan.samples.address, plan.samples.length, 0);
        // Reset on each pass so that the counter shows the samples of one decode, not a sum over
        // iterations.
        decoded = 0;
        for (const Storage& s : r.recordings)
            decoded += static_cast<size_t>(s.GetSampleCount());
        benchmark::DoNotOptimize(r.recordings.data());
    }
    state.counters["samples"] = static_cast<double>(decoded);
}

} // namespace

BENCHMARK(BM_DecodeFullMemory)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
