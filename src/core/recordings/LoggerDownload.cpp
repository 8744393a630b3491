#include "recordings/LoggerDownload.h"

#include "device/UsbDriverState.h"
#include "settings/AppSettings.h"
#include "settings/LoggerSettingsApply.h"
#include "device/ArdoUSB.h"
#include "i18n/Translate.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

void Report(const DownloadProgress& progress, DownloadPhase phase, uint32_t count) {
    if (progress)
        progress(phase, count);
}

// One reading of everything a download needs, each range found from what the pass has just
// read, so that two passes can be compared byte for byte. Reading whole passes rather than
// each region twice in a row keeps a fault that lasts a few transfers (a stale reply
// repeated) from confirming itself.
struct Pass {
    uint16_t firmware = 0;
    MemoryRange headerRange, tableRange, sampleRange;
    bool withNext = false; // tableRange starts one entry below the table proper
    std::vector<uint8_t> header, table, samples;

    bool operator==(const Pass& o) const {
        return firmware == o.firmware && header == o.header && table == o.table &&
               samples == o.samples;
    }
};

struct PassFailure {
    DownloadFailure at = DownloadFailure::None;
    DeviceFailure why;
};

DeviceStatus ReadRange(ArdoUSB& usb, const MemoryRange& range, std::vector<uint8_t>& bytes) {
    bytes.assign(range.length, 0);
    if (range.length == 0)
        return DeviceStatus();
    if (range.address >= kLoggerMemorySize || range.length > kLoggerMemorySize - range.address)
        return DeviceFailure{DeviceError::UsbError, 23, 0, static_cast<int>(range.length), 0};
    return usb.ReadMemory(range.address, range.length, bytes.data());
}

// Reads one pass; progress is reported when given.
bool ReadPass(ArdoUSB& usb, Pass& pass, PassFailure& failure, const DownloadProgress* progress) {
    const DeviceResult<uint16_t> version = usb.ReadFirmwareVersion();
    if (!version) {
        failure = {DownloadFailure::Version, version.failure()};
        return false;
    }
    pass.firmware = *version;
    pass.headerRange = MemoryRange{0, static_cast<uint32_t>(SettingsBlockLength(*version))};
    if (DeviceStatus s = ReadRange(usb, pass.headerRange, pass.header); !s) {
        failure = {DownloadFailure::Header, s.failure()};
        return false;
    }
    DownloadPlan plan = PlanTableRead(pass.header.data(), pass.header.size());
    if (progress)
        Report(*progress, DownloadPhase::HeaderRead, plan.declaredCount);
    // The table is read with the entry just below it: past the header's count, an entry that
    // is not blank is a recording the header does not count.
    const uint32_t fits = (kLoggerMemoryTop - plan.headerLength) / kTocEntryBytes;
    pass.withNext = plan.headerOk && plan.incidentCount < fits;
    pass.tableRange = plan.table;
    if (pass.withNext) {
        pass.tableRange.address -= kTocEntryBytes;
        pass.tableRange.length += kTocEntryBytes;
    }
    if (DeviceStatus s = ReadRange(usb, pass.tableRange, pass.table); !s) {
        failure = {DownloadFailure::Table, s.failure()};
        return false;
    }
    if (plan.incidentCount > 0) {
        if (progress)
            Report(*progress, DownloadPhase::TableRead, plan.incidentCount);
        const size_t skip = pass.withNext ? kTocEntryBytes : 0;
        PlanSampleRead(plan, pass.table.data() + skip, pass.table.size() - skip);
        pass.sampleRange = plan.samples;
    }
    if (DeviceStatus s = ReadRange(usb, pass.sampleRange, pass.samples); !s) {
        failure = {DownloadFailure::Samples, s.failure()};
        return false;
    }
    if (progress && plan.incidentCount > 0)
        Report(*progress, DownloadPhase::SamplesRead, plan.incidentCount);
    return true;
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

bool LoggerDownloadResult::MayEraseOnceConfirmed() const {
    return ok() && verified && consistent() && decoded.plan.incidentCount > 0;
}

bool LoggerDownloadResult::MayErase() const {
    return MayEraseOnceConfirmed() && (!pressureUncalibrated || uncalibratedEraseConfirmed) &&
           (!doubtful() || doubtfulEraseConfirmed);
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
    // Two attempts of two passes each: a disagreement is read again once, and the second
    // attempt counts only when it also matches a pass of the first, so that three of the four
    // passes agree. A logger stuck repeating one reply agrees with itself, not with that.
    Pass first, second, earlier[2];
    bool same = false;
    for (int attempt = 0; attempt < 2 && !same; ++attempt) {
        PassFailure failure;
        if (attempt > 0) {
            earlier[0] = std::move(first);
            earlier[1] = std::move(second);
        }
        first = Pass();
        second = Pass();
        if (!ReadPass(usb, first, failure, &progress) ||
            !ReadPass(usb, second, failure, nullptr)) {
            // A version that cannot be read fails the download rather than guessing a 21-byte
            // header; a failed read fails it whatever the attempt.
            result.failure = failure.at;
            result.usbFailure = failure.why;
            result.errorCode = usb.ReadErrorCode().value_or(0);
            result.usbFailure.loggerCode = result.errorCode;
            return result;
        }
        same = first == second && (attempt == 0 || first == earlier[0] || first == earlier[1]);
    }
    if (!same) {
        result.failure = DownloadFailure::Unverified;
        const Pass& other = first == second ? earlier[0] : second;
        result.unverified = first.firmware != other.firmware ? "firmware version"
                            : first.header != other.header   ? "header"
                            : first.table != other.table     ? "table of recordings"
                                                             : "samples";
        return result;
    }
    result.verified = true;

    // Only confirmed bytes reach the settings and the recordings.
    const uint16_t firmware = first.firmware;
    result.firmware = firmware;
    result.header = first.header;
    settings.firmwareVersion = result.firmware;
    DownloadPlan plan = PlanTableRead(first.header.data(), first.header.size());
    ApplySettingsBlock(plan.header, result.firmware, settings);

    const size_t skip = first.withNext ? kTocEntryBytes : 0;
    const uint8_t* table = first.table.data() + skip;
    const size_t tableLength = first.table.size() - skip;
    result.decoded = DecodeDownload(first.header.data(), first.header.size(), table, tableLength,
                                    first.samples.data(), first.samples.size(), settings.flowUnit);
    const uint32_t dataEnd = std::max(first.sampleRange.address + first.sampleRange.length,
                                      plan.headerLength);
    if (first.withNext && first.tableRange.address >= dataEnd &&
        !Blank(first.table.data(), kTocEntryBytes))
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
    return WithUsbDriverAdvice(_("Pripojení USB se nezdarilo"));
}
