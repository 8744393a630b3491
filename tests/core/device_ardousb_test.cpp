// ArdoUSB against the virtual logger: the exact wire traffic of every transfer kind and typed
// request, chunking, recovery, and finding the logger again.
#include "device/ArdoUSB.h"
#include "device/Codec.h"

#include "ArdoUSBTransport.h"
#include "TypedRequests.h"
#include "VirtualLogger.h"

#include <gtest/gtest.h>
#include <usb.h>

#include <functional>
#include <iterator>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace {

// The virtual logger is shared by all tests in the process, so each test starts from a reset one.
// A link is local to its test body and is destroyed before TearDown counts the open handles.
class ArdoUsbTest : public testing::Test {
protected:
    void SetUp() override { vlog::Reset(); }
    void TearDown() override { EXPECT_EQ(vlog::OpenHandles(), 0) << "a handle was left open"; }

    // A link that has found the logger, with the log cleared after its search.
    void Found(ArdoUSB& usb) {
        // A failing ASSERT_TRUE leaves only this helper, not the calling test. Clearing the log
        // drops the reconfiguration sent by the search, so Log()[0] is then the test's own first
        // transfer. The counters in Stats() keep running.
        ASSERT_TRUE(usb.FindDevice());
        vlog::ClearLog();
    }
    vlog::Logger& logger() { return vlog::Device().logger(); }
};

// ---------------------------------------------------------------- finding
TEST_F(ArdoUsbTest, FindDeviceReconfiguresTheLoggerOnce) {
    ArdoUSB usb;
    EXPECT_FALSE(usb.HasDevice());
    ASSERT_TRUE(usb.FindDevice());
    EXPECT_TRUE(usb.HasDevice());
    ASSERT_EQ(vlog::Log().size(), 1u);
    // Setup fields are given as request type, request, value, index, length and timeout. Type 0x00
    // with request 9 is the standard USB SET_CONFIGURATION, here selecting configuration 1.
    ExpectSetup(vlog::Log()[0], {0x00, 9, 1, 0, 0, 100});
    EXPECT_EQ(vlog::Log()[0].bus, "001");
    EXPECT_EQ(vlog::Log()[0].device, "002");
    EXPECT_EQ(vlog::Stats().enumerations, 1);
}

TEST_F(ArdoUsbTest, TheFirstOperationFindsTheLogger) {
    ArdoUSB usb;
    ASSERT_TRUE(usb.ReadGauges());
    ASSERT_EQ(vlog::Log().size(), 2u); // the reconfiguration of the search, then the request
    EXPECT_EQ(vlog::Log()[0].request, 9);
    EXPECT_EQ(vlog::Log()[1].request, 34);
    EXPECT_TRUE(usb.HasDevice());
}

// A link without a logger searches once for each operation and then gives up, so a logger plugged
// in later is found without any extra call. The list mixes raw transfers and typed requests
// because both must start with that search.
TEST_F(ArdoUsbTest, WithNoLoggerEveryOperationFailsWithoutATransferAndEnumeratesAgain) {
    vlog::RemoveAllDevices();
    ArdoUSB usb;
    std::vector<std::function<bool()>> ops = {
        [&] { return ArdoUSBTransport(usb).ControlIn(34, 0, 0, 7, 500) == UsbOk; },
        [&] { return ArdoUSBTransport(usb).ControlOut(5, 1, 0, 1, 500) == UsbOk; },
        [&] { return usb.ReadStatus().has_value(); },
        [&] {
            uint8_t b[4];
            return usb.ReadMemory(0, 4, b);
        },
        [&] { return ArdoUSBTransport(usb).PlainOut(27, 0, 0, 4, 500); },
        [&] { return usb.ReadErrorCode().has_value(); },
        [&] { return usb.ReadFirmwareVersion().has_value(); },
        [&] { return usb.SetClockTime(0, 0, 0, 0); },
        [&] { return usb.SetClockDate(1, 1, 0x24); },
        [&] { return usb.WriteSettings(0xF000, 98); },
    };
    int enumerations = vlog::Stats().enumerations;
    for (size_t i = 0; i < ops.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(ops[i]());
        // Exactly one more enumeration per operation: none would mean the link had stopped
        // looking, two that it searched again within the same call.
        EXPECT_EQ(vlog::Stats().enumerations, enumerations + 1);
        enumerations = vlog::Stats().enumerations;
    }
    EXPECT_EQ(ArdoUSBTransport(usb).ControlIn(34, 0, 0, 7, 500), UsbNoDevice);
    EXPECT_EQ(ArdoUSBTransport(usb).ControlOut(5, 0, 0, 1, 500), UsbNoDevice);
    EXPECT_TRUE(vlog::Log().empty());
    EXPECT_EQ(vlog::Stats().opens, 0);
    EXPECT_FALSE(usb.HasDevice());
}

// Both vendor and product must match. AddDevice without ids adds a logger, and the same link finds
// it on its next search although the previous one failed.
TEST_F(ArdoUsbTest, OtherDevicesAreNotTheLogger) {
    vlog::RemoveAllDevices();
    vlog::AddDevice(1, 2, 0x046D, 0xC52B); // a receiver
    vlog::AddDevice(1, 3, 0x04D8, 0x000A); // same vendor, other product
    ArdoUSB usb;
    EXPECT_FALSE(usb.FindDevice());
    EXPECT_TRUE(vlog::Log().empty());
    vlog::AddDevice(1, 4);
    EXPECT_TRUE(usb.FindDevice());
    EXPECT_EQ(vlog::Log().back().device, "004");
}

// The devices are added out of order on purpose. Bus 2 comes before 3 and 4, and on it device 3 is
// no logger, so device 4 wins over device 9.
TEST_F(ArdoUsbTest, OfSeveralLoggersTheFirstInBusThenDeviceOrderIsUsed) {
    vlog::RemoveAllDevices();
    vlog::AddDevice(3, 2);
    vlog::AddDevice(2, 9);
    vlog::AddDevice(2, 4);
    vlog::AddDevice(2, 3, 0x1234, 0x5678); // not a logger
    vlog::AddDevice(4, 2);
    ArdoUSB usb;
    ASSERT_TRUE(usb.ReadGauges());
    for (const vlog::Transfer& t : vlog::Log()) {
        EXPECT_EQ(t.bus, "002");
        EXPECT_EQ(t.device, "004");
    }
    // The busses and devices are listed in that order.
    std::vector<std::string> seen;
    // Walks the lists that libusb keeps after the link's search. Device 001 is listed on each bus
    // although the test never adds it, which is why the expected list is longer than the calls
    // above.
    for (struct usb_bus* b = usb_get_busses(); b; b = b->next)
        for (struct usb_device* d = b->devices; d; d = d->next)
            seen.push_back(std::string(b->dirname) + "/" + d->filename);
    EXPECT_EQ(seen, (std::vector<std::string>{"001/001", "002/001", "002/003", "002/004", "002/009",
                                              "003/001", "003/002", "004/001", "004/002"}));
}

// ---------------------------------------------------------------- exact setup packets
TEST_F(ArdoUsbTest, EveryTypedRequestSendsItsExactSetupPacket) {
    // The plain transfers every typed request is made of.
    const TypedCase plainTransfers[] = {
        {"ControlIn",
         [](ArdoUSB& u) {
             return ArdoUSBTransport(u).ControlIn(41, 0x1234, 0x5678, 2, 700) == UsbOk;
         },
         {0xC0, 41, 0x1234, 0x5678, 2, 700}},
        {"ControlOut",
         [](ArdoUSB& u) { return ArdoUSBTransport(u).ControlOut(12, 112, 0, 1, 500) == UsbOk; },
         {0x40, 12, 112, 0, 1, 500}},
        {"PlainOut",
         [](ArdoUSB& u) { return ArdoUSBTransport(u).PlainOut(28, 0x0101, 0x0024, 4, 500); },
         {0x40, 28, 0x0101, 0x0024, 4, 500}},
    };
    std::vector<TypedCase> cases = TypedRequestCases();
    cases.insert(cases.end(), std::begin(plainTransfers), std::end(plainTransfers));
    // Each case has a new link whose search is cleared from the log, so exactly one entry must
    // remain. A second entry would mean a recovery step or an extra request.
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.name);
        ArdoUSB usb;
        Found(usb);
        EXPECT_TRUE(c.op(usb));
        ASSERT_EQ(vlog::Log().size(), 1u);
        ExpectSetup(vlog::Log()[0], c.setup);
        EXPECT_GE(vlog::Log()[0].result, 0);
    }
}

// The rate word travels in the value field of request 4, the pressure unit in that of request 12.
// For 0x170 the unit sent is 0x70, which the logger then reports as 112.
TEST_F(ArdoUsbTest, WriteSettingsSendsRateThenPressureUnit) {
    ArdoUSB usb;
    Found(usb);
    EXPECT_TRUE(usb.WriteSettings(0xF000, 0x170)); // only the low byte of the unit goes
    ASSERT_EQ(vlog::Log().size(), 2u);
    ExpectSetup(vlog::Log()[0], {0x40, 4, 0xF000, 0, 1, 500});
    ExpectSetup(vlog::Log()[1], {0x40, 12, 0x70, 0, 1, 500});
    EXPECT_EQ(logger().RateWord(), 0xF000);
    EXPECT_EQ(logger().PressureUnit(), 112);
}

TEST_F(ArdoUsbTest, WriteSettingsStopsWhenTheRateIsRefused) {
    ArdoUSB usb;
    Found(usb);
    // Two failures are needed: the rate request is repeated once after a reconfiguration, so a
    // single refusal would be repaired and the pressure unit would still be sent.
    vlog::Device().FailNext(4, 2);
    EXPECT_FALSE(usb.WriteSettings(0xF000, 112));
    EXPECT_TRUE(vlog::LogOf(12).empty());
}

// Out requests carry their arguments in the value and index fields and take no data from the
// caller. The data stage is therefore filled from the link's own buffer, with whatever the last
// reply left there.
TEST_F(ArdoUsbTest, OutRequestsCarryTheBufferAsItStands) {
    ArdoUSB usb;
    Found(usb);
    const std::optional<ClockReading> c = usb.ReadClock(); // leaves its bytes in the buffer
    ASSERT_TRUE(c);
    // Four bytes, because the threshold request sends a data stage of that length; the comparison
    // below checks length and content together.
    std::vector<uint8_t> clock(c->raw, c->raw + 4);
    vlog::ClearLog();
    ASSERT_TRUE(usb.SetFlowOnThreshold(10, 2));
    EXPECT_EQ(vlog::Log()[0].data, clock);
}

// A reply shorter than asked is a failed transfer: the requests with the recovery step
// reconfigure and ask once more, the others fail, and nothing of an older reply is decoded.
TEST_F(ArdoUsbTest, AShortReplyIsAFailedTransfer) {
    const struct {
        const char* name;
        int request;
        int cuts;  // replies cut short in a row
        int bytes; // bytes that arrive of each
        std::function<bool(ArdoUSB&)> op;
        bool ok;
        size_t transfers; // of that request
    } cases[] = {
        {"version, once", 41, 1, 0, [](ArdoUSB& u) { return u.ReadFirmwareVersion() == 1027; },
         true, 2},
        {"version, twice", 41, 2, 1, [](ArdoUSB& u) { return u.ReadFirmwareVersion().has_value(); },
         false, 2},
        {"gauges, twice", 34, 2, 3, [](ArdoUSB& u) { return u.ReadGauges().has_value(); }, false,
         2},
        {"clock, twice", 26, 2, 7, [](ArdoUSB& u) { return u.ReadClock().has_value(); }, false, 2},
        {"error code, twice", 1, 2, 0, [](ArdoUSB& u) { return u.ReadErrorCode().has_value(); }, false, 2},
        {"status, once", 21, 1, 222, [](ArdoUSB& u) { return u.ReadStatus().has_value(); }, false,
         1},
        {"memory chunk", 23, 1, 127,
         [](ArdoUSB& u) {
             uint8_t b[300];
             return u.ReadMemory(0, 300, b);
         },
         false, 1},
    };
    // Recovery shows in the count of transfers: a request with that step is sent twice with one
    // reconfiguration between, the status and memory requests once with none. Hence the number of
    // reconfigurations is the number of transfers minus one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vlog::Reset();
        logger().SetLastError(9);
        ArdoUSB usb;
        Found(usb);
        // With a full clock reply in the buffer, a request that ignored the length of its own
        // reply would have plausible old bytes to decode and would wrongly succeed.
        ASSERT_TRUE(usb.ReadClock()); // an older reply in the buffer
        vlog::ClearLog();
        vlog::Device().ShortNext(c.request, c.cuts, c.bytes);
        EXPECT_EQ(c.op(usb), c.ok);
        EXPECT_EQ(vlog::LogOf(c.request).size(), c.transfers);
        EXPECT_EQ(vlog::LogOf(9).size(), c.transfers - 1); // the recovery step
        // A short reply does not mean that the device has gone, so the link keeps it.
        EXPECT_TRUE(usb.HasDevice());
    }
}

// A transfer result is the number of bytes moved, so 0 is a success here. Only a negative result
// or a count other than the one asked for is a failure.
TEST_F(ArdoUsbTest, AHostToDeviceRequestOfLengthZeroIsOk) {
    ArdoUSB usb;
    Found(usb);
    EXPECT_EQ(ArdoUSBTransport(usb).ControlOut(4, 0xF000, 0, 0, 500), UsbOk);
    ASSERT_EQ(vlog::Log().size(), 1u);
    EXPECT_EQ(vlog::Log()[0].length, 0);
    EXPECT_EQ(vlog::Log()[0].result, 0);
}

TEST_F(ArdoUsbTest, TheErrorCodeIsReturnedOrZero) {
    ArdoUSB usb;
    logger().SetLastError(7);
    EXPECT_EQ(usb.ReadErrorCode(), 7);
    // Both the request and its repeat have to fail. The result must then be empty, not 0, since 0
    // would read as a code.
    vlog::Device().FailNext(1, 2);
    EXPECT_FALSE(usb.ReadErrorCode()); // a failed request has no code to give
}

// ---------------------------------------------------------------- memory reads
std::vector<uint8_t> Counting() {
    // Memory content in which a misplaced chunk shows. Within 256 bytes the factor 7 gives each
    // byte another value, and the added high part shifts the next block by one: index 0 holds 0,
    // index 256 holds 1.
    std::vector<uint8_t> m(vlog::kMemorySize);
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    return m;
}

// A chunk holds at most 128 bytes, so 300 is read as 128 + 128 + 44. The value field carries the
// low 16 bits of the address; the index field carries the chunk length in its high byte and the
// upper address bits in its low byte.
TEST_F(ArdoUsbTest, ReadMemoryOf300BytesTakesThreeChunks) {
    ASSERT_TRUE(logger().SetMemory(Counting()));
    ArdoUSB usb;
    Found(usb);
    std::vector<uint8_t> out(300);
    ASSERT_TRUE(usb.ReadMemory(0x1234, 300, out.data()));
    ASSERT_EQ(vlog::Log().size(), 3u);
    ExpectSetup(vlog::Log()[0], {0xC0, 23, 0x1234, 128 << 8, 128, 1000});
    ExpectSetup(vlog::Log()[1], {0xC0, 23, 0x1234 + 128, 128 << 8, 128, 1000});
    ExpectSetup(vlog::Log()[2], {0xC0, 23, 0x1234 + 256, 44 << 8, 44, 1000});
    EXPECT_EQ(out, logger().Peek(0x1234, 300));
}

TEST_F(ArdoUsbTest, ReadMemoryOf129BytesTakesTwoChunks) {
    ASSERT_TRUE(logger().SetMemory(Counting()));
    ArdoUSB usb;
    Found(usb);
    std::vector<uint8_t> out(129);
    // The start address is 0x1FF7E, so the value field is 0xFF7E and the 1 above it goes into the
    // index. The second chunk is the single byte at 0x1FFFE.
    ASSERT_TRUE(usb.ReadMemory(0x1FFFF - 129, 129, out.data()));
    ASSERT_EQ(vlog::Log().size(), 2u);
    ExpectSetup(vlog::Log()[0], {0xC0, 23, 0xFF7E, (128 << 8) | 1, 128, 1000});
    ExpectSetup(vlog::Log()[1], {0xC0, 23, 0xFFFE, (1 << 8) | 1, 1, 1000});
    EXPECT_EQ(out, logger().Peek(0x1FFFF - 129, 129));
}

// Chunks are not split at the 64 KiB boundary. The first runs from 0xFFC0 across it with high byte
// 0; the second starts at 0xFFC0 + 128 = 0x10040 and is sent as value 0x0040 with high byte 1.
TEST_F(ArdoUsbTest, AChunkCrossing64KiBCarriesTheNewHighByteInTheNextChunk) {
    ASSERT_TRUE(logger().SetMemory(Counting()));
    ArdoUSB usb;
    Found(usb);
    std::vector<uint8_t> out(200);
    ASSERT_TRUE(usb.ReadMemory(0xFFC0, 200, out.data()));
    ASSERT_EQ(vlog::Log().size(), 2u);
    ExpectSetup(vlog::Log()[0], {0xC0, 23, 0xFFC0, (128 << 8) | 0, 128, 1000});
    ExpectSetup(vlog::Log()[1], {0xC0, 23, 0x0040, (72 << 8) | 1, 72, 1000});
    EXPECT_EQ(out, logger().Peek(0xFFC0, 200));
}

TEST_F(ArdoUsbTest, ReadMemoryOfTheWholeMemory) {
    ASSERT_TRUE(logger().SetMemory(Counting()));
    ArdoUSB usb;
    std::vector<uint8_t> out(vlog::kMemoryTop);
    ASSERT_TRUE(usb.ReadMemory(0, vlog::kMemoryTop, out.data()));
    EXPECT_EQ(out, logger().Peek(0, vlog::kMemoryTop));
    // Rounded up, so a last chunk of fewer than 128 bytes counts as well.
    EXPECT_EQ(vlog::LogOf(23).size(), (vlog::kMemoryTop + 127) / 128);
    EXPECT_EQ(vlog::Stats().opens, 2); // the search, then one open for all chunks
}

// A length of zero succeeds without using the destination, which is why a null pointer is allowed
// here.
TEST_F(ArdoUsbTest, ReadMemoryOfLengthZeroMakesNoTransfer) {
    ArdoUSB usb;
    Found(usb);
    EXPECT_TRUE(usb.ReadMemory(0, 0, nullptr));
    EXPECT_TRUE(vlog::Log().empty());
}

TEST_F(ArdoUsbTest, AFailedChunkEndsTheRead) {
    ArdoUSB usb;
    Found(usb);
    // One failure is enough, because memory chunks are not repeated. Of the three chunks that 300
    // bytes need, only the first is sent.
    vlog::Device().FailNext(23, 1);
    std::vector<uint8_t> out(300);
    EXPECT_FALSE(usb.ReadMemory(0, 300, out.data()));
    EXPECT_EQ(vlog::Log().size(), 1u); // no recovery step, no further chunk
    EXPECT_TRUE(usb.HasDevice());      // a refused transfer keeps the device
}

// ---------------------------------------------------------------- recovery
TEST_F(ArdoUsbTest, FailOnceThenSucceed) {
    ArdoUSB usb;
    Found(usb);
    vlog::Device().FailNext(34, 1);
    EXPECT_EQ(ArdoUSBTransport(usb).ControlIn(34, 0, 0, 7, 500), UsbOk);
    ASSERT_EQ(vlog::Log().size(), 3u);
    ExpectSetup(vlog::Log()[0], {0xC0, 34, 0, 0, 7, 500});
    EXPECT_LT(vlog::Log()[0].result, 0);
    ExpectSetup(vlog::Log()[1], {0x00, 9, 1, 0, 0, 100});
    ExpectSetup(vlog::Log()[2], {0xC0, 34, 0, 0, 7, 500});
    EXPECT_EQ(vlog::Log()[2].result, 7);
    EXPECT_EQ(vlog::LogOf(34).size(), 2u);
    EXPECT_EQ(vlog::LogOf(9).size(), 1u);
    EXPECT_EQ(vlog::Stats().opens, 2); // the search and the one request
}

// When the reconfiguration is refused too, the request is not repeated, and the code returned
// tells this case from a failed repeat. The device is kept, as a refusal does not show that it has
// gone.
TEST_F(ArdoUsbTest, ReconfigurationFailing) {
    ArdoUSB usb;
    Found(usb);
    vlog::Device().FailNext(5, 1);
    vlog::Device().FailReconfiguration(1);
    EXPECT_EQ(ArdoUSBTransport(usb).ControlOut(5, 1, 0, 1, 500), UsbReconfigureFailed);
    EXPECT_EQ(vlog::LogOf(5).size(), 1u);
    EXPECT_EQ(vlog::LogOf(9).size(), 1u);
    EXPECT_TRUE(usb.HasDevice());
}

// There is one repeat and no more: two refusals use up both attempts, with one reconfiguration
// between them. The device is kept, so the next request needs no new search.
TEST_F(ArdoUsbTest, RetryFailing) {
    ArdoUSB usb;
    Found(usb);
    vlog::Device().FailNext(5, 2);
    EXPECT_EQ(ArdoUSBTransport(usb).ControlOut(5, 1, 0, 1, 500), UsbRetryFailed);
    EXPECT_EQ(vlog::LogOf(5).size(), 2u);
    EXPECT_EQ(vlog::LogOf(9).size(), 1u);
    EXPECT_TRUE(usb.SetLogging(true)) << "the next request works again";
}

// The status request and the clock time request report their first failure straight away. Two
// failures therefore leave two log entries and no reconfiguration.
TEST_F(ArdoUsbTest, StatusAndPlainTransfersHaveNoRecoveryStep) {
    ArdoUSB usb;
    Found(usb);
    vlog::Device().FailNext(21, 1);
    EXPECT_FALSE(usb.ReadStatus());
    vlog::Device().FailNext(27, 1);
    EXPECT_FALSE(usb.SetClockTime(0, 0, 0, 0));
    EXPECT_EQ(vlog::Log().size(), 2u);
    EXPECT_TRUE(vlog::LogOf(9).empty());
}

// A failed open drops the remembered device but does not search within the same call. The next
// operation does that, and its reconfiguration is the one request 9 in the log.
TEST_F(ArdoUsbTest, FailingOpenForgetsTheDeviceAndTheNextOperationSearches) {
    ArdoUSB usb;
    Found(usb);
    vlog::Device().FailNextOpens(1);
    EXPECT_EQ(ArdoUSBTransport(usb).ControlIn(34, 0, 0, 7, 500), UsbOpenFailed);
    EXPECT_FALSE(usb.HasDevice());
    EXPECT_TRUE(vlog::Log().empty());
    EXPECT_TRUE(usb.ReadGauges());
    EXPECT_EQ(vlog::LogOf(9).size(), 1u); // FindDevice's reconfiguration
}

// ---------------------------------------------------------------- unplugging
TEST_F(ArdoUsbTest, UnplugFailureReplugFoundAgain) {
    ArdoUSB usb;
    ASSERT_TRUE(usb.ReadGauges());
    vlog::Device().Unplug();
    // The two codes show the state of the link. The first call still remembers the logger and
    // fails to open it; that makes it forget, so the second call searches and finds none.
    EXPECT_EQ(ArdoUSBTransport(usb).ControlIn(34, 0, 0, 7, 500), UsbOpenFailed);
    EXPECT_FALSE(usb.HasDevice());
    EXPECT_EQ(ArdoUSBTransport(usb).ControlIn(34, 0, 0, 7, 500), UsbNoDevice);
    vlog::Device().Replug(5); // back, under a new device number
    vlog::ClearLog();
    ASSERT_TRUE(usb.ReadGauges());
    EXPECT_EQ(vlog::Log().back().device, "005");
    EXPECT_TRUE(usb.HasDevice());
}

TEST_F(ArdoUsbTest, ADeviceGoneUnderItsHandleIsForgotten) {
    // Debian's usb_open returns a handle for a node that is gone; its transfers fail -EBADF.
    ArdoUSB usb;
    Found(usb);
    // Unlike a plain Unplug, the open still succeeds here and the loss shows only in the transfer.
    // The status request has no recovery step, so that transfer is the first log entry.
    vlog::Device().UnplugAtNextOpen();
    EXPECT_FALSE(usb.ReadStatus());
    EXPECT_EQ(vlog::Log()[0].result, vlog::kBadHandle);
    EXPECT_FALSE(usb.HasDevice());
    vlog::Device().Replug();
    EXPECT_TRUE(usb.ReadStatus());
}

// Whether the link forgets the device depends on the error code of the failed transfer. The gauge
// request would recover from one failure, so in the first loop the reconfiguration gets the same
// code; the status request in the second loop needs a single fault.
TEST_F(ArdoUsbTest, ENODEVAndEBADFForgetTheDeviceOtherFailuresDoNot) {
    for (int error : {vlog::kNoDevice, vlog::kBadHandle}) {
        SCOPED_TRACE(error);
        ArdoUSB usb;
        Found(usb);
        vlog::Device().FailNext(34, 1, error);
        vlog::Device().FailReconfiguration(1, error);
        EXPECT_EQ(ArdoUSBTransport(usb).ControlIn(34, 0, 0, 7, 500), UsbReconfigureFailed);
        EXPECT_FALSE(usb.HasDevice());
        int enumerations = vlog::Stats().enumerations;
        EXPECT_TRUE(usb.ReadGauges());
        // A higher count proves that the link searched again and did not reuse the device it had.
        EXPECT_GT(vlog::Stats().enumerations, enumerations);
    }
    for (int error : {vlog::kStall, vlog::kTimedOut}) {
        SCOPED_TRACE(error);
        ArdoUSB usb;
        Found(usb);
        vlog::Device().FailNext(21, 1, error);
        EXPECT_FALSE(usb.ReadStatus());
        EXPECT_TRUE(usb.HasDevice());
    }
}

TEST_F(ArdoUsbTest, TwoLinksEnumeratingInTurnWithADeviceVanishing) {
    // The main window's link and the settings dialog's link both found the logger. It is
    // unplugged; the dialog's link enumerates (libusb frees the vanished device's record);
    // the logger comes back; the main window's link must not use the freed record.
    ArdoUSB main, dialog;
    ASSERT_TRUE(main.ReadGauges());
    ASSERT_TRUE(dialog.ReadClock());
    vlog::Device().Unplug();
    EXPECT_FALSE(dialog.ReadClock());
    EXPECT_GE(vlog::Stats().recordsFreed, 1);
    vlog::Device().Replug(); // the same bus and device number
    // This link made no request while the logger was away, so it still remembers it. The bus and
    // device number are unchanged, so the remembered name opens again even though the old libusb
    // record has been freed.
    EXPECT_TRUE(main.ReadGauges());
    EXPECT_TRUE(dialog.ReadClock());
    vlog::Device().Unplug();
    EXPECT_FALSE(main.SetLogging(false));
    vlog::Device().Replug(7);         // back under a new number: each link's remembered name fails
    EXPECT_FALSE(dialog.ReadClock()); // once (UsbOpenFailed), and it searches next time
    EXPECT_TRUE(dialog.ReadClock());
    EXPECT_TRUE(main.ReadGauges()); // main forgot already at its failed SetLogging
    // Checked last, so it covers every request of both links above.
    EXPECT_EQ(vlog::Stats().staleRecordUses, 0);
}

// Five operations give five opens and five closes. The 300-byte read counts once although it takes
// three chunks, and taking the counters after Found leaves out the open of the search.
TEST_F(ArdoUsbTest, OpensAndClosesAroundEveryRequest) {
    ArdoUSB usb;
    Found(usb);
    const vlog::Counters before = vlog::Stats();
    usb.ReadGauges();
    usb.SetLogging(true);
    usb.ReadStatus();
    uint8_t b[300];
    usb.ReadMemory(0, 300, b);
    usb.SetClockDate(0x01, 0x01, 0x24);
    const vlog::Counters after = vlog::Stats();
    EXPECT_EQ(after.opens - before.opens, 5);
    EXPECT_EQ(after.closes - before.closes, 5);
}

TEST_F(ArdoUsbTest, TypedOperationsReportRefusals) {
    ArdoUSB usb;
    Found(usb);
    // A count of -1 keeps the fault on for every request that follows, so recovery cannot help and
    // each operation has to pass the refusal on to its caller.
    vlog::Device().FailNext(vlog::kAnyRequest, -1);
    EXPECT_FALSE(usb.SetLogging(true));
    EXPECT_FALSE(usb.SetAutoLogging(true));
    EXPECT_FALSE(usb.EraseMemory());
    EXPECT_FALSE(usb.SetFlowOnThreshold(1, 1));
    EXPECT_FALSE(usb.SetFlowOffThreshold(1, 1));
    EXPECT_FALSE(usb.WriteClockConfig(0, 171));
    EXPECT_FALSE(usb.ReadClock());
    EXPECT_FALSE(usb.ReadGauges());
    EXPECT_FALSE(usb.ReadFirmwareVersion());
    EXPECT_FALSE(usb.SetClockTime(0, 0, 0, 0));
    EXPECT_FALSE(usb.SetClockDate(1, 1, 0x24));
    EXPECT_TRUE(usb.HasDevice());
}

} // namespace

// ---------------------------------------------------------------- failure reasons
TEST_F(ArdoUsbTest, AFailedRequestCarriesItsReason) {
    struct Case {
        const char* name;
        std::function<void()> fault;
        DeviceError error;
        int usbCode, received;
    } cases[] = {
        // The recovery step repeats the transfer once: the fault lasts for both (and the
        // reconfiguration between them).
        {"reply longer than asked", [] { vlog::Device().FaultAt(1, vlog::FaultKind::Long, 3, 3); },
         DeviceError::LongReply, 0, 10},
        {"reply cut short", [] { vlog::Device().ShortNext(34, 2, 4); }, DeviceError::ShortReply,
         0, 4},
        {"stalled", [] { vlog::Device().FailNext(34, 2); }, DeviceError::UsbError, vlog::kStall,
         0},
        {"recovery refused",
         [] {
             // The USB code expected is that of the timed-out request itself, while the error
             // tells that the recovery step failed.
             vlog::Device().FailNext(34, 1, vlog::kTimedOut);
             vlog::Device().FailReconfiguration(1);
         },
         DeviceError::ReconfigureFailed, vlog::kTimedOut, 0},
        {"no logger", [] { vlog::RemoveAllDevices(); }, DeviceError::NoDevice, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vlog::Reset();
        ArdoUSB usb;
        // The link must not know the logger in the case without one. A link that remembers a
        // device fails at opening it, which is a different reason from finding none.
        if (c.error != DeviceError::NoDevice)
            Found(usb);
        c.fault();
        const DeviceResult<GaugeReading> r = usb.ReadGauges();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.failure().error, c.error);
        EXPECT_EQ(r.failure().usbCode, c.usbCode);
        EXPECT_EQ(r.failure().received, c.received);
        EXPECT_FALSE(r.failure().Describe().empty());
    }
    // A memory chunk reported longer than asked fails the read, as an Out request's reason.
    vlog::Reset();
    ArdoUSB usb;
    Found(usb);
    // The fault hits the second transfer, so the first chunk arrives whole. The second reports 129
    // bytes for 128 asked, and the read ends there: two memory requests are logged, and the third
    // chunk is not asked for.
    vlog::Device().FaultAt(2, vlog::FaultKind::Long, 1, 1);
    uint8_t bytes[300];
    const DeviceStatus s = usb.ReadMemory(0, 300, bytes);
    EXPECT_FALSE(s);
    EXPECT_EQ(s.failure().error, DeviceError::LongReply);
    EXPECT_EQ(s.failure().expected, 128);
    EXPECT_EQ(s.failure().received, 129);
    EXPECT_EQ(vlog::LogOf(vlog::kReqMemory).size(), 2u);
}
