/*
 * Turns the logger's byte layouts into structs and numbers, and back, without keeping any state.
 * Decoders that are given a length check it before they read fields at fixed offsets. Values are
 * not checked for sense, so a decoded date or time can still be impossible.
 */
#include "device/Codec.h"

#include <algorithm>
#include <cmath>

uint32_t RateWordToIntervalMs(uint16_t v) {
    // 0xF000 leaves 4095 * 8000 / 32768 = 999, plus 1 gives 1000 ms. The largest product, 65535 *
    // 8000, still fits 32 bits.
    return 1 + static_cast<uint32_t>((65535u - v) * 8000u / 32768u);
}

int RateWordToTenths(uint16_t v) {
    return 1 + static_cast<int>((65535u - v) * 80u / 32768u);
}

uint16_t TenthsToRateWord(int tenths) {
    // 10 tenths give 4096, negated to 0xF000. 160 tenths give 65536, whose low 16 bits are 0, and
    // RateWordToTenths reads 0 back as 160.
    long product = static_cast<long>(std::trunc(tenths * 409.6));
    return static_cast<uint16_t>(static_cast<unsigned long>(-product) & 0xFFFFu);
}

uint8_t ToBcd(int n) {
    return static_cast<uint8_t>((n / 10) * 16 + n % 10);
}

int FromBcd(uint8_t b) {
    return (b >> 4) * 10 + (b & 0x0F);
}

bool DecodeSettingsBlock(const uint8_t* d, size_t length, SettingsBlock& out) {
    if (!d || length < 21)
        return false;
    out = SettingsBlock();
    // Lengths of 22 to 40 count as the short block, whose long-only fields keep the defaults from
    // the reset above.
    out.length = length >= 41 ? 41 : 21;
    out.rateWord = ReadU16(d + 0);
    out.incidentCount = ReadU16(d + 2);
    out.litreLogger = (d[4] & 1) != 0;
    out.autoLogging = (d[4] & 2) != 0;
    out.onLevel = ReadU16(d + 5);
    out.onDelay = ReadU16(d + 7);
    out.offLevel = ReadU16(d + 9);
    out.offDelay = ReadU16(d + 11);
    out.pressureScale = d[13];
    out.pressureZero = d[14];
    out.pressureHundredths = d[15];
    out.pressureUnit = d[19];
    if (out.length == 41) {
        out.serial = ReadU16(d + 21);
        out.manufactureDay = d[23];
        out.manufactureMonth = d[24];
        out.manufactureYear = d[25];
        out.calibrationDay = d[29];
        out.calibrationMonth = d[30];
        out.calibrationYear = d[31];
        out.flowUnitMarker = d[33];
        out.flowUnitCode = d[34];
    }
    return true;
}

int DecodeStatusBlock(const uint8_t* data, size_t length, RawSample* out) {
    if (!data || length < 1)
        return 0;
    // Three bytes make a sample: a count byte of 255 claims 85, is cut to the 74 that out holds,
    // then to what length covers (3 for 10 bytes).
    int count = std::min<int>(data[0] / 3, kMaxStatusSamples);
    count = std::min<int>(count, static_cast<int>((length - 1) / 3));
    for (int i = 0; i < count; ++i)
        out[i] = DecodeSample(data + 1 + 3 * i);
    return count;
}

StatusBlock DecodeStatusBlock(const uint8_t* data, size_t length) {
    StatusBlock block;
    block.sampleCount = DecodeStatusBlock(data, length, block.samples);
    block.countByte = data && length > 0 ? data[0] : 0;
    return block;
}

bool DecodeClock(const uint8_t* d, size_t length, ClockReading& out) {
    if (!d || length < 8)
        return false;
    out = ClockReading();
    // Bytes 3 and 7 are kept only in raw; the year below stays two digits, without 2000 added.
    std::copy(d, d + 8, out.raw);
    out.seconds = FromBcd(d[0] & 0x7F);
    out.minutes = FromBcd(d[1] & 0x7F);
    out.hours = FromBcd(d[2] & 0x3F);
    out.day = FromBcd(d[4]);
    out.month = FromBcd(d[5]);
    out.year = FromBcd(d[6]);
    return true;
}

bool DecodeGauges(const uint8_t* d, size_t length, GaugeReading& out) {
    if (!d || length < 7)
        return false;
    out.freeMemory = ReadU24(d);
    out.battery = ReadU16(d + 3);
    out.rateWord = ReadU16(d + 5);
    return true;
}

IncidentEntry DecodeIncidentEntry(const uint8_t* p) {
    IncidentEntry e;
    e.seconds = p[0];
    e.minutes = p[1];
    e.hours = p[2];
    e.day = p[3];
    e.month = p[4];
    e.year = p[5];
    e.end = ReadU24(p + 6);
    return e;
}

SetupWords EncodeClockTime(uint8_t seconds, uint8_t minutes, uint8_t hours, uint8_t byte3) {
    // USB sends both words low byte first, so the order on the wire is seconds, minutes, hours,
    // byte3.
    return {static_cast<uint16_t>((minutes << 8) | seconds),
            static_cast<uint16_t>((byte3 << 8) | hours)};
}

SetupWords EncodeClockDate(uint8_t day, uint8_t month, uint8_t year) {
    return {static_cast<uint16_t>((month << 8) | day), year};
}
