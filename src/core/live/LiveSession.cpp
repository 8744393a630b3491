#include "live/LiveSession.h"

#include "settings/AppSettings.h"
#include "settings/LoggerSettingsApply.h"
#include "device/ArdoUSB.h"
#include "device/SettingsBlockRead.h"

wxString LiveStartText(const wxDateTime& utc) {
    return utc.Format("%d/%m/%Y", wxDateTime::UTC) + " " + utc.Format("%H:%M:%S", wxDateTime::UTC);
}

wxString LiveTitle(size_t count) {
    return wxString::FromUTF8("Žive") + wxString::Format(" %zu", count);
}

Storage MakeLiveRecording(const SettingsBlock& block, int flowUnit, const wxString& startText,
                          size_t workspaceCountAfterInsert) {
    Storage recording(startText, static_cast<int32_t>(RateWordToIntervalMs(block.rateWord)),
                      block.litreLogger ? 1 : 0, false, flowUnit, 0);
    recording.SetPressureCalibration(block.pressureZero, block.pressureScale,
                                     block.pressureHundredths, block.pressureUnit);
    recording.SetTitle(LiveTitle(workspaceCountAfterInsert));
    if (block.length == 41)
        recording.SetSerial(block.serial);
    return recording;
}

LiveStartResult StartLiveRun(ArdoUSB& usb, AppSettings& settings, size_t workspaceCount,
                             const std::function<wxDateTime()>& utcNow) {
    LiveStartResult result;
    const SettingsBlockRead read = ReadSettingsBlock(usb);
    if (!read.ok)
        return result;
    result.firmware = read.firmware;
    result.block = read.block;

    // Firmware and flow unit first, the litre flag and pressure unit after: a refused start
    // leaves all four applied, the serial number only comes with a started run.
    settings.firmwareVersion = result.firmware;
    ApplyFlowUnitRule(result.block, settings);
    result.intervalMs = RateWordToIntervalMs(result.block.rateWord);
    settings.metric = result.block.litreLogger ? 1 : 0;
    settings.pressureUnit = result.block.pressureUnit;

    if (!usb.SetLogging(true)) {
        result.status = LiveStartStatus::LoggingRefused;
        return result;
    }
    if (result.block.length == 41)
        settings.serialNumber = result.block.serial;
    result.recording = MakeLiveRecording(result.block, settings.flowUnit,
                                         LiveStartText(utcNow ? utcNow() : wxDateTime::UNow()),
                                         workspaceCount + 1);
    result.status = LiveStartStatus::Started;
    return result;
}

void AppendLiveSample(Storage& recording, int32_t rawFlow, int32_t rawPressure) {
    recording.AddRawSample(rawFlow, rawPressure);
    if (recording.filtered) {
        recording.rawFlow.push_back(recording.flow.back());
        recording.rawPressure.push_back(recording.pressure.back());
        recording.rawVolume.push_back(recording.volume.back());
    }
}

LiveTickResult LiveTick(ArdoUSB& usb, Storage& recording) {
    LiveTickResult result;
    // A failed or cut-short read added nothing; the logger still holds what it did not
    // deliver, so reading again loses and doubles nothing.
    std::optional<StatusBlock> block;
    for (int attempt = 0; attempt < kLiveStatusAttempts && !block; ++attempt)
        block = usb.ReadStatus();
    if (!block) {
        result.linkLost = true;
        return result;
    }
    result.added = block->sampleCount;
    for (int i = 0; i < result.added; ++i)
        AppendLiveSample(recording, block->samples[i].flow, block->samples[i].pressure);
    if (result.added > 0)
        recording.GetLastSample(result.time, result.flow, result.pressure, result.volume);
    return result;
}

bool StopLiveRun(ArdoUSB& usb) {
    if (!usb.SetLogging(false))
        return false;
    usb.ReadStatus(); // the samples of this last block are not kept
    return true;
}

int FindRecordingByUid(const Workspace& workspace, uint64_t uid) {
    for (size_t i = 0; i < workspace.size(); ++i)
        if (workspace[i].GetUid() == uid)
            return static_cast<int>(i);
    return -1;
}
