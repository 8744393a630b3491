#include "recordings/Download.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct Sample {
    int flow, pressure;
};

// A logger memory image built incident by incident, as the logger fills it.
class Memory {
public:
    explicit Memory(uint32_t headerLength, uint8_t fill = 0)
        : bytes(kLoggerMemorySize, fill), H(headerLength), cursor(headerLength) {
        bytes[0] = 0x00; // RateWord 0xF000: 1000 ms
        bytes[1] = 0xF0;
        SetCount(0);
        bytes[4] = 1;   // litre logger
        bytes[13] = 2;  // scale 2.50 counts per PSI
        bytes[14] = 10; // zero at 10 counts
        bytes[15] = 50;
        bytes[19] = 98; // bar
        if (H == 41) {
            bytes[21] = 0x39; // serial 12345
            bytes[22] = 0x30;
        }
    }
    void SetCount(uint16_t n) {
        bytes[2] = static_cast<uint8_t>(n);
        bytes[3] = static_cast<uint8_t>(n >> 8);
    }
    // Appends an incident; extra bytes are a leftover after its last sample record.
    void AddIncident(const uint8_t stamp[6], const std::vector<Sample>& samples, int extra = 0) {
        for (const Sample& s : samples) {
            bytes[cursor++] = static_cast<uint8_t>(s.flow);
            bytes[cursor++] =
                static_cast<uint8_t>(((s.flow >> 8) & 0x3F) | ((s.pressure >> 8) << 6));
            bytes[cursor++] = static_cast<uint8_t>(s.pressure);
        }
        cursor += extra;
        AddEntry(stamp, cursor);
    }
    void AddEntry(const uint8_t stamp[6], uint32_t end) {
        ++count;
        SetCount(static_cast<uint16_t>(count));
        uint8_t* e = &bytes[kLoggerMemoryTop - kTocEntryBytes * count];
        std::copy(stamp, stamp + 6, e);
        e[6] = static_cast<uint8_t>(end);
        e[7] = static_cast<uint8_t>(end >> 8);
        e[8] = static_cast<uint8_t>(end >> 16);
    }

    // The download's reads, as the main window makes them; each must stay in the memory.
    DownloadResult Download(int32_t flowUnit) {
        std::vector<uint8_t> header = Read({0, H});
        DownloadPlan plan = PlanTableRead(header.data(), header.size());
        std::vector<uint8_t> table = Read(plan.table);
        PlanSampleRead(plan, table.data(), table.size());
        std::vector<uint8_t> samples = Read(plan.samples);
        return DecodeDownload(header.data(), header.size(), table.data(), table.size(),
                              samples.data(), samples.size(), flowUnit);
    }

    std::vector<uint8_t> bytes;
    uint32_t H;
    uint32_t cursor;
    uint32_t count = 0;

private:
    std::vector<uint8_t> Read(MemoryRange r) {
        EXPECT_LE(r.address, kLoggerMemoryTop);
        EXPECT_LE(r.length, kLoggerMemoryTop - r.address) << "read leaves the memory";
        if (r.address > kLoggerMemoryTop || r.length > kLoggerMemoryTop - r.address)
            return {};
        return std::vector<uint8_t>(bytes.begin() + r.address,
                                    bytes.begin() + r.address + r.length);
    }
};

const uint8_t kJune5[6] = {0x09, 0x07, 0x14, 0x05, 0x06, 0x23}; // 5/06/2023 14:07:09
const uint8_t kJune6[6] = {0x00, 0x30, 0x08, 0x06, 0x06, 0x23};
const uint8_t kDec24[6] = {0x59, 0x59, 0x23, 0x24, 0x12, 0x24};

// What the recording must hold: the same raw samples through AddRawSample.
Storage Expected(const std::vector<Sample>& samples, int32_t flowUnit) {
    Storage s("", 1000, 1, false, flowUnit, 1);
    s.SetPressureCalibration(10, 2, 50, 98);
    for (const Sample& x : samples)
        s.AddRawSample(x.flow, x.pressure);
    return s;
}

} // namespace

TEST(Download, IncidentsBecomeRecordingsNewestFirst) {
    const std::vector<Sample> first = {{4660, 517}, {0x3FFF, 0x3FF}, {0, 9}};
    const std::vector<Sample> second = {{100, 200}, {120, 300}};
    const std::vector<Sample> third = {{1, 1023}};
    Memory m(41);
    m.AddIncident(kJune5, first);
    m.AddIncident(kJune6, second, 2); // a leftover of two bytes
    m.AddIncident(kDec24, third);
    DownloadResult r = m.Download(3);
    ASSERT_EQ(r.status, DownloadStatus::Ok) << r.description;
    ASSERT_EQ(r.recordings.size(), 3u);

    const char* titles[] = {"Pamet 3", "Pamet 2", "Pamet 1"};
    const char* starts[] = {"24/12/2024 23:59:59", "6/06/2023 8:30:00", "5/06/2023 14:07:09"};
    const std::vector<Sample>* data[] = {&third, &second, &first};
    for (int i = 0; i < 3; ++i) {
        const Storage& s = r.recordings[i];
        SCOPED_TRACE(titles[i]);
        EXPECT_EQ(s.GetTitle(), titles[i]);
        EXPECT_EQ(s.GetStartText(), starts[i]);
        EXPECT_TRUE(s.start.IsValid());
        EXPECT_EQ(s.GetInterval(), 1000);
        EXPECT_EQ(s.GetMetric(), 1);
        EXPECT_EQ(s.flowUnit, 3);
        EXPECT_EQ(s.GetSerial(), 12345);
        EXPECT_EQ(s.pressureOffset, 10);
        EXPECT_EQ(s.pressureGain, 2);
        EXPECT_EQ(s.pressureGainHundredths, 50);
        EXPECT_EQ(s.pressureUnit, 98);
        const Storage want = Expected(*data[i], 3);
        EXPECT_EQ(s.time, want.time);
        EXPECT_EQ(s.flow, want.flow);
        EXPECT_EQ(s.pressure, want.pressure);
        EXPECT_EQ(s.volume, want.volume);
    }
    EXPECT_EQ(r.recordings[2].memoryEnd, 41 + 9);
    EXPECT_EQ(r.recordings[1].memoryEnd, 41 + 9 + 8);
}

TEST(Download, SampleBytesDecodeToFlowAndPressure) {
    Memory m(21);
    m.bytes[13] = 1, m.bytes[14] = 0, m.bytes[15] = 0, m.bytes[19] = 112;
    m.bytes[21] = 0x34, m.bytes[22] = 0x92, m.bytes[23] = 0x05;
    m.AddEntry(kJune5, 24);
    DownloadResult r = m.Download(0);
    ASSERT_EQ(r.recordings.size(), 1u);
    EXPECT_EQ(r.recordings[0].flow, std::vector<float>{4660});
    EXPECT_EQ(r.recordings[0].pressure, std::vector<float>{517});
    EXPECT_EQ(r.recordings[0].GetSerial(), 0); // a 21-byte header has none
}

TEST(Download, IncidentLengthsAndInconsistentEndAddresses) {
    using S = DownloadStatus;
    struct Case {
        const char* what;
        std::vector<uint32_t> ends; // oldest first, as offsets from H
        std::vector<int> counts;    // samples per recording, newest first
        DownloadStatus status;
    };
    // An inconsistent entry never makes a byte decode twice: the running start never moves
    // back, so the samples never outnumber the bytes read.
    const Case cases[] = {
        {"end at H + 7", {7}, {2}, S::Ok},
        {"end at H", {0}, {0}, S::Ok},
        {"end at H + 2", {2}, {0}, S::Ok},
        {"leftover skipped", {7, 13}, {2, 2}, S::Ok},
        {"equal ends: an empty incident", {6, 6, 9}, {1, 0, 2}, S::Ok},
        {"end below its start", {9, 3, 12}, {1, 0, 3}, S::EndBeforeStart},
        {"overlap: back and forth", {9, 0, 9, 0, 12}, {1, 0, 0, 0, 3}, S::EndBeforeStart},
        {"end below H", {9, -5u, 6}, {0, 0, 2}, S::EndBeforeStart},
        {"newest end below H", {9, -5u}, {0, 0}, S::EndBeforeStart},
        {"older end beyond the newest", {30, 6}, {0, 2}, S::EndBeyondData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Memory m(21);
        for (uint32_t i = 0; i < 40; ++i)
            m.bytes[21 + i] = static_cast<uint8_t>(i);
        for (uint32_t end : c.ends)
            m.AddEntry(kJune5, 21 + end);
        DownloadResult r = m.Download(0);
        EXPECT_EQ(r.status, c.status) << r.description;
        EXPECT_EQ(r.description.empty(), c.status == S::Ok) << r.description;
        ASSERT_EQ(r.recordings.size(), c.counts.size());
        for (size_t i = 0; i < c.counts.size(); ++i)
            EXPECT_EQ(r.recordings[i].GetSampleCount(), c.counts[i]) << i;
    }
}

TEST(Download, NoIncidents) {
    Memory m(41);
    DownloadResult r = m.Download(0);
    EXPECT_EQ(r.status, DownloadStatus::Ok);
    EXPECT_TRUE(r.recordings.empty());
    EXPECT_EQ(r.plan.table.length, 0u);
    EXPECT_EQ(r.plan.samples.length, 0u);
}

TEST(Download, HostileHeadersReadNothingOutsideTheMemory) {
    // An erased memory: every byte 0xFF, so 65535 incidents ending at 0xFFFFFF.
    for (uint32_t H : {21u, 41u}) {
        Memory m(H, 0xFF);
        m.SetCount(65535);
        DownloadResult r = m.Download(0);
        EXPECT_EQ(r.status, DownloadStatus::TableTooLarge);
        const uint32_t fits = (kLoggerMemoryTop - H) / kTocEntryBytes;
        EXPECT_EQ(r.plan.incidentCount, fits);
        EXPECT_GE(r.plan.table.address, H);
        EXPECT_EQ(r.plan.samples.address + r.plan.samples.length, r.plan.table.address);
        EXPECT_NE(r.description.find("65535"), std::string::npos);
        ASSERT_EQ(r.recordings.size(), fits);
        EXPECT_EQ(r.recordings.front().GetTitle(), wxString::Format("Pamet %u", fits));
        EXPECT_FALSE(r.recordings.front().start.IsValid());
        for (const Storage& s : r.recordings)
            EXPECT_EQ(s.GetSampleCount(), 0);
    }

    // A sane count whose newest end address lies beyond the table: the sample read stops
    // below the table. An end more than 131071 samples away gives no samples; a nearer one
    // gets those the bounded read holds.
    for (uint32_t end : {0xFFFFFFu, kLoggerMemoryTop}) {
        Memory m(21);
        m.AddIncident(kJune5, {{5, 5}, {6, 6}});
        m.AddEntry(kJune6, end);
        DownloadResult r = m.Download(0);
        EXPECT_EQ(r.status, DownloadStatus::SamplesBeyondTable);
        EXPECT_EQ(r.plan.samples.length, kLoggerMemoryTop - 2 * kTocEntryBytes - 21);
        ASSERT_EQ(r.recordings.size(), 2u);
        EXPECT_EQ(r.recordings[1].GetSampleCount(), 2);
        EXPECT_EQ(r.recordings[0].GetSampleCount(),
                  end == kLoggerMemoryTop ? static_cast<int>((r.plan.samples.length - 6) / 3) : 0);
    }
}

TEST(Download, ShortBuffersDecodeNothingBeyondThem) {
    uint8_t header[20] = {};
    DownloadResult r = DecodeDownload(header, sizeof header, nullptr, 0, nullptr, 0, 0);
    EXPECT_EQ(r.status, DownloadStatus::HeaderTooShort);
    EXPECT_TRUE(r.recordings.empty());

    Memory m(21);
    m.AddIncident(kJune5, {{5, 5}, {6, 6}});
    m.AddIncident(kJune6, {{7, 7}});
    const uint8_t* table = &m.bytes[kLoggerMemoryTop - 18];
    r = DecodeDownload(m.bytes.data(), 21, table, 17, &m.bytes[21], 9, 0);
    EXPECT_EQ(r.status, DownloadStatus::TableIncomplete);
    EXPECT_TRUE(r.recordings.empty());

    // A hostile count with a table read that did not deliver all of it.
    Memory hostile(21, 0xFF);
    hostile.SetCount(65535);
    r = DecodeDownload(hostile.bytes.data(), 21, &hostile.bytes[kLoggerMemoryTop - 90], 90, nullptr,
                       0, 0);
    EXPECT_EQ(r.status, DownloadStatus::TableIncomplete);
    EXPECT_TRUE(r.recordings.empty());

    // Sample bytes cut short: the older incident is whole, the newer gets none, and the table
    // no longer adds up.
    r = DecodeDownload(m.bytes.data(), 21, table, 18, &m.bytes[21], 8, 0);
    EXPECT_EQ(r.status, DownloadStatus::EndBeyondData);
    ASSERT_EQ(r.recordings.size(), 2u);
    EXPECT_EQ(r.recordings[1].GetSampleCount(), 2);
    EXPECT_EQ(r.recordings[0].GetSampleCount(), 0);
}

TEST(Download, StartTextOfATableEntry) {
    EXPECT_EQ(IncidentStartText(kJune5), "5/06/2023 14:07:09");
    const uint8_t midnight[6] = {0x00, 0x00, 0x00, 0x15, 0x11, 0x09};
    EXPECT_EQ(IncidentStartText(midnight), "15/11/2009 0:00:00");
}

TEST(Download, OverlappingEntriesNeverDecodeMoreSamplesThanTheMemoryHolds) {
    // Entries that end alternately near the top of the sample area and at the header: each
    // would decode the whole sample area again, tens of millions of samples from 128 KiB.
    Memory m(41);
    const uint32_t n = 12000;
    const uint32_t top = kLoggerMemoryTop - kTocEntryBytes * n;
    for (uint32_t i = 0; i < n; ++i)
        m.AddEntry(kJune5, i % 2 == 1 ? top - 1 : 41);
    DownloadResult r = m.Download(0);
    EXPECT_EQ(r.status, DownloadStatus::EndBeforeStart);
    EXPECT_NE(r.description.find("5999 incidents end before they start"), std::string::npos)
        << r.description;
    int64_t total = 0;
    for (const Storage& s : r.recordings)
        total += s.GetSampleCount();
    EXPECT_LE(total, (top - 41) / 3);
    EXPECT_EQ(total, (top - 1 - 41) / 3); // the second entry's, once
}
