/*
 * Keeps the outcome of the latest open in one process-wide atomic and turns it into advice on
 * request, so advice must be fetched before another open replaces it.
 */
#include "device/UsbDriverState.h"
#include "i18n/Messages.h"
#include "i18n/Translate.h"

#include <atomic>

namespace {
// Starts as Usable, so there is no advice before the first open.
std::atomic<UsbDriverState> lastOpen{UsbDriverState::Usable};
}

UsbDriverState LastOpenDriverState() {
    return lastOpen.load();
}

void SetLastOpenDriverState(UsbDriverState state) {
    lastOpen.store(state);
}

const char* UsbDriverAdvice() {
    switch (LastOpenDriverState()) {
    case UsbDriverState::NoDriver: return kMsgNoWinUsbDriver;
    case UsbDriverState::InUse: return kMsgLoggerInUse;
    case UsbDriverState::Usable: break;
    }
    return nullptr;
}

wxString WithUsbDriverAdvice(const wxString& message) {
    const char* advice = UsbDriverAdvice();
    return advice ? message + "\n" + _(advice) : message;
}
