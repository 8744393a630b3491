// ArdoUSB through the REAL libusb 0.1 (Debian's libusb-dev), with umockdev presenting the
// logger as /dev/bus/usb/001/002 (beside a root hub as 001/001) and answering its
// USBDEVFS_CONTROL ioctls from the virtual logger's device model. Runs under
// umockdev-wrapper (tests/e2e/CMakeLists.txt).
//
// Facts of the real library that this suite pins down:
//  - libusb 0.1 scans /dev/bus/usb and reads each node's descriptors with read();
//  - usb_control_msg is the USBDEVFS_CONTROL ioctl and returns -errno on failure;
//  - after the node is removed, a handle opened before keeps working (the kernel would fail
//    it with ENODEV: the model does that itself once it is unplugged);
//  - usb_open of a record whose node is gone returns a handle; its transfers fail with
//    -EBADF.
#include "device/ArdoUSB.h"
#include "device/Codec.h"

#include "ArdoUSBTransport.h"
#include "TypedRequests.h"
#include "VirtualLogger.h"

#include <gtest/gtest.h>
#include <umockdev.h>
#include <usb.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <linux/usbdevice_fs.h>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <vector>

namespace {

// The logger as udev and sysfs describe it. The node's content is what read() returns:
// device descriptor 04D8:FFFD, one configuration with one vendor-specific interface.
const char kLogger[] =
    "P: /devices/pci0000:00/0000:00:14.0/usb1/1-1\n"
    "N: bus/usb/001/002=1201100100000008D804FDFF0001010200010902120001010080320904000000FF000000\n"
    "E: DEVNAME=/dev/bus/usb/001/002\n"
    "E: DEVTYPE=usb_device\n"
    "E: DRIVER=usb\n"
    "E: PRODUCT=4d8/fffd/100\n"
    "E: TYPE=0/0/0\n"
    "E: BUSNUM=001\n"
    "E: DEVNUM=002\n"
    "E: MAJOR=189\n"
    "E: MINOR=1\n"
    "E: SUBSYSTEM=usb\n"
    "A: busnum=1\n"
    "A: devnum=2\n"
    "A: idVendor=04d8\n"
    "A: idProduct=fffd\n"
    "A: bcdDevice=0100\n"
    "A: speed=12\n"
    "A: dev=189:1\n";
const char kLoggerSysPath[] = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1";
const char kLoggerNode[] = "/dev/bus/usb/001/002";

// The root hub keeps the bus directory when the logger is gone, as on a real machine.
const char kRootHub[] =
    "P: /devices/pci0000:00/0000:00:14.0/usb1\n"
    "N: bus/usb/001/001=12010002090001406B1D020006060302010109021200010100E000090400000009000000\n"
    "E: DEVNAME=/dev/bus/usb/001/001\n"
    "E: DEVTYPE=usb_device\n"
    "E: DRIVER=usb\n"
    "E: PRODUCT=1d6b/2/606\n"
    "E: BUSNUM=001\n"
    "E: DEVNUM=001\n"
    "E: MAJOR=189\n"
    "E: MINOR=0\n"
    "E: SUBSYSTEM=usb\n"
    "A: busnum=1\n"
    "A: devnum=1\n"
    "A: idVendor=1d6b\n"
    "A: idProduct=0002\n"
    "A: dev=189:0\n";

// Answers the logger node's ioctls from vlog::Device(0). Runs on umockdev's worker thread
// while the test's thread waits in ioctl().
gboolean HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer) {
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    GError* error = nullptr;
    if (request == USBDEVFS_CONNECTINFO) {
        UMockdevIoctlData* s =
            umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_connectinfo), &error);
        if (!s) {
            g_clear_error(&error);
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return TRUE;
        }
        auto* info = reinterpret_cast<usbdevfs_connectinfo*>(s->data);
        info->devnum = static_cast<unsigned>(vlog::Device(0).Number());
        info->slow = 0;
        umockdev_ioctl_client_complete(client, 0, 0);
        umockdev_ioctl_data_unref(s);
        return TRUE;
    }
    if (request != USBDEVFS_CONTROL)
        return FALSE; // umockdev's own answer

    UMockdevIoctlData* s =
        umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_ctrltransfer), &error);
    if (!s) {
        g_clear_error(&error);
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return TRUE;
    }
    const usbdevfs_ctrltransfer t = *reinterpret_cast<usbdevfs_ctrltransfer*>(s->data);
    UMockdevIoctlData* d = nullptr;
    std::vector<uint8_t> stage(t.wLength);
    if (t.wLength > 0) {
        d = umockdev_ioctl_data_resolve(s, offsetof(usbdevfs_ctrltransfer, data), t.wLength,
                                        &error);
        if (!d) {
            g_clear_error(&error);
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            umockdev_ioctl_data_unref(s);
            return TRUE;
        }
        std::memcpy(stage.data(), d->data, t.wLength);
    }
    const int r = vlog::Device(0).Transfer(t.bRequestType, t.bRequest, t.wValue, t.wIndex,
                                           stage.data(), t.wLength, static_cast<int>(t.timeout));
    if (r > 0 && (t.bRequestType & 0x80) && d)
        std::memcpy(d->data, stage.data(), static_cast<size_t>(r));
    if (r < 0)
        umockdev_ioctl_client_complete(client, -1, -r);
    else
        umockdev_ioctl_client_complete(client, r, 0);
    if (d)
        umockdev_ioctl_data_unref(d);
    umockdev_ioctl_data_unref(s);
    return TRUE;
}

// The testbed with the root hub and the logger; plugging and unplugging the logger.
class Testbed {
public:
    Testbed() {
        testbed_ = umockdev_testbed_new();
        handler_ = umockdev_ioctl_base_new();
        g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(HandleIoctl), nullptr);
        GError* error = nullptr;
        if (!umockdev_testbed_add_from_string(testbed_, kRootHub, &error))
            Fail("root hub", error);
        Plug();
    }
    ~Testbed() {
        g_object_unref(handler_);
        g_object_unref(testbed_);
    }
    bool plugged() const { return plugged_; }

    // The node and sysfs entry appear, the ioctl handler is attached, the model is plugged.
    void Plug() {
        if (plugged_)
            return;
        GError* error = nullptr;
        if (!umockdev_testbed_add_from_string(testbed_, kLogger, &error))
            Fail("logger", error);
        if (attached_ && !umockdev_testbed_detach_ioctl(testbed_, kLoggerNode, &error))
            Fail("detach", error);
        if (!umockdev_testbed_attach_ioctl(testbed_, kLoggerNode, handler_, &error))
            Fail("attach", error);
        attached_ = true;
        plugged_ = true;
        if (!vlog::Device(0).Plugged())
            vlog::Device(0).Replug();
    }
    // The model stops answering (ENODEV on open handles) and the node and sysfs entry go.
    void Unplug(bool modelToo = true) {
        if (modelToo)
            vlog::Device(0).Unplug();
        umockdev_testbed_remove_device(testbed_, kLoggerSysPath);
        plugged_ = false;
    }

private:
    static void Fail(const char* what, GError* error) {
        ADD_FAILURE() << "umockdev " << what << ": " << (error ? error->message : "?");
        g_clear_error(&error);
    }
    UMockdevTestbed* testbed_ = nullptr;
    UMockdevIoctlBase* handler_ = nullptr;
    bool attached_ = false;
    bool plugged_ = false;
};

Testbed* g_testbed = nullptr;

class RealLibusbTest : public testing::Test {
protected:
    void SetUp() override {
        vlog::Reset();
        g_testbed->Plug();
        ASSERT_TRUE(vlog::Device(0).Plugged());
    }
    void TearDown() override { g_testbed->Plug(); }
    static vlog::Logger& logger() { return vlog::Device(0).logger(); }
    static struct usb_device* FindRecord(const char* bus, const char* dev) {
        usb_init();
        usb_find_busses();
        usb_find_devices();
        for (struct usb_bus* b = usb_get_busses(); b; b = b->next)
            for (struct usb_device* d = b->devices; d; d = d->next)
                if (std::string(b->dirname) == bus && std::string(d->filename) == dev)
                    return d;
        return nullptr;
    }
};

// ---------------------------------------------------------------- enumeration and open
TEST_F(RealLibusbTest, TheRealLibraryEnumeratesTheLogger) {
    struct usb_device* hub = FindRecord("001", "001");
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->descriptor.idVendor, 0x1D6B);
    struct usb_device* dev = FindRecord("001", "002");
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->descriptor.idVendor, 0x04D8);
    EXPECT_EQ(dev->descriptor.idProduct, 0xFFFD);
    EXPECT_EQ(dev->descriptor.bNumConfigurations, 1);
    EXPECT_EQ(dev->devnum, 2); // from USBDEVFS_CONNECTINFO, answered by the handler
    ASSERT_NE(dev->config, nullptr);
    EXPECT_EQ(dev->config->bConfigurationValue, 1);
    EXPECT_EQ(dev->config->interface->altsetting->bInterfaceClass, 0xFF);
}

TEST_F(RealLibusbTest, FindDeviceOpensAndReconfiguresThroughTheKernelInterface) {
    ArdoUSB usb;
    ASSERT_TRUE(usb.FindDevice());
    ASSERT_EQ(vlog::Log().size(), 1u);
    ExpectSetup(vlog::Log()[0], {0x00, 9, 1, 0, 0, 100});
}

// ---------------------------------------------------------------- every kind of request
TEST_F(RealLibusbTest, EveryTypedRequestArrivesWithItsExactSetupPacket) {
    for (const TypedCase& c : TypedRequestCases()) {
        SCOPED_TRACE(c.name);
        ArdoUSB usb;
        ASSERT_TRUE(usb.FindDevice());
        vlog::ClearLog();
        EXPECT_TRUE(c.op(usb));
        ASSERT_EQ(vlog::Log().size(), 1u);
        ExpectSetup(vlog::Log()[0], c.setup);
    }
}

TEST_F(RealLibusbTest, RepliesAndDataStagesCrossTheRealLibrary) {
    vlog::Device(0).logger().LoadDefaultScenario();
    ArdoUSB usb;
    EXPECT_EQ(usb.ReadFirmwareVersion(), 1027);

    // A chunked read: 300 bytes from the sample area in chunks of 128, 128 and 44.
    vlog::ClearLog();
    std::vector<uint8_t> out(300);
    ASSERT_TRUE(usb.ReadMemory(41, 300, out.data()));
    EXPECT_EQ(out, logger().Peek(41, 300));
    ASSERT_EQ(vlog::Log().size(), 3u);
    ExpectSetup(vlog::Log()[2], {0xC0, 23, 41 + 256, 44 << 8, 44, 1000});

    // Host-to-device: the clock is set, then read back.
    ASSERT_TRUE(usb.SetClockTime(0x09, 0x05, 0x14, 0x04));
    ASSERT_TRUE(usb.SetClockDate(0x28, 0x02, 0x19));
    const std::optional<ClockReading> c = usb.ReadClock();
    ASSERT_TRUE(c);
    EXPECT_EQ(std::vector<uint8_t>(c->raw, c->raw + 7),
              (std::vector<uint8_t>{0x09, 0x05, 0x14, 0x04, 0x28, 0x02, 0x19}));

    // Settings writes change the logger's settings block.
    ASSERT_TRUE(usb.WriteSettings(0xFE67, 112));
    EXPECT_EQ(logger().RateWord(), 0xFE67);
    EXPECT_EQ(logger().PressureUnit(), 112);

    // Live logging: samples accrue at 100 ms; a status block carries them.
    ASSERT_TRUE(usb.SetLogging(true));
    vlog::AdvanceTime(3000);
    const std::optional<StatusBlock> s = usb.ReadStatus();
    ASSERT_TRUE(s);
    EXPECT_EQ(vlog::Log().back().data[0], 3 * 30);
    EXPECT_EQ(s->sampleCount, 30);

    // The gauges follow the memory; the erase empties it.
    ASSERT_TRUE(usb.EraseMemory());
    const std::optional<GaugeReading> g = usb.ReadGauges();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->freeMemory, 131071u);
    EXPECT_EQ(g->rateWord, 0xFE67);
}

TEST_F(RealLibusbTest, ARefusedRequestIsRecoveredByTheReconfiguration) {
    ArdoUSB usb;
    ASSERT_TRUE(usb.FindDevice());
    vlog::ClearLog();
    vlog::Device(0).FailNext(34, 1); // EPIPE through the ioctl
    EXPECT_EQ(ArdoUSBTransport(usb).ControlIn(34, 0, 0, 7, 500), UsbOk);
    ASSERT_EQ(vlog::Log().size(), 3u);
    EXPECT_EQ(vlog::Log()[0].result, vlog::kStall);
    ExpectSetup(vlog::Log()[1], {0x00, 9, 1, 0, 0, 100});
    EXPECT_EQ(vlog::Log()[2].result, 7);
    vlog::Device(0).FailNext(5, 1);
    vlog::Device(0).FailReconfiguration(1);
    EXPECT_EQ(ArdoUSBTransport(usb).ControlOut(5, 1, 0, 1, 500), UsbReconfigureFailed);
    vlog::Device(0).FailNext(5, 2);
    EXPECT_EQ(ArdoUSBTransport(usb).ControlOut(5, 1, 0, 1, 500), UsbRetryFailed);
    EXPECT_TRUE(usb.HasDevice());
}

// ---------------------------------------------------------------- unplugging
TEST_F(RealLibusbTest, UnplugFailureReplugFoundAgain) {
    ArdoUSB usb;
    ASSERT_TRUE(usb.ReadGauges());
    g_testbed->Unplug();
    EXPECT_EQ(ArdoUSBTransport(usb).ControlIn(34, 0, 0, 7, 500), UsbOpenFailed);
    EXPECT_FALSE(usb.HasDevice());
    EXPECT_EQ(ArdoUSBTransport(usb).ControlIn(34, 0, 0, 7, 500), UsbNoDevice);
    EXPECT_FALSE(usb.ReadStatus());
    g_testbed->Plug();
    EXPECT_TRUE(usb.ReadGauges());
    EXPECT_TRUE(usb.HasDevice());
}

TEST_F(RealLibusbTest, AHandleOpenedBeforeTheRemovalKeepsWorkingUntilTheDeviceFailsIt) {
    struct usb_device* dev = FindRecord("001", "002");
    ASSERT_NE(dev, nullptr);
    usb_dev_handle* h = usb_open(dev);
    ASSERT_NE(h, nullptr);
    char b[8];
    g_testbed->Unplug(false); // only the node goes
    EXPECT_EQ(usb_control_msg(h, 0xC0, 26, 0, 0, b, 8, 500), 8);
    vlog::Device(0).Unplug(); // now the device fails what reaches it, as the kernel would
    EXPECT_EQ(usb_control_msg(h, 0xC0, 26, 0, 0, b, 8, 500), -ENODEV);
    usb_close(h);
}

TEST_F(RealLibusbTest, OpeningARecordWhoseNodeIsGoneGivesAHandleThatFailsWithEBADF) {
    struct usb_device* dev = FindRecord("001", "002");
    ASSERT_NE(dev, nullptr);
    g_testbed->Unplug();
    usb_dev_handle* h = usb_open(dev); // no enumeration since: the record is still valid
    ASSERT_NE(h, nullptr) << "Debian's usb_open returns a handle for a vanished node";
    char b[8];
    EXPECT_EQ(usb_control_msg(h, 0xC0, 26, 0, 0, b, 8, 500), -EBADF);
    usb_close(h);
}

TEST_F(RealLibusbTest, ALinkWhoseTransferFailsWithENODEVSearchesAgain) {
    ArdoUSB usb;
    ASSERT_TRUE(usb.FindDevice());
    vlog::Device(0).FailNext(21, 1, vlog::kNoDevice);
    EXPECT_FALSE(usb.ReadStatus());
    EXPECT_FALSE(usb.HasDevice());
    const int before = static_cast<int>(vlog::LogOf(9).size());
    EXPECT_TRUE(usb.ReadStatus());
    EXPECT_EQ(static_cast<int>(vlog::LogOf(9).size()), before + 1); // FindDevice ran
}

TEST_F(RealLibusbTest, TwoLinksEnumeratingInTurnWithTheDeviceVanishing) {
    // libusb frees the vanished logger's record when the dialog's link enumerates; the main
    // window's link must look the logger up again rather than open that record.
    ArdoUSB main, dialog;
    ASSERT_TRUE(main.ReadGauges());
    ASSERT_TRUE(dialog.ReadClock());
    g_testbed->Unplug();
    EXPECT_FALSE(dialog.ReadClock());
    EXPECT_FALSE(main.ReadGauges());
    g_testbed->Plug();
    EXPECT_TRUE(dialog.ReadClock());
    EXPECT_TRUE(main.ReadGauges());
    g_testbed->Unplug();
    EXPECT_FALSE(dialog.SetLogging(false));
    g_testbed->Plug();
    EXPECT_TRUE(main.ReadGauges());
    EXPECT_TRUE(dialog.ReadClock());
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const char* preload = std::getenv("LD_PRELOAD");
    if (!preload || !std::strstr(preload, "umockdev")) {
        std::fprintf(stderr, "run this under umockdev-wrapper\n");
        return 1;
    }
    Testbed testbed;
    g_testbed = &testbed;
    return RUN_ALL_TESTS();
}
