// Editing the logger's clock bytes (stepping BCD digits, dates that exist) and writing them
// back to the logger.
#include "device/ArdoUSB.h"
#include "device/ClockEdit.h"
#include "device/LoggerClock.h"

#include "VirtualLogger.h"

#include <gtest/gtest.h>

namespace {

// A step works on the decimal value: the bits outside the field are masked off, the BCD digits
// decoded, the step added with wrap-around and the result encoded again. So 0xE3 as hours is 0x23,
// and one more gives 0x00. A byte that is no BCD or lies beyond the field's range counts as 0, so
// hours 0x24 stepped down give 0x23.
TEST(ClockStep, WrapsAndIgnoresTheClocksOtherBits) {
    const struct {
        ClockByteIndex field;
        uint8_t byte;
        int step;
        uint8_t result;
    } cases[] = {
        {kClockHours, 0x23, +1, 0x00},   {kClockHours, 0x00, -1, 0x23},
        {kClockHours, 0x09, +1, 0x10},   {kClockHours, 0xE3, +1, 0x00}, // bits 6-7 ignored
        {kClockMinutes, 0x59, +1, 0x00}, {kClockMinutes, 0x00, -1, 0x59},
        {kClockMinutes, 0x08, +1, 0x09}, {kClockSeconds, 0xD9, +1, 0x00}, // bit 7 ignored
        {kClockSeconds, 0x30, -1, 0x29}, {kClockSeconds, 0x5A, +1, 0x01}, // no BCD: from 0
        {kClockHours, 0x24, -1, 0x23},   {kClockMinutes, 0x60, +1, 0x01}, // beyond: from 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.field << " 0x" << std::hex << int(c.byte) << " " << std::dec << c.step);
        EXPECT_EQ(StepClockByte(c.byte, c.field, c.step), c.result);
    }
}

// Each byte has to be valid BCD, which rules out 0x1A and 0x9A, and the day has to exist in its
// month and year: 29 February passes for 2024 but not for 2023.
TEST(ClockDate, OnlyDatesThatExist) {
    const struct {
        uint8_t day, month, year;
        bool valid;
    } cases[] = {
        {0x05, 0x06, 0x24, true},  {0x29, 0x02, 0x24, true},  {0x29, 0x02, 0x23, false},
        {0x31, 0x04, 0x24, false}, {0x00, 0x01, 0x24, false}, {0x01, 0x13, 0x24, false},
        {0x1A, 0x01, 0x24, false}, {0x01, 0x01, 0x9A, false}, {0x31, 0x12, 0x99, true},
    };
    for (const auto& c : cases) {
        // Day, month and year sit at indexes 4 to 6 of the clock bytes.
        ClockBytes clock = {0, 0, 0, 0, c.day, c.month, c.year, 0};
        const auto date = ClockDate(clock);
        EXPECT_EQ(date.has_value(), c.valid)
            << std::hex << int(c.day) << "." << int(c.month) << "." << int(c.year);
    }
    ClockBytes clock = {0, 0, 0, 0, 0x05, 0x06, 0x24, 0};
    const auto date = ClockDate(clock);
    ASSERT_TRUE(date);
    EXPECT_EQ(date->day, 5);
    EXPECT_EQ(date->month, 6);
    EXPECT_EQ(date->year, 2024);
}

TEST(ClockPlace, BcdBytesAndTheLoggersOwnByteKept) {
    // Bytes 3 and 7 start with marker values, since placing a time or date must leave them alone.
    // The year keeps only its last two digits, 2019 becoming 0x19.
    ClockBytes clock = {0, 0, 0, 0x42, 0, 0, 0, 0x17};
    PlaceClockTime(clock, 14, 5, 9);
    PlaceClockDate(clock, 28, 2, 2019);
    const ClockBytes want = {0x09, 0x05, 0x14, 0x42, 0x28, 0x02, 0x19, 0x17};
    EXPECT_TRUE(std::equal(clock, clock + kClockBytes, want));
}

class LoggerClockTest : public testing::Test {
protected:
    void SetUp() override { vlog::Reset(); }
};

TEST_F(LoggerClockTest, WritesWhatIsAskedAndTriesTheDateAfterARefusedTime) {
    const ClockBytes clock = {0x09, 0x05, 0x14, 0x04, 0x28, 0x02, 0x19, 0};
    const struct {
        const char* name;
        bool time, date;
        // One failure is enough to refuse the time, because that request has no recovery step.
        int failTime; // transfers of the time request to fail
        std::vector<int> sent;
        bool timeFailed, dateFailed;
    } cases[] = {
        {"neither", false, false, 0, {}, false, false},
        {"time", true, false, 0, {vlog::kReqClockTime}, false, false},
        {"date", false, true, 0, {vlog::kReqClockDate}, false, false},
        {"both", true, true, 0, {vlog::kReqClockTime, vlog::kReqClockDate}, false, false},
        {"time refused", true, true, 1, {vlog::kReqClockTime, vlog::kReqClockDate}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vlog::Reset();
        ArdoUSB usb;
        ASSERT_TRUE(usb.FindDevice());
        // Finding the logger first and clearing the log keeps the search's reconfiguration out of
        // the list of requests compared below.
        vlog::ClearLog();
        if (c.failTime)
            vlog::Device().FailNext(vlog::kReqClockTime, c.failTime);
        const ClockWriteResult r = WriteLoggerClock(usb, clock, c.time, c.date);
        std::vector<int> sent;
        for (const vlog::Transfer& t : vlog::Log())
            sent.push_back(t.request);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(r.timeFailed, c.timeFailed);
        EXPECT_EQ(r.dateFailed, c.dateFailed);
        EXPECT_EQ(r.ok(), !c.timeFailed && !c.dateFailed);
    }
    vlog::Reset();
    ArdoUSB usb;
    // No search beforehand: the first write finds the logger itself.
    ASSERT_TRUE(WriteLoggerClock(usb, clock, true, true).ok());
    EXPECT_EQ(vlog::Device().logger().Clock(), (vlog::DateTime{2019, 2, 28, 14, 5, 9}));
    // Byte 3 is no part of the time or date, but it must arrive as given.
    EXPECT_EQ(vlog::Device().logger().ClockByte3(), 0x04);
}

} // namespace
