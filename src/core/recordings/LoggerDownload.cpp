#include "recordings/LoggerDownload.h"

#include "settings/AppSettings.h"
#include "settings/LoggerSettingsApply.h"
#include "device/ArdoUSB.h"
#include "i18n/Translate.h"

#include <cstdio>
#include <string>

namespace {

void Report(const DownloadProgress& progress, DownloadPhase phase, uint32_t count) {
    if (progress)
        progress(phase, count);
}

LoggerDownloadResult& Fail(LoggerDownloadResult& result, ArdoUSB& usb, DownloadFailure at,
                           const DeviceFailure& why) {
    result.failure = at;
    result.usbFailure = why;
    result.errorCode = usb.ReadErrorCode().value_or(0);
    result.usbFailure.loggerCode = result.errorCode;
    result.verified = false;
    return result;
}

enum class Confirmed { Same, Failed, Differ };

// Reads one region until two reads give the same bytes: twice, and once more when they
// disagree, which must then match one of them. A failed read is not repeated here (the link
// has already tried to recover) and fails the region.
template <class Read>
Confirmed ReadConfirmed(Read read, std::vector<uint8_t>& out, DeviceFailure& why) {
    std::vector<uint8_t> first, second;
    for (std::vector<uint8_t>* bytes : {&first, &second}) {
        const DeviceStatus s = read(*bytes);
        if (!s) {
            why = s.failure();
            return Confirmed::Failed;
        }
    }
    if (first == second) {
        out = std::move(first);
        return Confirmed::Same;
    }
    std::vector<uint8_t> third;
    const DeviceStatus s = read(third);
    if (!s) {
        why = s.failure();
        return Confirmed::Failed;
    }
    if (third != first && third != second)
        return Confirmed::Differ;
    out = std::move(third);
    return Confirmed::Same;
}

// A memory range read twice; an empty range needs no request at all.
Confirmed ReadRangeConfirmed(ArdoUSB& usb, const MemoryRange& range, std::vector<uint8_t>& out,
                             DeviceFailure& why) {
    if (range.length == 0) {
        out.clear();
        return Confirmed::Same;
    }
    if (range.address >= kLoggerMemorySize || range.length > kLoggerMemorySize - range.address) {
        why = DeviceFailure{DeviceError::UsbError, 23, 0, static_cast<int>(range.length), 0};
        return Confirmed::Failed;
    }
    return ReadConfirmed(
        [&](std::vector<uint8_t>& bytes) {
            bytes.assign(range.length, 0);
            return usb.ReadMemory(range.address, range.length, bytes.data());
        },
        out, why);
}

bool Blank(const uint8_t* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (bytes[i] != 0xFF)
            return false;
    return true;
}

std::string Hex4(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", v);
    return text;
}

} // namespace

bool PlausibleFirmware(uint16_t word) {
    return word != 0 && word != 0xFFFF;
}

bool PlausibleRateWord(uint16_t word) {
    // 0xFE67 is the program's shortest period (0.1 s); 0 would be longer than its longest.
    return word != 0 && word <= 0xFE67;
}

bool LoggerDownloadResult::MayErase() const {
    return ok() && verified && consistent() && !decoded.recordings.empty() &&
           (!pressureUncalibrated || uncalibratedEraseConfirmed);
}

wxString LoggerDownloadResult::FailureMessage() const {
    if (failure == DownloadFailure::Unverified)
        return _("The logger gave a different answer each time the same memory was read: the "
                 "download was stopped, nothing was saved and nothing was erased. Check the "
                 "cable and download again.");
    return LoggerFailureMessage(errorCode);
}

LoggerDownloadResult DownloadLoggerMemory(ArdoUSB& usb, AppSettings& settings,
                                          const DownloadProgress& progress) {
    LoggerDownloadResult result;
    DeviceFailure why;
    auto unverified = [&](const char* region) -> LoggerDownloadResult& {
        result.failure = DownloadFailure::Unverified;
        result.unverified = region;
        return result;
    };

    // The version decides the header's length and so where every sample lies: a version
    // that cannot be read fails the download rather than guessing a 21-byte header.
    std::vector<uint8_t> word;
    switch (ReadConfirmed(
        [&](std::vector<uint8_t>& bytes) {
            const DeviceResult<uint16_t> v = usb.ReadFirmwareVersion();
            if (!v)
                return DeviceStatus(v.failure());
            bytes = {static_cast<uint8_t>(*v & 0xFF), static_cast<uint8_t>(*v >> 8)};
            return DeviceStatus();
        },
        word, why)) {
    case Confirmed::Failed:
        return Fail(result, usb, DownloadFailure::Version, why);
    case Confirmed::Differ:
        return unverified("firmware version");
    case Confirmed::Same:
        break;
    }
    const uint16_t firmware = ReadU16(word.data());
    result.firmware = firmware;
    settings.firmwareVersion = result.firmware;

    const MemoryRange headerRange{0, static_cast<uint32_t>(SettingsBlockLength(firmware))};
    switch (ReadRangeConfirmed(usb, headerRange, result.header, why)) {
    case Confirmed::Failed:
        result.header.assign(headerRange.length, 0);
        return Fail(result, usb, DownloadFailure::Header, why);
    case Confirmed::Differ:
        result.header.clear();
        return unverified("header");
    case Confirmed::Same:
        break;
    }

    DownloadPlan plan = PlanTableRead(result.header.data(), result.header.size());
    ApplySettingsBlock(plan.header, result.firmware, settings);
    Report(progress, DownloadPhase::HeaderRead, plan.declaredCount);

    // The table is read with the entry just below it: past the header's count, an entry that
    // is not blank is a recording the header does not count.
    const uint32_t fits = (kLoggerMemoryTop - plan.headerLength) / kTocEntryBytes;
    const bool withNext = plan.headerOk && plan.incidentCount < fits;
    MemoryRange tableRange = plan.table;
    if (withNext) {
        tableRange.address -= kTocEntryBytes;
        tableRange.length += kTocEntryBytes;
    }
    std::vector<uint8_t> tableBytes, samples;
    switch (ReadRangeConfirmed(usb, tableRange, tableBytes, why)) {
    case Confirmed::Failed:
        return Fail(result, usb, DownloadFailure::Table, why);
    case Confirmed::Differ:
        return unverified("table of recordings");
    case Confirmed::Same:
        break;
    }
    const uint8_t* table = tableBytes.data() + (withNext ? kTocEntryBytes : 0);
    const size_t tableLength = plan.table.length;
    if (plan.incidentCount > 0) {
        Report(progress, DownloadPhase::TableRead, plan.incidentCount);
        PlanSampleRead(plan, table, tableLength);
        switch (ReadRangeConfirmed(usb, plan.samples, samples, why)) {
        case Confirmed::Failed:
            return Fail(result, usb, DownloadFailure::Samples, why);
        case Confirmed::Differ:
            return unverified("samples");
        case Confirmed::Same:
            break;
        }
        Report(progress, DownloadPhase::SamplesRead, plan.incidentCount);
    }
    result.verified = true;

    result.decoded = DecodeDownload(result.header.data(), result.header.size(), table,
                                    tableLength, samples.data(), samples.size(), settings.flowUnit);
    const uint32_t dataEnd = plan.samples.address + plan.samples.length;
    if (withNext && tableRange.address >= dataEnd && !Blank(tableBytes.data(), kTocEntryBytes))
        AddDownloadProblem(result.decoded, DownloadStatus::HiddenEntries,
                           "the table holds an entry past the " +
                               std::to_string(plan.declaredCount) +
                               " the header counts: the memory may hold a recording that was "
                               "not read");
    if (!PlausibleFirmware(firmware))
        AddDownloadProblem(result.decoded, DownloadStatus::DoubtfulHeader,
                           "the firmware word " + Hex4(firmware) +
                               " is not one a logger sends: the header's length is a guess");
    if (plan.headerOk && !PlausibleRateWord(plan.header.rateWord))
        AddDownloadProblem(result.decoded, DownloadStatus::DoubtfulHeader,
                           "the sample period word " + Hex4(plan.header.rateWord) +
                               " is not one a logger sends: the times are a guess");
    result.pressureUncalibrated =
        plan.headerOk && plan.header.pressureScale == 0 && plan.header.pressureHundredths == 0;
    Report(progress, DownloadPhase::Decoded, plan.incidentCount);
    return result;
}

bool EraseLoggerMemory(ArdoUSB& usb, uint8_t& errorCode) {
    errorCode = 0;
    if (usb.EraseMemory())
        return true;
    errorCode = usb.ReadErrorCode().value_or(0);
    return false;
}

wxString LoggerFailureMessage(uint8_t errorCode) {
    if (errorCode != 0)
        return wxString::Format(_("Chyba Ctení Kód chyby: %d"), static_cast<int>(errorCode));
    return _("Pripojení USB se nezdarilo");
}
