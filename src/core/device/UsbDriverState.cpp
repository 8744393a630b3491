#include "device/UsbDriverState.h"

#include <atomic>

namespace {
std::atomic<UsbDriverState> lastOpen{UsbDriverState::Usable};
}

UsbDriverState LastOpenDriverState() {
    return lastOpen.load();
}

void SetLastOpenDriverState(UsbDriverState state) {
    lastOpen.store(state);
}
