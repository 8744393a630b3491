#pragma once
// Turning the logger's memory into recordings. The memory holds the header (settings block,
// H = 21 or 41 bytes) at 0, the samples of all incidents from H upward, oldest first, three
// bytes each, and the table of contents growing down from the top: n entries of 9 bytes, the
// oldest incident's at 0x1FFFF - 9, the newest's at 0x1FFFF - 9n.
//
// The header and the table are outside input: a count or an address that cannot be right is
// bounded to the memory, never allowed to make a read leave it or wrap an address.

#include "device/Codec.h"
#include "recordings/Storage.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint32_t kSampleRecordBytes = 3;
constexpr uint32_t kMaxIncidentSamples = 131071;

enum class DownloadStatus {
    Ok,
    HeaderTooShort,     // fewer than 21 header bytes: nothing can be decoded
    TableTooLarge,      // the incident count was bounded to the entries that fit the memory
    SamplesBeyondTable, // the newest end address was bounded to the sample area
    TableIncomplete,    // fewer table bytes were given than planned: nothing decoded
    EndBeforeStart,     // an entry ends before its start (overlap, end below the header)
    EndBeyondData,      // an entry ends beyond the sample data read (beyond the newest end)
    HiddenEntries,      // the table holds entries past the header's count
    DoubtfulHeader,     // a firmware or rate word no logger sends
};

struct MemoryRange {
    uint32_t address = 0;
    uint32_t length = 0;
};

// The reads a download makes after the header, all inside the logger's memory.
struct DownloadPlan {
    bool headerOk = false;
    SettingsBlock header;
    uint32_t headerLength = 0;  // H
    uint32_t declaredCount = 0; // n as the header says
    uint32_t incidentCount = 0; // the table entries read: n bounded to what fits above H
    MemoryRange table;          // the table of contents (length 0 when there are no incidents)
    MemoryRange samples;        // the sample area, from H (set by PlanSampleRead)
    DownloadStatus status = DownloadStatus::Ok; // the first problem found
    std::string description;                    // every problem found, for the user
};

// From the header bytes (21 or 41): where the table of contents lies.
DownloadPlan PlanTableRead(const uint8_t* header, size_t headerLength);
// From the table bytes read at plan.table: where the sample area lies.
void PlanSampleRead(DownloadPlan& plan, const uint8_t* table, size_t tableLength);

// What cannot be true in a table that adds up: the recordings keep what can be kept, and the
// logger is erased only once the user, warned of it, still asks for that.
struct DownloadDoubts {
    // Records of erased flash (all 24 bits set: flow 16383 with every pressure bit) at the
    // end of incidents: no logger writes them, so they are no samples and were left out.
    uint32_t erasedTailRecords = 0;
    uint32_t erasedTailIncidents = 0;
    uint32_t firstErasedTail = 0; // its number (as in "Pamet n")
    // Incidents whose start stamp is no date (a month 0 or over 12, a day 0 or beyond its
    // month, hours over 23, a BCD digit over 9 …): their samples are kept, their date is
    // unknown.
    uint32_t unknownDates = 0;
    uint32_t firstUnknownDate = 0;
    bool Any() const { return erasedTailIncidents > 0 || unknownDates > 0; }
};

struct DownloadResult {
    DownloadStatus status = DownloadStatus::Ok;
    std::string description;
    DownloadPlan plan;
    Workspace recordings; // newest incident first, titled "Pamet n" … "Pamet 1"
    DownloadDoubts doubts;
};

// Whether a sample record is erased flash (0xFF 0xFF 0xFF).
bool IsErasedRecord(const uint8_t* record);
// Whether a table entry's start stamp (its first six BCD bytes) is a date and time.
bool IncidentStartIsDate(const uint8_t* entry);

// Decodes the bytes of the three reads into one recording per incident, converting flow by
// the program's flow-unit setting. Bytes beyond the planned reads are not used; samples that
// would lie beyond the bytes given are not decoded, and no sample byte is decoded twice, so
// the samples never outnumber what the sample area holds. Any status but Ok means the
// logger's table did not add up: its memory must not be erased.
DownloadResult DecodeDownload(const uint8_t* header, size_t headerLength, const uint8_t* table,
                              size_t tableLength, const uint8_t* samples, size_t sampleLength,
                              int32_t flowUnitSetting);

// Notes one more problem: the first one found sets the status, the description lists all.
void AddDownloadProblem(DownloadResult& result, DownloadStatus status, const std::string& text);

// A table entry's time stamp as the recording's start text, e.g. "5/06/2023 14:07:09".
wxString IncidentStartText(const uint8_t* entry);
