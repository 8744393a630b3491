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
    DecodeDownload(header.data(), header.size(), table.data(), table.size(), samples.data(),
                   samples.size(), flowUnit);
    return 0;
}
