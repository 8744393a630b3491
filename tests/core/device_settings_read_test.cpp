// Reading the settings block: the firmware version picks its length, and a block that cannot
// be read means no logger.
#include "device/ArdoUSB.h"
#include "device/SettingsBlockRead.h"

#include "VirtualLogger.h"

#include <gtest/gtest.h>

namespace {

// The length has to be right before the memory request goes out, so each case checks both the
// decoded result and the request that the device saw.
TEST(SettingsBlockRead, LengthFollowsTheFirmwareVersion) {
    const struct {
        const char* name;
        int firmware;
        int versionFailures; // transfers of the version request to fail
        int wantFirmware;
        size_t wantLength;
    } cases[] = {
        {"1027", 1027, 0, 1027, 41},
        {"1026", 1026, 0, 1026, 21},
        {"1028", 1028, 0, 1028, 21},
        {"version refused", 1027, 2, 0, 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh device: the count of memory transfers below would otherwise
        // include those of earlier cases.
        vlog::ResetToDefaultScenario();
        vlog::Device().logger().SetFirmware(c.firmware);
        if (c.versionFailures)
            vlog::Device().FailNext(vlog::kReqFirmware, c.versionFailures);
        ArdoUSB usb;
        const SettingsBlockRead read = ReadSettingsBlock(usb);
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.firmware, c.wantFirmware);
        EXPECT_EQ(read.bytes.size(), c.wantLength);
        // The bytes must match the logger's memory from address 0, not merely have the right size.
        EXPECT_EQ(read.bytes, vlog::Device().logger().Peek(0, c.wantLength));
        EXPECT_EQ(read.block.length, static_cast<int>(c.wantLength));
        EXPECT_EQ(read.block.incidentCount, 3);
        const std::vector<vlog::Transfer> memory = vlog::LogOf(vlog::kReqMemory);
        ASSERT_EQ(memory.size(), 1u);
        EXPECT_EQ(memory[0].value, 0);
        // The length travels in the high byte of the index: 41 << 8 = 0x2900. The value word is
        // the start address, 0.
        EXPECT_EQ(memory[0].index, c.wantLength << 8);
    }
}

TEST(SettingsBlockRead, AnUnreadableBlockIsNoLogger) {
    vlog::ResetToDefaultScenario();
    // One failed memory transfer is enough to give up on the block. The version is asked for
    // first, so it survives in the result.
    vlog::Device().FailNext(vlog::kReqMemory, 1);
    ArdoUSB usb;
    const SettingsBlockRead read = ReadSettingsBlock(usb);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.firmware, 1027); // still known

    vlog::RemoveAllDevices();
    ArdoUSB none;
    const SettingsBlockRead nothing = ReadSettingsBlock(none);
    EXPECT_FALSE(nothing.ok);
    // Without a device the version is 0, as it is after a refused version request, so callers must
    // look at ok to tell the two apart.
    EXPECT_EQ(nothing.firmware, 0);
}

} // namespace
