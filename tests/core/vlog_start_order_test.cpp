// The virtual logger set up from a global constructor, as its preloaded library and its Windows
// DLL set it up. On Linux the constructors of this file run before those of the libraries
// linked after it, so any piece of the logger that a global constructor of its own builds
// would be built after this file has set it up, and would undo it: the steady clock would be
// the manual one again (a live run gets no sample) and the logger's clock would be off by 30
// years. Built on first use, every piece keeps what was set before main().
#include "VirtualLogger.h"

#include <gtest/gtest.h>
#include <usb.h>

namespace {

constexpr int64_t kSourceMs = 5'000'000;
const vlog::DateTime kClock{2031, 7, 9, 12, 30, 0};

struct BeforeMain {
    int64_t secondsOf2000 = -1;      // ToSeconds(2000-01-01 00:00:01), asked before main()
    bool frontForgotRecords = false; // Reset() freed the enumeration made before main()
    int64_t nowAtMain = -1;
    vlog::DateTime clockAtMain;
};
BeforeMain& Seen() {
    static BeforeMain seen;
    return seen;
}

// Reads the state once main() has started, before any test resets it.
class LookAtMain : public testing::Environment {
public:
    void SetUp() override {
        Seen().nowAtMain = vlog::NowMs();
        Seen().clockAtMain = vlog::Device().logger().Clock();
        vlog::Reset();
    }
};

struct StartEarly {
    StartEarly() {
        usb_init();
        usb_find_busses();
        usb_find_devices();
        vlog::Reset();
        Seen().frontForgotRecords = usb_get_busses() == nullptr;
        vlog::SetTimeSource([] { return kSourceMs; });
        vlog::Device().logger().SetClock(kClock);
        Seen().secondsOf2000 = vlog::ToSeconds({2000, 1, 1, 0, 0, 1});
        testing::AddGlobalTestEnvironment(new LookAtMain);
    }
} g_startEarly;

} // namespace

TEST(VirtualLoggerStart, WhatAGlobalConstructorSetsUpIsKept) {
    EXPECT_EQ(Seen().secondsOf2000, 1);
    EXPECT_TRUE(Seen().frontForgotRecords);
    EXPECT_EQ(Seen().nowAtMain, kSourceMs);
    EXPECT_EQ(Seen().clockAtMain, kClock);
}
