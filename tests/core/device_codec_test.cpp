// The pure decoders and encoders of the logger's bytes, by table.
#include "settings/AppSettings.h"
#include "settings/LoggerSettingsApply.h"
#include "device/Codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// ---------------------------------------------------------------- RateWord
struct RateCase {
    // The word is a negated count: the sample period is (65536 - v) / 4096 seconds. For 0xF000
    // that is 4096 / 4096 = 1 s, and for 0 it is the longest, 16 s.
    uint16_t v;
    uint32_t intervalMs;
    int tenths;
};
// Tenths round up, not to the nearest: 0xF100 leaves 3840 counts, 3840 / 409.6 = 9.375, and 10 is
// expected. 65535 leaves a single count, about 0.24 ms, which must still give 1 in both units
// rather than a zero period.
const RateCase kRateCases[] = {
    {0xF000, 1000, 10}, {static_cast<uint16_t>(-409), 100, 1}, // 0xFE67
    {65535, 1, 1},      {0, 16000, 160},
    {0xF100, 938, 10}, // 256 above 0xF000: still 10 tenths
};

TEST(DeviceCodecTest, RateWordConversions) {
    for (const RateCase& c : kRateCases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(RateWordToIntervalMs(c.v), c.intervalMs);
        EXPECT_EQ(RateWordToTenths(c.v), c.tenths);
    }
}

// The encoder truncates p * 409.6 and stores the negated result in 16 bits: one tenth gives 409,
// and 65536 - 409 = 0xFE67.
TEST(DeviceCodecTest, TenthsBackToRateWord) {
    EXPECT_EQ(TenthsToRateWord(10), 0xF000);
    EXPECT_EQ(TenthsToRateWord(1), static_cast<uint16_t>(-409));
    EXPECT_EQ(TenthsToRateWord(1), 0xFE67);
    EXPECT_EQ(TenthsToRateWord(25), static_cast<uint16_t>(-10240));  // trunc(25 * 409.6)
    EXPECT_EQ(TenthsToRateWord(159), static_cast<uint16_t>(-65126)); // trunc(65126.4)
    // The round trip depends on truncating here and rounding up in RateWordToTenths. Rounding to
    // the nearest in the encoder would give 410 counts for one tenth, which reads back as 2. A
    // value of 160 would need 65536 counts, which 16 bits hold as 0.
    for (int p = 1; p <= 159; ++p)
        EXPECT_EQ(RateWordToTenths(TenthsToRateWord(p)), p) << p;
}

// ---------------------------------------------------------------- BCD
TEST(DeviceCodecTest, Bcd) {
    // Each decimal digit takes four bits, so 59 becomes 5 * 16 + 9 = 0x59.
    EXPECT_EQ(ToBcd(0), 0x00);
    EXPECT_EQ(ToBcd(9), 0x09);
    EXPECT_EQ(ToBcd(59), 0x59);
    EXPECT_EQ(ToBcd(99), 0x99);
    EXPECT_EQ(FromBcd(0x59), 59);
    EXPECT_EQ(FromBcd(0x19), 19);
    for (int n = 0; n < 100; ++n)
        EXPECT_EQ(FromBcd(ToBcd(n)), n);
}

TEST(DeviceCodecTest, ClockIgnoresItsSpareBits) {
    // seconds 0xD9 -> 59 (bit 7 ignored); hours 0xE3 -> 23 (bits 6 and 7 ignored)
    const uint8_t bytes[8] = {0xD9, 0x85, 0xE3, 0x04, 0x28, 0x02, 0x19, 0x00};
    ClockReading c;
    ASSERT_TRUE(DecodeClock(bytes, 8, c));
    // The spare bit is masked before the BCD conversion: 0xD9 & 0x7F = 0x59. Minutes lose bit 7 in
    // the same way, 0x85 giving 5, while hours keep six bits, 0xE3 & 0x3F = 0x23.
    EXPECT_EQ(c.seconds, 59);
    EXPECT_EQ(c.minutes, 5);
    EXPECT_EQ(c.hours, 23);
    EXPECT_EQ(c.day, 28);
    EXPECT_EQ(c.month, 2);
    EXPECT_EQ(c.year, 19);
    // raw keeps the bytes as received, spare bits included, so it still shows what the masked
    // fields drop.
    EXPECT_EQ(c.raw[3], 0x04);
    EXPECT_EQ(0, std::memcmp(c.raw, bytes, 8));
    // A reply one byte short is refused, even though c still holds a good reading from the call
    // above.
    EXPECT_FALSE(DecodeClock(bytes, 7, c));
    EXPECT_FALSE(DecodeClock(nullptr, 8, c));
}

TEST(DeviceCodecTest, ClockEncodingExample) {
    // 14:05:09 on 28 February 2019
    SetupWords t = EncodeClockTime(0x09, 0x05, 0x14, 0x04);
    // The arguments are already BCD and are packed without conversion: minutes in the high byte
    // and seconds in the low one. The index word carries the fourth argument above the hours.
    EXPECT_EQ(t.value, 0x0509);
    EXPECT_EQ(t.index, (0x04 << 8) | 0x14);
    SetupWords d = EncodeClockDate(0x28, 0x02, 0x19);
    // Month is the high byte and day the low one; the year sits alone in the low byte of the
    // index.
    EXPECT_EQ(d.value, 0x0228);
    EXPECT_EQ(d.index, 0x0019);
}

// ---------------------------------------------------------------- settings block
std::vector<uint8_t> LongBlock() {
    // Two-byte values are stored low byte first. The first 21 bytes also serve as a short block,
    // so the tests cut this one block instead of building another.
    std::vector<uint8_t> b(41, 0);
    b[0] = 0x00;
    b[1] = 0xF0; // RateWord 0xF000
    b[2] = 3;
    b[3] = 0;    // three incidents
    b[4] = 0x03; // litre logger, auto logging
    b[5] = 100;
    b[6] = 0; // ON level 100
    b[7] = 5;
    b[8] = 0; // ON delay 5
    // 0x2C + 0x01 * 256 = 44 + 256 = 300, a value that needs both bytes and so exposes a swapped
    // or dropped high byte.
    b[9] = 0x2C;
    b[10] = 0x01; // OFF level 300
    b[11] = 10;
    b[12] = 0; // OFF delay 10
    b[13] = 4;
    b[14] = 102;
    b[15] = 9;   // calibration
    b[19] = 112; // PSI
    b[21] = 0x0D;
    b[22] = 0x09; // serial 0x090D = 2317
    // The two dates, at bytes 23 to 25 and 29 to 31, are BCD in the order day, month, year.
    b[23] = 0x12;
    b[24] = 0x03;
    b[25] = 0x21;
    b[29] = 0x15;
    b[30] = 0x01;
    b[31] = 0x24;
    // Byte 33 is the marker and byte 34 the unit code; FlowUnitRule overwrites both.
    b[33] = 5;
    b[34] = 4;
    return b;
}

struct LengthCase {
    int firmware;
    int length;
};
// The long block belongs to exactly 1027, not to 1027 and later: both neighbours give 21. 0x403 is
// 1027 again, written in hex.
const LengthCase kLengthCases[] = {{1027, 41}, {1026, 21}, {1028, 21}, {0, 21}, {0x403, 41}};

TEST(DeviceCodecTest, SettingsBlockLengthByFirmware) {
    for (const LengthCase& c : kLengthCases)
        EXPECT_EQ(SettingsBlockLength(c.firmware), c.length) << c.firmware;
}

TEST(DeviceCodecTest, DecodesEveryFieldOfALongBlock) {
    std::vector<uint8_t> b = LongBlock();
    SettingsBlock s;
    ASSERT_TRUE(DecodeSettingsBlock(b.data(), b.size(), s));
    EXPECT_EQ(s.length, 41);
    EXPECT_EQ(s.rateWord, 0xF000);
    EXPECT_EQ(s.incidentCount, 3);
    EXPECT_TRUE(s.litreLogger);
    EXPECT_TRUE(s.autoLogging);
    EXPECT_EQ(s.onLevel, 100);
    EXPECT_EQ(s.onDelay, 5);
    EXPECT_EQ(s.offLevel, 300);
    EXPECT_EQ(s.offDelay, 10);
    EXPECT_EQ(s.pressureScale, 4);
    EXPECT_EQ(s.pressureZero, 102);
    EXPECT_EQ(s.pressureHundredths, 9);
    EXPECT_EQ(s.pressureUnit, 112);
    EXPECT_EQ(s.serial, 2317);
    // Dates stay in BCD here, unlike the fields of ClockReading: 0x12 stands for the 12th, not for
    // 18.
    EXPECT_EQ(s.manufactureDay, 0x12);
    EXPECT_EQ(s.manufactureMonth, 0x03);
    EXPECT_EQ(s.manufactureYear, 0x21);
    EXPECT_EQ(s.calibrationDay, 0x15);
    EXPECT_EQ(s.calibrationMonth, 0x01);
    EXPECT_EQ(s.calibrationYear, 0x24);
    EXPECT_EQ(s.flowUnitMarker, 5);
    EXPECT_EQ(s.flowUnitCode, 4);
}

TEST(DeviceCodecTest, AShortBlockHasNoSerialDatesOrFlowUnit) {
    std::vector<uint8_t> b = LongBlock();
    SettingsBlock s;
    // The buffer still holds all 41 bytes, with a serial starting at byte 21. The zeros expected
    // below therefore show that the decoder obeys the length passed in.
    ASSERT_TRUE(DecodeSettingsBlock(b.data(), 21, s));
    EXPECT_EQ(s.length, 21);
    EXPECT_EQ(s.pressureUnit, 112);
    EXPECT_EQ(s.serial, 0);
    EXPECT_EQ(s.manufactureDay, 0);
    EXPECT_EQ(s.flowUnitMarker, 0);
    EXPECT_EQ(s.flowUnitCode, 0);
    // Twenty bytes would still include the pressure unit at byte 19, yet a block below the short
    // length is refused whole.
    EXPECT_FALSE(DecodeSettingsBlock(b.data(), 20, s));
    EXPECT_FALSE(DecodeSettingsBlock(nullptr, 41, s));
}

// Applying a block read with each firmware version (a failed version read counts as 0).
TEST(DeviceCodecTest, ApplyingTheBlockByFirmwareVersion) {
    std::vector<uint8_t> bytes = LongBlock();
    for (int firmware : {1027, 1026, 1028, 0}) {
        SCOPED_TRACE(firmware);
        SettingsBlock s;
        ASSERT_TRUE(DecodeSettingsBlock(bytes.data(),
                                        static_cast<size_t>(SettingsBlockLength(firmware)), s));
        AppSettings a;
        // The starting values differ from what the block would set, so a field that was written
        // can be told from one left alone.
        a.flowUnit = 1;
        a.serialNumber = 77;
        a.metric = 0;
        a.pressureUnit = 98;
        ApplySettingsBlock(s, firmware, a);
        EXPECT_EQ(a.firmwareVersion, firmware);
        EXPECT_EQ(a.metric, 1);
        EXPECT_EQ(a.pressureUnit, 112);
        if (firmware == 1027) {
            EXPECT_EQ(a.serialNumber, 2317);
            EXPECT_TRUE(a.loggerFixesFlowUnit);
            // Unit codes are single bits and the setting is the bit's position, so code 4 becomes
            // 2.
            EXPECT_EQ(a.flowUnit, 2); // m3/h
        } else {
            EXPECT_EQ(a.serialNumber, 77); // untouched
            EXPECT_FALSE(a.loggerFixesFlowUnit);
            EXPECT_EQ(a.flowUnit, 1); // untouched
        }
    }
}

struct FlowRuleCase {
    int length;
    uint8_t marker, code;
    bool fixes;
    uint8_t flowUnitAfter; // starting from 3 (GPM)
};
// With marker 5, codes 1, 2, 4 and 8 select units 0 to 3. With any other marker in the table the
// code is ignored and the flag is cleared.
const FlowRuleCase kFlowRuleCases[] = {
    {41, 5, 1, true, 0},  {41, 5, 2, true, 1},  {41, 5, 4, true, 2},
    {41, 5, 8, true, 3},  {41, 5, 3, true, 3}, // other code: the unit stays, the flag is still set
    {41, 5, 0, true, 3},  {41, 4, 4, false, 3}, {41, 0, 1, false, 3},
    {21, 5, 4, false, 3}, // a 21-byte block never fixes the unit
};

TEST(DeviceCodecTest, FlowUnitRule) {
    for (const FlowRuleCase& c : kFlowRuleCases) {
        SCOPED_TRACE(testing::Message() << c.length << " " << int(c.marker) << " " << int(c.code));
        std::vector<uint8_t> b = LongBlock();
        b[33] = c.marker;
        b[34] = c.code;
        SettingsBlock s;
        // Cutting at 21 bytes drops the marker and code just written, so the decoded block has
        // both as 0.
        ASSERT_TRUE(DecodeSettingsBlock(b.data(), static_cast<size_t>(c.length), s));
        AppSettings a;
        a.flowUnit = 3;
        // The flag starts as the opposite of the expected result, so the rule has to write it both
        // when it applies and when it does not.
        a.loggerFixesFlowUnit = !c.fixes;
        ApplyFlowUnitRule(s, a);
        EXPECT_EQ(a.loggerFixesFlowUnit, c.fixes);
        EXPECT_EQ(a.flowUnit, c.flowUnitAfter);
    }
}

// ---------------------------------------------------------------- samples and status
TEST(DeviceCodecTest, SampleExamples) {
    // The middle byte is shared: its low six bits extend the flow and its top two bits the
    // pressure. 0xC2 adds 0x02 above 0x34 for flow and 3 above 0x7F for pressure. Flow is thus 14
    // bits wide and pressure 10, as the all-ones sample below shows.
    const uint8_t a[3] = {0x34, 0xC2, 0x7F};
    RawSample s = DecodeSample(a);
    EXPECT_EQ(s.flow, 564);     // 0x0234
    EXPECT_EQ(s.pressure, 895); // 0x37F
    const uint8_t b[3] = {0x34, 0x92, 0x05};
    s = DecodeSample(b);
    EXPECT_EQ(s.flow, 4660);
    EXPECT_EQ(s.pressure, 517);
    const uint8_t c[3] = {0xFF, 0xFF, 0xFF};
    s = DecodeSample(c);
    EXPECT_EQ(s.flow, 16383);
    EXPECT_EQ(s.pressure, 1023);
}

struct StatusCase {
    uint8_t count;
    size_t length;
    int samples;
};
// The count is in bytes, three to a sample, and a remainder is dropped: 7 gives 2 samples. The
// result is also limited by the bytes after the count byte: a length of 100 leaves 99, hence 33.
const StatusCase kStatusCases[] = {
    {0, 223, 0}, {7, 223, 2},    {222, 223, 74}, {255, 223, 74}, // 255: never past byte 222
    {3, 223, 1}, {222, 100, 33}, // a short reply: only what it holds
    {6, 1, 0},   {6, 4, 1},
};

TEST(DeviceCodecTest, StatusBlockCounts) {
    for (const StatusCase& c : kStatusCases) {
        SCOPED_TRACE(testing::Message() << int(c.count) << " / " << c.length);
        // Exactly `length` bytes on the heap, so that a read past them is caught by ASan.
        std::vector<uint8_t> block(c.length);
        block[0] = c.count;
        // The ramp gives each position its own value, so a sample decoded from the wrong offset
        // does not match.
        for (size_t i = 1; i < c.length; ++i)
            block[i] = static_cast<uint8_t>(i);
        RawSample out[kMaxStatusSamples];
        int n = DecodeStatusBlock(block.data(), block.size(), out);
        EXPECT_EQ(n, c.samples);
        for (int i = 0; i < n; ++i) {
            RawSample expect = DecodeSample(block.data() + 1 + 3 * i);
            EXPECT_EQ(out[i].flow, expect.flow);
            EXPECT_EQ(out[i].pressure, expect.pressure);
        }
    }
    RawSample out[kMaxStatusSamples];
    EXPECT_EQ(DecodeStatusBlock(nullptr, 223, out), 0);
}

// ---------------------------------------------------------------- gauges, table of contents
TEST(DeviceCodecTest, Gauges) {
    const uint8_t g[7] = {0x30, 0x75, 0x00, 117, 0, 0x00, 0xF0};
    GaugeReading r;
    ASSERT_TRUE(DecodeGauges(g, 7, r));
    // Free memory is three bytes, low first: 0x007530 = 30000. Battery and rate word follow, two
    // bytes each.
    EXPECT_EQ(r.freeMemory, 30000u);
    EXPECT_EQ(r.battery, 117);
    EXPECT_EQ(r.rateWord, 0xF000);
    const uint8_t full[7] = {0xFF, 0xFF, 0x01, 0x34, 0x12, 0xFF, 0xFF};
    ASSERT_TRUE(DecodeGauges(full, 7, r));
    EXPECT_EQ(r.freeMemory, 131071u);
    EXPECT_EQ(r.battery, 0x1234);
    EXPECT_EQ(r.rateWord, 0xFFFF);
    EXPECT_FALSE(DecodeGauges(g, 6, r));
}

TEST(DeviceCodecTest, IncidentEntry) {
    // 5 June 2023 14:07:09, ending at 0x012345
    const uint8_t e[9] = {0x09, 0x07, 0x14, 0x05, 0x06, 0x23, 0x45, 0x23, 0x01};
    // The six time fields keep their BCD form, and the end address is three bytes, low byte first.
    IncidentEntry x = DecodeIncidentEntry(e);
    EXPECT_EQ(x.seconds, 0x09);
    EXPECT_EQ(x.minutes, 0x07);
    EXPECT_EQ(x.hours, 0x14);
    EXPECT_EQ(x.day, 0x05);
    EXPECT_EQ(x.month, 0x06);
    EXPECT_EQ(x.year, 0x23);
    EXPECT_EQ(x.end, 0x012345u);
    // The table grows downwards from the top of memory in 9-byte entries, so entry n starts at
    // 0x1FFFF - 9 * n. Index 0 is the top itself, and the first incident's entry is number 1.
    EXPECT_EQ(TocAddress(0), 0x1FFFFu);
    EXPECT_EQ(TocAddress(1), 0x1FFFFu - 9);
    EXPECT_EQ(TocAddress(3), 0x1FFFFu - 27);
}

} // namespace
