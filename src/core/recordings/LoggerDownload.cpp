#include "recordings/LoggerDownload.h"

#include "device/UsbDriverState.h"
#include "settings/AppSettings.h"
#include "settings/LoggerSettingsApply.h"
#include "device/ArdoUSB.h"
#include "device/SettingsBlockRead.h"
#include "i18n/Translate.h"

namespace {

void Report(const DownloadProgress& progress, DownloadPhase phase, uint32_t count) {
    if (progress)
        progress(phase, count);
}

LoggerDownloadResult& Fail(LoggerDownloadResult& result, ArdoUSB& usb, DownloadFailure at) {
    result.failure = at;
    result.errorCode = usb.ReadErrorCode();
    return result;
}

// Reads a planned range; the plan keeps it inside the memory, so an empty range needs no
// request at all.
bool ReadRange(ArdoUSB& usb, const MemoryRange& range, std::vector<uint8_t>& bytes) {
    bytes.assign(range.length, 0);
    if (range.length == 0)
        return true;
    if (range.address >= kLoggerMemorySize || range.length > kLoggerMemorySize - range.address)
        return false;
    return usb.ReadMemory(range.address, range.length, bytes.data());
}

} // namespace

LoggerDownloadResult DownloadLoggerMemory(ArdoUSB& usb, AppSettings& settings,
                                          const DownloadProgress& progress) {
    LoggerDownloadResult result;
    // The version decides the header's length and so where every sample lies: a version
    // that cannot be read fails the download rather than guessing a 21-byte header.
    const std::optional<uint16_t> version = usb.ReadFirmwareVersion();
    if (!version)
        return Fail(result, usb, DownloadFailure::Version);
    result.firmware = *version;
    settings.firmwareVersion = result.firmware;
    SettingsBlockRead read = ReadSettingsBlock(usb, result.firmware);
    result.header = std::move(read.bytes);
    if (!read.ok)
        return Fail(result, usb, DownloadFailure::Header);

    DownloadPlan plan = PlanTableRead(result.header.data(), result.header.size());
    ApplySettingsBlock(plan.header, result.firmware, settings);
    Report(progress, DownloadPhase::HeaderRead, plan.declaredCount);

    std::vector<uint8_t> table, samples;
    if (plan.incidentCount > 0) {
        if (!ReadRange(usb, plan.table, table))
            return Fail(result, usb, DownloadFailure::Table);
        Report(progress, DownloadPhase::TableRead, plan.incidentCount);
        PlanSampleRead(plan, table.data(), table.size());
        if (!ReadRange(usb, plan.samples, samples))
            return Fail(result, usb, DownloadFailure::Samples);
        Report(progress, DownloadPhase::SamplesRead, plan.incidentCount);
    }

    result.decoded =
        DecodeDownload(result.header.data(), result.header.size(), table.data(), table.size(),
                       samples.data(), samples.size(), settings.flowUnit);
    Report(progress, DownloadPhase::Decoded, plan.incidentCount);
    return result;
}

bool EraseLoggerMemory(ArdoUSB& usb, uint8_t& errorCode) {
    errorCode = 0;
    if (usb.EraseMemory())
        return true;
    errorCode = usb.ReadErrorCode();
    return false;
}

wxString LoggerFailureMessage(uint8_t errorCode) {
    if (errorCode != 0)
        return wxString::Format(_("Chyba Ctení Kód chyby: %d"), static_cast<int>(errorCode));
    return WithUsbDriverAdvice(_("Pripojení USB se nezdarilo"));
}
