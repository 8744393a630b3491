#pragma once
// What a settings block read from the logger changes in the program's settings. The live
// start, the download, the device settings dialog and pulvane-cli each apply the steps they
// need, in their own order.

#include "device/Codec.h"

struct AppSettings;

// The flow unit rule: a 41-byte block whose marker is 5 fixes the flow unit (1 L/min, 2 L/s,
// 4 m3/h, 8 GPM; other codes leave it); every other block clears the flag.
void ApplyFlowUnitRule(const SettingsBlock& block, AppSettings& settings);
// All five steps of applying a block read from a logger with this firmware version.
void ApplySettingsBlock(const SettingsBlock& block, int firmwareVersion, AppSettings& settings);
