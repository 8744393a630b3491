// The download's read plan and decoding on arbitrary header, table and sample buffers.
// Input: header length (1 byte), table length (2 bytes), flow unit (1 byte), then the header,
// table and sample bytes one after the other; the samples take whatever is left.
#include "recordings/Download.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    size_t headerLength = std::min<size_t>(data[0], size - 4);
    size_t tableLength = static_cast<size_t>(data[1] | (data[2] << 8));
    const int32_t flowUnit = data[3] % 5;
    data += 4;
    size -= 4;
    tableLength = std::min(tableLength, size - headerLength);
    // Separate copies, so that the sanitizer sees a read past any one of them.
    std::vector<uint8_t> header(data, data + headerLength);
    std::vector<uint8_t> table(data + headerLength, data + headerLength + tableLength);
    std::vector<uint8_t> samples(data + headerLength + tableLength, data + size);

    DownloadPlan plan = PlanTableRead(header.data(), header.size());
    PlanSampleRead(plan, table.data(), table.size());
    if (plan.table.address + plan.table.length > kLoggerMemoryTop ||
        plan.samples.address + plan.samples.length > kLoggerMemoryTop)
        __builtin_trap();
    const DownloadResult r = DecodeDownload(header.data(), header.size(), table.data(),
                                            table.size(), samples.data(), samples.size(), flowUnit);
    // No sample byte decodes twice: the samples never outnumber the records the sample bytes
    // given hold, nor those the memory's sample area holds.
    uint64_t decoded = 0;
    for (const Storage& s : r.recordings)
        decoded += static_cast<uint64_t>(s.GetSampleCount());
    if (decoded > samples.size() / kSampleRecordBytes ||
        decoded > (kLoggerMemoryTop - r.plan.headerLength) / kSampleRecordBytes)
        __builtin_trap();
    // Samples were decoded only from a table that adds up, or the status says it did not.
    if (r.status == DownloadStatus::Ok && r.plan.incidentCount > 0 &&
        table.size() >= kTocEntryBytes) {
        uint32_t previous = r.plan.headerLength;
        for (uint32_t i = r.plan.incidentCount; i-- > 0;) {
            const uint32_t end = ReadU24(table.data() + i * kTocEntryBytes + 6);
            if (end < previous)
                __builtin_trap();
            previous = end;
        }
    }
    return 0;
}
