// Arbitrary bytes and lengths into the decoders of the logger's replies: settings block,
// status block, clock, gauges, table-of-contents entry and sample record. Each decoder gets
// its own heap copy of exactly the given length, so that any read past it is caught.
#include "settings/AppSettings.h"
#include "settings/LoggerSettingsApply.h"
#include "device/Codec.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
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
            a.flowUnit = 2;
            ApplySettingsBlock(s, firmware, a);
            // The logger fixes the flow unit only from a 41-byte block marked 5, and only to
            // the unit its code names; any other block leaves the setting as it was.
            const bool fixes = size >= 41 && data[33] == 5;
            if (a.loggerFixesFlowUnit != fixes || a.metric != (data[4] & 1) ||
                a.pressureUnit != data[19])
                std::abort();
            const int code = size >= 41 ? data[34] : 0;
            const int want = !fixes      ? 2
                             : code == 1 ? 0
                             : code == 2 ? 1
                             : code == 4 ? 2
                             : code == 8 ? 3
                                         : 2;
            if (a.flowUnit != want)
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
        const size_t want =
            size == 0 ? 0 : std::min<size_t>({size_t{data[0]} / 3, size_t{74}, (size - 1) / 3});
        if (static_cast<size_t>(n) != want)
            std::abort();
        // Each sample re-encodes to the bytes it came from.
        for (int i = 0; i < n; ++i) {
            const uint8_t* b = data + 1 + 3 * i;
            const uint8_t again[3] = {
                static_cast<uint8_t>(out[i].flow & 0xFF),
                static_cast<uint8_t>((out[i].flow >> 8) | ((out[i].pressure >> 8) << 6)),
                static_cast<uint8_t>(out[i].pressure & 0xFF)};
            if (std::memcmp(b, again, 3) != 0)
                std::abort();
        }
    }
    // Clock reading.
    {
        std::vector<uint8_t> b = Copy(data, size);
        ClockReading c;
        if (DecodeClock(b.data(), b.size(), c) != (size >= 8))
            std::abort();
        if (size >= 8 && (c.seconds != FromBcd(data[0] & 0x7F) ||
                          c.hours != FromBcd(data[2] & 0x3F) || std::memcmp(c.raw, data, 8) != 0))
            std::abort();
    }
    // Gauge reading.
    {
        std::vector<uint8_t> b = Copy(data, size);
        GaugeReading g;
        if (DecodeGauges(b.data(), b.size(), g) != (size >= 7))
            std::abort();
        if (size >= 7 &&
            (g.freeMemory != (data[0] | data[1] << 8 | uint32_t(data[2]) << 16) ||
             g.battery != (data[3] | data[4] << 8) || g.rateWord != (data[5] | data[6] << 8)))
            std::abort();
    }
    // Table-of-contents entries and sample records over the whole input.
    {
        std::vector<uint8_t> b = Copy(data, size);
        for (size_t at = 0; at + kTocEntryBytes <= b.size(); at += kTocEntryBytes) {
            IncidentEntry e = DecodeIncidentEntry(b.data() + at);
            const uint8_t* p = data + at;
            if (e.end != (p[6] | p[7] << 8 | uint32_t(p[8]) << 16) || e.day != p[3] ||
                e.seconds != p[0])
                std::abort();
        }
        for (size_t at = 0; at + 3 <= b.size(); at += 3)
            (void)DecodeSample(b.data() + at);
    }
    // BCD both ways; the rate word of a period and the period of it.
    if (size >= 1) {
        if (FromBcd(ToBcd(data[0] % 100)) != data[0] % 100)
            std::abort();
        const int tenths = 1 + data[0] % 159;
        if (RateWordToTenths(TenthsToRateWord(tenths)) != tenths)
            std::abort();
    }
    return 0;
}
