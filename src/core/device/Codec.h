#pragma once
// Pure encoders and decoders of the logger's bytes. Multi-byte integers are little-endian;
// dates and times are BCD with years counted from 2000.

#include "device/Requests.h"

#include <cstddef>
#include <cstdint>

// ---- RateWord: the sample period as a 16-bit timer reload value (0xF000 is one second).
uint32_t RateWordToIntervalMs(uint16_t v); // 1 + floor((65535 - v) * 8000 / 32768)
int RateWordToTenths(uint16_t v);          // 1 + floor((65535 - v) * 80 / 32768)
uint16_t TenthsToRateWord(int tenths);     // low 16 bits of -trunc(tenths * 409.6)

// ---- BCD
uint8_t ToBcd(int n);   // 0..99
int FromBcd(uint8_t b); // the decimal number the hex digits spell

inline uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t ReadU24(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
}

// ---- Firmware version word: 1027 selects the 41-byte settings block.
constexpr int kLongHeaderFirmware = 1027;
inline int SettingsBlockLength(int firmwareVersion) {
    return firmwareVersion == kLongHeaderFirmware ? 41 : 21;
}

// ---- Settings block (logger memory from address 0; 41 or 21 bytes).
struct SettingsBlock {
    int length = 21; // 21 or 41
    uint16_t rateWord = 0;
    uint16_t incidentCount = 0;
    bool litreLogger = false; // byte 4 bit 0
    bool autoLogging = false; // byte 4 bit 1
    uint16_t onLevel = 0, onDelay = 0, offLevel = 0, offDelay = 0;
    uint8_t pressureScale = 0;      // byte 13, whole part of the divisor
    uint8_t pressureZero = 0;       // byte 14, converter count at zero pressure
    uint8_t pressureHundredths = 0; // byte 15
    uint8_t pressureUnit = 0;       // byte 19
    // 41-byte block only:
    uint16_t serial = 0;
    uint8_t manufactureDay = 0, manufactureMonth = 0, manufactureYear = 0; // BCD
    uint8_t calibrationDay = 0, calibrationMonth = 0, calibrationYear = 0; // BCD
    uint8_t flowUnitMarker = 0; // byte 33: 5 when byte 34 names the flow unit
    uint8_t flowUnitCode = 0;   // byte 34: 1, 2, 4, 8
};
// Decodes `length` bytes (21 or 41; a shorter buffer decodes as the 21-byte block when it
// holds at least 21 bytes). Returns false when fewer than 21 bytes are given.
bool DecodeSettingsBlock(const uint8_t* data, size_t length, SettingsBlock& out);

// ---- Live samples: three bytes, 14-bit flow and 10-bit pressure.
struct RawSample {
    uint16_t flow = 0;
    uint16_t pressure = 0;
};
inline RawSample DecodeSample(const uint8_t* b) {
    RawSample s;
    s.flow = static_cast<uint16_t>(b[0] | ((b[1] & 0x3F) << 8));
    s.pressure = static_cast<uint16_t>(b[2] | ((b[1] >> 6) << 8));
    return s;
}

// ---- Status block (the 223-byte reply of the live status read).
using wire::kMaxStatusSamples;
using wire::kStatusBlockLength;
// Decodes the samples of a status block of `length` bytes into out (room for 74); returns the
// count. A count byte above 222 (nonsense from the logger) decodes at most 74 samples, and
// never reads past `length`.
int DecodeStatusBlock(const uint8_t* data, size_t length, RawSample* out);
// The live samples of one status block, in block order.
struct StatusBlock {
    int sampleCount = 0;
    int countByte = 0; // as the logger sent it: a multiple of 3 up to 222 from a sound reply
    RawSample samples[kMaxStatusSamples];
};
StatusBlock DecodeStatusBlock(const uint8_t* data, size_t length);

// ---- Clock reading (8 bytes).
struct ClockReading {
    int seconds = 0, minutes = 0, hours = 0; // decimal, ignored bits masked
    int day = 0, month = 0, year = 0;        // year within 2000..2099
    uint8_t raw[8] = {};
};
using wire::kClockReadingLength;
bool DecodeClock(const uint8_t* data, size_t length, ClockReading& out);

// ---- Gauge reading (7 bytes).
struct GaugeReading {
    uint32_t freeMemory = 0; // bytes
    uint16_t battery = 0;
    uint16_t rateWord = 0;
};
using wire::kGaugeReadingLength;
bool DecodeGauges(const uint8_t* data, size_t length, GaugeReading& out);

// The logger's memory: 0x20000 bytes, of which 131071 (0x1FFFF) hold data.
constexpr uint32_t kLoggerMemorySize = wire::kMemorySize;
constexpr uint32_t kLoggerMemoryTop = wire::kMemoryTop;

// ---- Table of contents: n entries of 9 bytes growing down from 0x1FFFF; the
// entry at 0x1FFFF - 9 is the oldest incident, the one at 0x1FFFF - 9n the newest.
constexpr uint32_t kTocEntryBytes = 9;
// Where the table of n entries starts (its lowest address): 0x1FFFF - 9n.
inline uint32_t TocAddress(uint32_t n) {
    return kLoggerMemoryTop - kTocEntryBytes * n;
}
struct IncidentEntry {
    uint8_t seconds = 0, minutes = 0, hours = 0; // BCD, as stored
    uint8_t day = 0, month = 0, year = 0;        // BCD, year within 2000..2099
    uint32_t end = 0; // end address of the incident's samples (exclusive), 24-bit
};
// Decodes the 9 bytes at entry.
IncidentEntry DecodeIncidentEntry(const uint8_t* entry);

// ---- Clock writes (requests 27 and 28): the setup packet's wValue and wIndex.
struct SetupWords {
    uint16_t value = 0;
    uint16_t index = 0;
};
// wValue (minutes << 8) | seconds, wIndex (byte3 << 8) | hours; all BCD bytes.
SetupWords EncodeClockTime(uint8_t seconds, uint8_t minutes, uint8_t hours, uint8_t byte3);
// wValue (month << 8) | day, wIndex year; all BCD bytes.
SetupWords EncodeClockDate(uint8_t day, uint8_t month, uint8_t year);
