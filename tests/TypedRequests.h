/*
 * Pairs named calls on ArdoUSB with the setup fields and the timeout expected of each. A suite can
 * walk the table, run a row's op on an ArdoUSB of its own and pass the transfer that was seen to
 * ExpectSetup with the row's setup. The op tells only whether the request succeeded, so the fields
 * are judged from the transfer. The rows hold no device and no state, which lets the same table
 * serve different back ends.
 */
#pragma once
// Every typed request of ArdoUSB with the exact setup packet it must put on the wire. The
// virtual logger suite and the suite through the real libusb run the same table.

#include "device/ArdoUSB.h"

#include "VirtualLogger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

// The first five fields are those of a USB control setup packet. A requestType of 0xC0 is a vendor
// request that reads from the device, 0x40 one that goes out to it.
struct Setup {
    uint8_t requestType, request;
    uint16_t value, index, length;
    // Not part of the packet: it is the wait given to the transfer, checked so that a changed
    // timeout shows up too.
    int timeout;
};

inline void ExpectSetup(const vlog::Transfer& t, const Setup& s) {
    EXPECT_EQ(t.requestType, s.requestType);
    EXPECT_EQ(t.request, s.request);
    EXPECT_EQ(t.value, s.value);
    EXPECT_EQ(t.index, s.index);
    EXPECT_EQ(t.length, s.length);
    EXPECT_EQ(t.timeout, s.timeout);
}

struct TypedCase {
    const char* name;
    std::function<bool(ArdoUSB&)> op; // true when the request succeeded
    Setup setup;
};

inline const std::vector<TypedCase>& TypedRequestCases() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<TypedCase> cases = {
        {"ReadErrorCode",
         [](ArdoUSB& u) { return u.ReadErrorCode().has_value(); },
         {0xC0, 1, 0, 0, 1, 500}},
        {"SetAutoLogging on",
         [](ArdoUSB& u) { return u.SetAutoLogging(true); },
         {0x40, 3, 2, 0, 1, 500}},
        {"SetAutoLogging off",
         [](ArdoUSB& u) { return u.SetAutoLogging(false); },
         {0x40, 3, 0, 0, 1, 500}},
        {"SetLogging on", [](ArdoUSB& u) { return u.SetLogging(true); }, {0x40, 5, 1, 0, 1, 500}},
        {"SetLogging off", [](ArdoUSB& u) { return u.SetLogging(false); }, {0x40, 5, 0, 0, 1, 500}},
        {"EraseMemory", [](ArdoUSB& u) { return u.EraseMemory(); }, {0x40, 13, 0, 0, 1, 500}},
        {"ReadStatus",
         [](ArdoUSB& u) { return u.ReadStatus().has_value(); },
         {0xC0, 21, 0, 0, 223, 100}},
        {"ReadClock",
         [](ArdoUSB& u) { return u.ReadClock().has_value(); },
         {0xC0, 26, 0, 0, 8, 500}},
        {"SetClockTime 14:05:09",
         [](ArdoUSB& u) { return u.SetClockTime(0x09, 0x05, 0x14, 0x04); },
         {0x40, 27, 0x0509, 0x0414, 4, 500}},
        {"SetClockDate 28 Feb 2019",
         [](ArdoUSB& u) { return u.SetClockDate(0x28, 0x02, 0x19); },
         {0x40, 28, 0x0228, 0x0019, 4, 500}},
        {"WriteClockConfig",
         [](ArdoUSB& u) { return u.WriteClockConfig(0, 171); },
         {0x40, 29, 171 * 256, 0, 2, 100}},
        {"SetFlowOnThreshold",
         [](ArdoUSB& u) { return u.SetFlowOnThreshold(1200, 7); },
         {0x40, 30, 1200, 7, 4, 500}},
        {"SetFlowOffThreshold",
         [](ArdoUSB& u) { return u.SetFlowOffThreshold(300, 65535); },
         {0x40, 31, 300, 65535, 4, 500}},
        {"ReadGauges",
         [](ArdoUSB& u) { return u.ReadGauges().has_value(); },
         {0xC0, 34, 0, 0, 7, 500}},
        {"ReadFirmwareVersion",
         [](ArdoUSB& u) { return u.ReadFirmwareVersion().has_value(); },
         {0xC0, 41, 0, 0, 2, 500}},
        {"ReadMemory 41 at 0",
         [](ArdoUSB& u) {
             // Exactly the 41 bytes asked for. The count appears twice in the request: as length,
             // and in the high byte of index, 41 * 256 = 10496.
             uint8_t b[41];
             return u.ReadMemory(0, 41, b);
         },
         {0xC0, 23, 0, (41 << 8) | 0, 41, 1000}},
        // The address's bit 16 goes in the low byte of wIndex.
        {"ReadMemory 41 at 0x10000",
         [](ArdoUSB& u) {
             // 0x10000 does not fit the 16-bit value, which is therefore 0; index becomes 10496 +
             // 1 = 10497.
             uint8_t b[41];
             return u.ReadMemory(0x10000, 41, b);
         },
         {0xC0, 23, 0, (41 << 8) | 1, 41, 1000}},
    };
    return cases;
}
