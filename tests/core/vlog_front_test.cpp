// The virtual logger's libusb 0.1 front behaves as Debian's libusb 0.1.12 where the program
// can tell: record lifetimes across enumerations, usb_open on gone nodes, error codes.
#include "VirtualLogger.h"

#include <gtest/gtest.h>
#include <usb.h>

#include <cerrno>
#include <string>

namespace {

// Each test starts from a reset virtual logger with nothing enumerated, so it must call Enumerate
// before Find can return a record. It must also close each handle it opens, since TearDown fails
// the test if one is left.
class VlogFrontTest : public testing::Test {
protected:
    void SetUp() override { vlog::Reset(); }
    void TearDown() override {
        // Reset leaves the log limit alone, so a limit set by one test would carry over into the
        // next unless it is put back here.
        vlog::SetLogLimit(vlog::kDefaultLogLimit);
        EXPECT_EQ(vlog::OpenHandles(), 0);
    }
    // The order is libusb 0.1's own: the device scan walks the bus list that the bus scan built.
    static void Enumerate() {
        usb_init();
        usb_find_busses();
        usb_find_devices();
    }
    // The record belongs to the library, and a later enumeration may free it. Look it up again
    // after a rescan instead of keeping the pointer across an unplug.
    static struct usb_device* Find(const char* bus, const char* dev) {
        for (struct usb_bus* b = usb_get_busses(); b; b = b->next)
            for (struct usb_device* d = b->devices; d; d = d->next)
                if (std::string(b->dirname) == bus && std::string(d->filename) == dev)
                    return d;
        return nullptr;
    }
};

TEST_F(VlogFrontTest, TheLoggerAndARootHub) {
    Enumerate();
    struct usb_bus* bus = usb_get_busses();
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus, usb_busses);
    EXPECT_STREQ(bus->dirname, "001");
    EXPECT_EQ(bus->next, nullptr);
    struct usb_device* hub = bus->devices;
    ASSERT_NE(hub, nullptr);
    EXPECT_STREQ(hub->filename, "001");
    EXPECT_EQ(hub->descriptor.idVendor, 0x1D6B);
    struct usb_device* logger = hub->next;
    ASSERT_NE(logger, nullptr);
    EXPECT_STREQ(logger->filename, "002");
    EXPECT_EQ(logger->bus, bus);
    EXPECT_EQ(logger->descriptor.idVendor, 0x04D8);
    EXPECT_EQ(logger->descriptor.idProduct, 0xFFFD);
    // 18 bytes is the length the USB standard gives a device descriptor.
    EXPECT_EQ(logger->descriptor.bLength, 18);
    EXPECT_EQ(logger->descriptor.bNumConfigurations, 1);
    ASSERT_NE(logger->config, nullptr);
    EXPECT_EQ(logger->config->bConfigurationValue, 1);
    // The device number agrees with the node's name, "002".
    EXPECT_EQ(logger->devnum, 2);
    EXPECT_EQ(logger->next, nullptr);
}

TEST_F(VlogFrontTest, EnumeratingAgainKeepsRecordsOfDevicesStillThere) {
    Enumerate();
    struct usb_device* first = Find("001", "002");
    ASSERT_NE(first, nullptr);
    // Both scans return the number of changes they found, so 0 means nothing came or went. The
    // unchanged pointer below then shows that the record itself was kept, not rebuilt.
    EXPECT_EQ(usb_find_busses(), 0);
    EXPECT_EQ(usb_find_devices(), 0);
    EXPECT_EQ(Find("001", "002"), first);
    EXPECT_EQ(vlog::Stats().recordsFreed, 0);
}

TEST_F(VlogFrontTest, EnumeratingAgainFreesRecordsOfVanishedDevices) {
    Enumerate();
    struct usb_device* record = Find("001", "002");
    ASSERT_NE(record, nullptr);
    vlog::Device().Unplug();
    // One change, the logger's going; the root hub stays, so a single record is freed.
    EXPECT_EQ(usb_find_devices(), 1);
    EXPECT_EQ(Find("001", "002"), nullptr);
    EXPECT_EQ(vlog::Stats().recordsFreed, 1);
    // A program that kept the record would now open freed memory: caught and counted.
    EXPECT_EQ(usb_open(record), nullptr);
    EXPECT_EQ(vlog::Stats().staleRecordUses, 1);
    vlog::Device().Replug();
    // Plugging in again lists nothing by itself: the scan has to run before Find sees the logger,
    // and it is the newly found record that gets opened.
    usb_find_devices();
    struct usb_device* again = Find("001", "002");
    ASSERT_NE(again, nullptr);
    usb_dev_handle* h = usb_open(again);
    ASSERT_NE(h, nullptr);
    char b[2];
    // A successful control transfer returns the number of bytes moved, here the two asked for.
    EXPECT_EQ(usb_control_msg(h, 0xC0, 41, 0, 0, b, 2, 500), 2);
    usb_close(h);
}

TEST_F(VlogFrontTest, OpeningANodeThatIsGoneStillGivesAHandle) {
    Enumerate();
    struct usb_device* record = Find("001", "002");
    vlog::Device().Unplug(); // no enumeration since: the record is still listed
    usb_dev_handle* h = usb_open(record);
    ASSERT_NE(h, nullptr);
    char b[8];
    // The open hides the missing node, so a caller learns of it at the first transfer, as -EBADF.
    // Closing such a handle still succeeds.
    EXPECT_EQ(usb_control_msg(h, 0xC0, 26, 0, 0, b, 8, 500), -EBADF);
    EXPECT_EQ(usb_close(h), 0);
}

TEST_F(VlogFrontTest, UnpluggedUnderAnOpenHandle) {
    Enumerate();
    usb_dev_handle* h = usb_open(Find("001", "002"));
    ASSERT_NE(h, nullptr);
    char b[8];
    EXPECT_EQ(usb_control_msg(h, 0xC0, 26, 0, 0, b, 8, 500), 8);
    vlog::Device().Unplug();
    // Here the node existed when the handle was opened, so the loss shows as -ENODEV, not the
    // -EBADF of a node already gone at opening.
    EXPECT_EQ(usb_control_msg(h, 0xC0, 26, 0, 0, b, 8, 500), -ENODEV);
    vlog::Device().Replug(); // a new plug: the old handle stays dead
    EXPECT_EQ(usb_control_msg(h, 0xC0, 26, 0, 0, b, 8, 500), -ENODEV);
    EXPECT_NE(std::string(usb_strerror()).find("No such device"), std::string::npos);
    usb_close(h);
}

TEST_F(VlogFrontTest, FailedOpens) {
    Enumerate();
    // The next two opens fail and the third works. The counters below keep them apart: failed
    // opens do not count as opens, so opens and closes match at 1.
    vlog::Device().FailNextOpens(2);
    EXPECT_EQ(usb_open(Find("001", "002")), nullptr);
    EXPECT_EQ(usb_open(Find("001", "002")), nullptr);
    usb_dev_handle* h = usb_open(Find("001", "002"));
    EXPECT_NE(h, nullptr);
    usb_close(h);
    EXPECT_EQ(vlog::Stats().failedOpens, 2);
    EXPECT_EQ(vlog::Stats().opens, 1);
    EXPECT_EQ(vlog::Stats().closes, 1);
}

TEST_F(VlogFrontTest, SetConfigurationAndRefusals) {
    Enumerate();
    usb_dev_handle* h = usb_open(Find("001", "002"));
    ASSERT_NE(h, nullptr);
    // Type 0x00 with request 9 is the standard SET_CONFIGURATION. Value 1 is the logger's one
    // configuration; value 2, further down, is refused with a stall, -EPIPE.
    EXPECT_EQ(usb_control_msg(h, 0x00, 9, 1, 0, nullptr, 0, 100), 0);
    EXPECT_EQ(usb_set_configuration(h, 1), 0);
    EXPECT_EQ(usb_control_msg(h, 0x00, 9, 2, 0, nullptr, 0, 100), -EPIPE);
    EXPECT_EQ(usb_control_msg(h, 0xC0, 200, 0, 0, nullptr, 0, 100), -EPIPE);
    // The planned failure applies to whichever request comes next, once.
    vlog::Device().FailNext(vlog::kAnyRequest, 1, vlog::kTimedOut);
    char b[2];
    EXPECT_EQ(usb_control_msg(h, 0xC0, 41, 0, 0, b, 2, 500), -ETIMEDOUT);
    EXPECT_EQ(usb_device(h), Find("001", "002"));
    usb_close(h);
    // Five transfers: three settings of the configuration, the refused request 200 and the
    // timed-out 41. Refused and failed ones are logged too; opening, closing and usb_device are
    // not.
    EXPECT_EQ(vlog::Log().size(), 5u);
}

// The log keeps the last transfers up to its limit, in order; 0 keeps none.
TEST_F(VlogFrontTest, TheLogKeepsTheLastTransfersUpToItsLimit) {
    Enumerate();
    usb_dev_handle* h = usb_open(Find("001", "002"));
    ASSERT_NE(h, nullptr);
    char b[2];
    // The loop number travels as the request's value, so each log entry tells which send it came
    // from.
    auto send = [&](int from, int count) {
        for (int i = from; i < from + count; ++i)
            usb_control_msg(h, 0xC0, 41, i, 0, b, 2, 500);
    };
    vlog::SetLogLimit(3);
    // Values 0 to 9 go out and the limit of 3 leaves 7, 8 and 9.
    send(0, 10);
    ASSERT_EQ(vlog::Log().size(), 3u);
    EXPECT_EQ(vlog::Log()[0].value, 7);
    EXPECT_EQ(vlog::Log().back().value, 9);
    EXPECT_EQ(vlog::LogOf(41).size(), 3u);
    usb_close(h);
    vlog::Reset(); // the limit stays
    Enumerate();
    h = usb_open(Find("001", "002"));
    ASSERT_NE(h, nullptr);
    send(20, 4);
    ASSERT_EQ(vlog::Log().size(), 3u);
    // 20 to 23 were sent and 21 is the oldest left, so the limit of 3 outlived the reset.
    EXPECT_EQ(vlog::Log()[0].value, 21);
    // Lowering the limit trims what is already logged, at once and not at the next transfer.
    vlog::SetLogLimit(0);
    EXPECT_TRUE(vlog::Log().empty());
    send(30, 2);
    EXPECT_TRUE(vlog::Log().empty());
    // Raising the limit brings nothing back: the two sends made at 0 are lost, and 40 and 41 are
    // what is counted.
    vlog::SetLogLimit(100);
    send(40, 2);
    EXPECT_EQ(vlog::Log().size(), 2u);
    usb_close(h);
}

TEST_F(VlogFrontTest, BussesAppearAndVanish) {
    // Bus 3 and device 4 show up as "003" and "004", and the new bus gets a root hub of its own at
    // "001".
    vlog::AddDevice(3, 4);
    Enumerate();
    ASSERT_NE(Find("003", "004"), nullptr);
    ASSERT_NE(Find("003", "001"), nullptr);
    vlog::Reset(); // the front forgets everything
    EXPECT_EQ(usb_get_busses(), nullptr);
    // The reset dropped the added device as well as the lists, so a new enumeration finds the
    // default logger on bus "001" but nothing at "003".
    Enumerate();
    EXPECT_EQ(Find("003", "004"), nullptr);
    EXPECT_NE(Find("001", "002"), nullptr);
}

} // namespace
