/*
 * Carries a logger's settings block over into the program's settings. The flow unit rule can be
 * applied alone or as one step of the full application, which also takes the metric flag, pressure
 * unit, firmware version and serial number.
 */
#include "settings/LoggerSettingsApply.h"

#include "settings/AppSettings.h"
#include "units/Units.h"

#include <optional>

void ApplyFlowUnitRule(const SettingsBlock& block, AppSettings& settings) {
    if (block.length == 41 && block.flowUnitMarker == 5) {
        settings.loggerFixesFlowUnit = true;
        if (const std::optional<FlowUnit> unit = FlowUnitFromLoggerCode(block.flowUnitCode))
            settings.flowUnit = *unit;
    } else {
        settings.loggerFixesFlowUnit = false;
    }
}

void ApplySettingsBlock(const SettingsBlock& block, int firmwareVersion, AppSettings& settings) {
    settings.firmwareVersion = firmwareVersion;
    ApplyFlowUnitRule(block, settings);
    settings.metric = block.litreLogger ? 1 : 0;
    settings.pressureUnit = block.pressureUnit;
    // Blocks of another length leave the earlier serial number standing.
    if (block.length == 41)
        settings.serialNumber = block.serial;
}
