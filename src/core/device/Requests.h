#pragma once
// The logger's control requests as they go over the cable: the setup packet's fields
// (bmRequestType, bRequest, wValue, wIndex, wLength) and the sizes of the replies. The
// program's USB layer (ArdoUSB) sends them and the virtual logger answers them, both from
// this header; tests/TypedRequests.h writes every packet out by hand to check both.
// Nothing here but numbers: it includes nothing of the program.

#include <cstdint>

namespace wire {

constexpr uint16_t kVendorId = 0x04D8;
constexpr uint16_t kProductId = 0xFFFD;

// ---- bmRequestType
constexpr uint8_t kVendorIn = 0xC0;     // vendor, device recipient, device-to-host
constexpr uint8_t kVendorOut = 0x40;    // vendor, device recipient, host-to-device
constexpr uint8_t kStandardOut = 0x00;  // standard, device recipient, host-to-device
constexpr uint8_t kDeviceToHost = 0x80; // the direction bit: the reply comes in the data stage

// ---- bRequest: the logger's vendor requests and the one standard request the program sends.
enum : uint8_t {
    kReqErrorCode = 1,        // in: the last error code (1 byte)
    kReqAutoLogging = 3,      // out: logging at power-on, wValue kAutoLoggingOn or 0
    kReqRate = 4,             // out: the sample period word in wValue
    kReqLiveLogging = 5,      // out: live logging, wValue kLiveLoggingOn or 0
    kReqSetConfiguration = 9, // standard SET_CONFIGURATION (bmRequestType kStandardOut)
    kReqPressureUnit = 12,    // out: the pressure unit code in wValue's low byte
    kReqErase = 13,           // out: erases the recordings, keeps the settings block
    kReqStatus = 21,          // in: the status block with the live samples waiting
    kReqMemory = 23,          // in: a piece of the memory (MemoryValue, MemoryIndex)
    kReqClockRead = 26,       // in: the clock (kClockReadingLength bytes, BCD)
    kReqClockTime = 27,       // out: seconds and minutes in wValue, hours and byte 3 in wIndex
    kReqClockDate = 28,       // out: day and month in wValue, year in wIndex
    kReqClockConfig = 29,     // out: the clock chip's two configuration bytes in wValue
    kReqFlowOn = 30,          // out: the flow-on threshold, level in wValue, delay in wIndex
    kReqFlowOff = 31,         // out: the flow-off threshold, the same way
    kReqGauges = 34,          // in: free memory, battery and rate word
    kReqFirmware = 41,        // in: the firmware version word
};

// ---- wValue
constexpr uint16_t kConfiguration = 1; // SET_CONFIGURATION: the logger's one configuration
constexpr uint16_t kAutoLoggingOn = 2; // request 3: bit 1
constexpr uint16_t kLiveLoggingOn = 1; // request 5: bit 0

// Request 23 reads `chunk` bytes at `address`: wValue holds the address's low 16 bits, wIndex
// the chunk length in its high byte and the address's bits 16..23 in its low byte.
constexpr uint16_t MemoryValue(uint32_t address) {
    return static_cast<uint16_t>(address & 0xFFFF);
}
constexpr uint16_t MemoryIndex(uint32_t address, uint32_t chunk) {
    return static_cast<uint16_t>((chunk << 8) | ((address >> 16) & 0xFF));
}
constexpr uint32_t MemoryAddress(uint16_t value, uint16_t index) {
    return (static_cast<uint32_t>(index & 0xFF) << 16) | value;
}
constexpr uint32_t MemoryChunk(uint16_t index) {
    return index >> 8;
}

// ---- wLength
constexpr int kSettingLength = 1;     // requests 3, 4, 5, 12 and 13 send one byte
constexpr int kClockSetLength = 4;    // requests 27 and 28
constexpr int kClockConfigLength = 2; // request 29
constexpr int kThresholdLength = 4;   // requests 30 and 31
constexpr int kErrorCodeLength = 1;
constexpr int kStatusBlockLength = 223;
constexpr int kMaxStatusSamples = 74; // 3 bytes each after the count byte
constexpr int kClockReadingLength = 8;
constexpr int kGaugeReadingLength = 7;
constexpr int kFirmwareLength = 2;
constexpr uint32_t kMaxMemoryChunk = 128; // the most request 23 reads at once

// ---- the memory request 23 reads: 0x20000 bytes, of which 131071 (0x1FFFF) hold data.
constexpr uint32_t kMemorySize = 0x20000;
constexpr uint32_t kMemoryTop = 0x1FFFF;

} // namespace wire
