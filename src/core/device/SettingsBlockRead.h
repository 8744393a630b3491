#pragma once
// Reading the settings block, as the live start, the download, the device settings dialog
// and pulvane-cli all do: the firmware version word picks the block's length (41 bytes for
// version 1027, else 21), then the block is read from address 0.

#include "device/Codec.h"

#include <cstdint>
#include <vector>

class ArdoUSB;

struct SettingsBlockRead {
    bool ok = false;            // the block was read; when false the logger counts as absent
    int firmware = 0;           // the version word; 0 when its request failed
    std::vector<uint8_t> bytes; // the block as read (zeros when the read failed)
    SettingsBlock block;        // decoded when ok
};

SettingsBlockRead ReadSettingsBlock(ArdoUSB& usb);
// The block of a logger whose firmware version is already known.
SettingsBlockRead ReadSettingsBlock(ArdoUSB& usb, int firmware);
