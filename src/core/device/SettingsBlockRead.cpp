/*
 * Reads the logger's settings block in two steps: the firmware version sizes the buffer, then the
 * memory read fills it. Decoding runs only when that read succeeded.
 */
#include "device/SettingsBlockRead.h"

#include "device/ArdoUSB.h"

SettingsBlockRead ReadSettingsBlock(ArdoUSB& usb) {
    // A failed version request becomes 0, which still picks a length, so the read is tried anyway.
    return ReadSettingsBlock(usb, usb.ReadFirmwareVersion().value_or(0));
}

SettingsBlockRead ReadSettingsBlock(ArdoUSB& usb, int firmware) {
    SettingsBlockRead read;
    read.firmware = firmware;
    read.bytes.assign(static_cast<size_t>(SettingsBlockLength(read.firmware)), 0);
    read.ok = usb.ReadMemory(0, static_cast<uint32_t>(read.bytes.size()), read.bytes.data()) &&
              DecodeSettingsBlock(read.bytes.data(), read.bytes.size(), read.block);
    return read;
}
