/*
 * Decodes the logger's header, table and sample bytes into recordings and gathers what does not
 * add up on the way. PlanTableRead bounds the incident count and places the table; PlanSampleRead
 * then finds the sample range from the newest entry, so a caller reads the table between the two.
 * DecodeDownload plans again from the same bytes, creates the recordings newest first, then walks
 * them oldest first to hand out the samples. Faults go through Problem into the plan, whose status
 * and description are copied to the result; doubts about dates and erased records are counted
 * apart and leave the status alone.
 */
#include "recordings/Download.h"

#include <algorithm>
#include <cstdio>

namespace {

void Problem(DownloadPlan& plan, DownloadStatus status, const std::string& text) {
    // A later problem adds its text but does not replace the status, so the order of the calls
    // decides which status the caller sees.
    if (plan.status == DownloadStatus::Ok)
        plan.status = status;
    if (!plan.description.empty())
        plan.description += "; ";
    plan.description += text;
}

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%05X", v);
    return text;
}

// Table entries that do not add up, counted by kind with the first one's number.
struct TableFaults {
    struct Kind {
        uint32_t count = 0;
        uint32_t first = 0;
    };
    Kind endBeforeStart;
    Kind beyondData;

    // DecodeDownload calls this while walking from the oldest incident, so `first` holds the
    // oldest one with the fault.
    void Note(Kind& kind, uint32_t number) {
        if (kind.count++ == 0)
            kind.first = number;
    }
    static std::string Text(const Kind& kind, const char* what) {
        std::string text =
            std::to_string(kind.count) + (kind.count == 1 ? " incident " : " incidents ") + what;
        if (kind.count > 1)
            text += " (the first: Pamet " + std::to_string(kind.first) + ")";
        else
            text += " (Pamet " + std::to_string(kind.first) + ")";
        return text;
    }
    // Called once after the walk, so a table with hundreds of bad entries adds one sentence per
    // kind. If both kinds occur and no problem came before, EndBeforeStart becomes the status.
    void Report(DownloadPlan& plan) const {
        if (endBeforeStart.count)
            Problem(plan, DownloadStatus::EndBeforeStart,
                    Text(endBeforeStart, "end before they start, overlapping an older one: they "
                                         "were given no samples"));
        if (beyondData.count)
            Problem(plan, DownloadStatus::EndBeyondData,
                    Text(beyondData, "end beyond the newest incident's samples: only the "
                                     "samples read were kept"));
    }
};

} // namespace

DownloadPlan PlanTableRead(const uint8_t* header, size_t headerLength) {
    DownloadPlan plan;
    if (!DecodeSettingsBlock(header, headerLength, plan.header)) {
        Problem(plan, DownloadStatus::HeaderTooShort,
                "the logger's header holds " + std::to_string(headerLength) +
                    " bytes, fewer than 21");
        // The plan goes back with headerOk false and zero counts and lengths, which makes
        // PlanSampleRead and DecodeDownload stop early.
        return plan;
    }
    plan.headerOk = true;
    plan.headerLength = static_cast<uint32_t>(plan.header.length);
    plan.declaredCount = plan.header.incidentCount;
    plan.samples.address = plan.headerLength;

    // The table grows down from the top and must stay above the header.
    const uint32_t fits = (kLoggerMemoryTop - plan.headerLength) / kTocEntryBytes;
    plan.incidentCount = std::min(plan.declaredCount, fits);
    if (plan.incidentCount < plan.declaredCount)
        Problem(plan, DownloadStatus::TableTooLarge,
                "the logger's header counts " + std::to_string(plan.declaredCount) +
                    " incidents, but its memory holds at most " + std::to_string(fits) +
                    " table entries above the header: the " + std::to_string(fits) +
                    " oldest were read");
    plan.table.length = plan.incidentCount * kTocEntryBytes;
    // Three incidents take 27 bytes, so their table starts at 0x1FFFF - 27 = 0x1FFE4.
    plan.table.address = kLoggerMemoryTop - plan.table.length;
    return plan;
}

void PlanSampleRead(DownloadPlan& plan, const uint8_t* table, size_t tableLength) {
    // Starts from an empty range, so each early return leaves nothing to read and an earlier
    // plan's length is dropped.
    plan.samples = MemoryRange{plan.headerLength, 0};
    if (!plan.headerOk || plan.incidentCount == 0 || tableLength < kTocEntryBytes)
        return;
    // The newest incident's end address is the end of all sample data; the samples end
    // below the table.
    const uint32_t end = ReadU24(table + 6);
    const uint32_t limit = plan.table.address;
    uint32_t bounded = end;
    if (end > limit) {
        bounded = limit;
        Problem(plan, DownloadStatus::SamplesBeyondTable,
                "the newest incident ends at " + Hex(end) + ", beyond the sample area (" +
                    Hex(plan.headerLength) + " to " + Hex(limit) + "): samples were read up to " +
                    Hex(limit));
    }
    // An end at or below the header leaves the length at 0; subtracting regardless would wrap to a
    // huge unsigned length.
    if (bounded > plan.headerLength)
        plan.samples.length = bounded - plan.headerLength;
}

void AddDownloadProblem(DownloadResult& result, DownloadStatus status, const std::string& text) {
    Problem(result.plan, status, text);
    // The result carries copies of the plan's status and text, which have to be refreshed after
    // each new problem.
    result.status = result.plan.status;
    result.description = result.plan.description;
}

bool IsErasedRecord(const uint8_t* record) {
    return record[0] == 0xFF && record[1] == 0xFF && record[2] == 0xFF;
}

bool IncidentStartIsDate(const uint8_t* e) {
    // Both digits of each byte are checked before FromBcd is used: 0x1A is refused for its low
    // digit.
    for (int i = 0; i < 6; ++i)
        if ((e[i] >> 4) > 9 || (e[i] & 15) > 9)
            return false;
    const int seconds = FromBcd(e[0]), minutes = FromBcd(e[1]), hours = FromBcd(e[2]);
    const int day = FromBcd(e[3]), month = FromBcd(e[4]), year = 2000 + FromBcd(e[5]);
    if (seconds > 59 || minutes > 59 || hours > 23 || month < 1 || month > 12 || day < 1)
        return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    // The month is known to be 1 to 12 here, so the index stays inside the array. 29 February
    // passes for 2024 and fails for 2023.
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

wxString IncidentStartText(const uint8_t* e) {
    // Day and hours as one "%x" each; the other fields digit by digit.
    char text[48];
    // Printing BCD as hex shows its decimal digits, so the bytes 09 07 14 05 06 23 give "5/06/2023
    // 14:07:09". A stamp that is no date still yields text, possibly with the letters a to f.
    std::snprintf(text, sizeof text, "%x/%x%x/20%x%x %x:%x%x:%x%x", e[3], e[4] >> 4, e[4] & 15,
                  e[5] >> 4, e[5] & 15, e[2], e[1] >> 4, e[1] & 15, e[0] >> 4, e[0] & 15);
    return wxString::FromAscii(text);
}

DownloadResult DecodeDownload(const uint8_t* header, size_t headerLength, const uint8_t* table,
                              size_t tableLength, const uint8_t* samples, size_t sampleLength,
                              int32_t flowUnitSetting) {
    DownloadResult result;
    DownloadPlan& plan = result.plan;
    plan = PlanTableRead(header, headerLength);
    const uint32_t n = plan.incidentCount;
    bool tableComplete = true;
    if (plan.headerOk && n > 0) {
        tableComplete = table && tableLength >= plan.table.length;
        if (!tableComplete) {
            Problem(plan, DownloadStatus::TableIncomplete,
                    "the table of contents holds " + std::to_string(table ? tableLength : 0) +
                        " bytes, " + std::to_string(plan.table.length) + " were expected");
            plan.status = DownloadStatus::TableIncomplete; // nothing is decoded: that comes first
        } else {
            PlanSampleRead(plan, table, tableLength);
        }
    }
    result.status = plan.status;
    result.description = plan.description;
    if (!plan.headerOk || n == 0 || !tableComplete)
        return result;

    const SettingsBlock& h = plan.header;
    const int32_t interval = static_cast<int32_t>(RateWordToIntervalMs(h.rateWord));
    Workspace& out = result.recordings;
    out.reserve(n);
    // Entry 0 is the newest, so with n = 3 the titles run "Pamet 3", "Pamet 2", "Pamet 1". The end
    // address is stored in memoryEnd for the walk below, which needs the opposite order.
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* entry = table + i * kTocEntryBytes;
        out.emplace_back(IncidentStartText(entry), interval, h.litreLogger ? 1 : 0, false,
                         flowUnitSetting, static_cast<int32_t>(i + 1));
        Storage& s = out.back();
        s.SetPressureCalibration(h.pressureZero, h.pressureScale, h.pressureHundredths,
                                 h.pressureUnit);
        s.SetTitle(wxString::Format("Pamet %u", n - i));
        s.SetSerial(h.serial);
        s.memoryEnd = static_cast<int32_t>(ReadU24(entry + 6));
    }

    // Oldest incident first: each runs from the previous one's end address to its own, a
    // leftover of one or two bytes skipped. The running start never moves back, so no sample
    // byte is decoded twice: an entry that ends before its start (overlapping entries, a
    // newest end below the header) gets no samples, and one that ends beyond the sample data
    // read gets those the data holds. Either makes the table inconsistent.
    const int64_t available = samples ? std::min<int64_t>(sampleLength, plan.samples.length) : 0;
    const uint32_t dataEnd = plan.headerLength + static_cast<uint32_t>(available);
    uint32_t start = plan.headerLength;
    TableFaults faults;
    // The test comes before the decrement, so the unsigned j runs from n - 1 down to 0 and stops
    // without wrapping.
    for (uint32_t j = n; j-- > 0;) {
        Storage& s = out[j];
        const uint32_t number = n - j; // chronological, as in the title
        const uint32_t end = static_cast<uint32_t>(s.memoryEnd);
        if (end < start) {
            faults.Note(faults.endBeforeStart, number);
            // `start` stays as it was, so the next incident begins where the last accepted one
            // ended. An end equal to `start` is no fault, just an incident without samples.
            continue;
        }
        // With start 21 and end 41, 20 bytes make 6 records and leave 2 over; the next incident
        // starts at 41, not at 39.
        const uint32_t claimed = (end - start) / kSampleRecordBytes;
        if (end > dataEnd)
            faults.Note(faults.beyondData, number);
        // The counter is raised only when the stamp is no date, because && skips its right side
        // otherwise.
        if (!IncidentStartIsDate(table + j * kTocEntryBytes) && result.doubts.unknownDates++ == 0)
            result.doubts.firstUnknownDate = number;
        if (claimed >= 1 && claimed <= kMaxIncidentSamples) {
            // `start` is never above dataEnd, so the difference cannot wrap. With start 70, end
            // 130 and dataEnd 100, 20 records are claimed and 10 are decoded.
            uint32_t inData = end > dataEnd ? (dataEnd - start) / kSampleRecordBytes : claimed;
            // Erased flash at the end is where the logger never wrote: a table that ends its
            // incident there points past its samples.
            const uint8_t* first = samples + (start - plan.headerLength);
            uint32_t erased = 0;
            // Trims from the end and stops at the first written record, so erased-looking records
            // further in are kept. An incident that is erased throughout ends up with no samples.
            while (inData > 0 && IsErasedRecord(first + (inData - 1) * kSampleRecordBytes)) {
                --inData;
                ++erased;
            }
            if (erased > 0) {
                if (result.doubts.erasedTailIncidents++ == 0)
                    result.doubts.firstErasedTail = number;
                result.doubts.erasedTailRecords += erased;
            }
            s.time.reserve(inData);
            s.flow.reserve(inData);
            s.pressure.reserve(inData);
            s.volume.reserve(inData);
            const uint8_t* record = samples + (start - plan.headerLength);
            for (uint32_t r = 0; r < inData; ++r, record += kSampleRecordBytes) {
                const RawSample raw = DecodeSample(record);
                s.AddRawSample(raw.flow, raw.pressure);
            }
        }
        // Capping at dataEnd keeps the next incident's start inside the bytes at hand, even when
        // this entry points beyond them.
        start = std::min(end, dataEnd);
    }
    faults.Report(plan);
    // The copies made before the walk lack the faults just reported, so they are taken again.
    result.status = plan.status;
    result.description = plan.description;
    return result;
}
