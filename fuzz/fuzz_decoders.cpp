// Arbitrary bytes and lengths into the decoders of the logger's replies: settings block,
// status block, clock, gauges, table-of-contents entry and sample record. Each decoder gets
// its own heap copy of exactly the given length, so that any read past it is caught.
#include "app/AppSettings.h"
#include "app/LoggerSettingsApply.h"
#include "device/Codec.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
std::vector<uint8_t> Copy(const uint8_t* data, size_t size) {
    return std::vector<uint8_t>(data, data + size);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Settings block of any length, applied as each firmware version would.
    {
        std::vector<uint8_t> b = Copy(data, size);
        SettingsBlock s;
        if (DecodeSettingsBlock(b.data(), b.size(), s)) {
            if (s.length != 21 && s.length != 41)
                std::abort();
            const int firmware = size >= 2 ? ReadU16(data) : 0;
            AppSettings a;
            ApplySettingsBlock(s, firmware, a);
            if (a.flowUnit > 3)
                std::abort();
            (void)RateWordToIntervalMs(s.rateWord);
            (void)RateWordToTenths(s.rateWord);
        } else if (size >= 21) {
            std::abort();
        }
    }
    // Status block: never more than 74 samples, never past the reply.
    {
        std::vector<uint8_t> b = Copy(data, size);
        RawSample out[kMaxStatusSamples];
        int n = DecodeStatusBlock(b.data(), b.size(), out);
        if (n < 0 || n > kMaxStatusSamples || (size > 0 && 1 + 3 * static_cast<size_t>(n) > size))
            std::abort();
        for (int i = 0; i < n; ++i)
            if (out[i].flow > 0x3FFF || out[i].pressure > 0x3FF)
                std::abort();
    }
    // Clock reading.
    {
        std::vector<uint8_t> b = Copy(data, size);
        ClockReading c;
        if (DecodeClock(b.data(), b.size(), c)) {
            if (c.seconds > 159 || c.minutes > 159 || c.hours > 99)
                std::abort();
        }
    }
    // Gauge reading.
    {
        std::vector<uint8_t> b = Copy(data, size);
        GaugeReading g;
        if (DecodeGauges(b.data(), b.size(), g) && g.freeMemory > 0xFFFFFF)
            std::abort();
    }
    // Table-of-contents entries and sample records over the whole input.
    {
        std::vector<uint8_t> b = Copy(data, size);
        for (size_t at = 0; at + kTocEntryLength <= b.size(); at += kTocEntryLength) {
            IncidentEntry e = DecodeIncidentEntry(b.data() + at);
            if (e.end > 0xFFFFFF)
                std::abort();
        }
        for (size_t at = 0; at + 3 <= b.size(); at += 3)
            (void)DecodeSample(b.data() + at);
    }
    // BCD both ways.
    if (size >= 1) {
        (void)FromBcd(data[0]);
        (void)ToBcd(data[0] % 100);
        (void)TenthsToRateWord(data[0]);
    }
    return 0;
}
