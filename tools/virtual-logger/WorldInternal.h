#pragma once
// Between the world (World.cpp) and the libusb front (UsbFront.cpp); not for tests.
#include "VirtualLogger.h"

#include <mutex>

namespace vlog::detail {

std::recursive_mutex& Mutex();
Counters& MutableStats();
void AppendLog(Transfer t);
// The device at bus/number, or null (root hubs are not devices of the world).
VirtualDevice* FindDevice(int bus, int number);
// The bus numbers that exist: 1 and every bus a device was added on, ascending.
std::vector<int> BusNumbers();
// The front registers how it forgets its records when the world is reset.
void SetFrontReset(void (*reset)());
// What the program's logger lock adds to the key of this process's loggers (the front's
// pulvane_vlog_identity): this process's own (`thisProcessOnly`), or the shared state file's.
std::string LockIdentity(bool& thisProcessOnly);

// Around one transfer that reaches `device`: in shared mode the state file's flock is held and
// the logger's state loaded for its length and written back after it; the test pause comes
// first.
class SharedTransfer {
public:
    explicit SharedTransfer(VirtualDevice& device);
    ~SharedTransfer();
    SharedTransfer(const SharedTransfer&) = delete;
    SharedTransfer& operator=(const SharedTransfer&) = delete;

private:
    VirtualDevice& device;
    bool shared = false;
};

} // namespace vlog::detail
