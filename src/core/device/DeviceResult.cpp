/*
 * Turns a DeviceFailure into one line of text, choosing by its error which of the numbers to show;
 * loggerCode is not among them.
 */
#include "device/DeviceResult.h"

std::string DeviceFailure::Describe() const {
    const std::string req = "request " + std::to_string(request) + ": ";
    switch (error) {
    case DeviceError::None:
        return {};
    case DeviceError::NoDevice:
        return "no logger found";
    case DeviceError::OpenFailed:
        return "the logger could not be opened";
    case DeviceError::UsbError:
        return req + "USB error " + std::to_string(usbCode);
    case DeviceError::ReconfigureFailed:
        return req + "USB error " + std::to_string(usbCode) + ", and the recovery failed";
    case DeviceError::ShortReply:
        return req + std::to_string(received) + " of " + std::to_string(expected) +
               " bytes arrived";
    case DeviceError::LongReply:
        return req + std::to_string(received) + " bytes reported, " + std::to_string(expected) +
               " asked for";
    }
    // Reached only when error holds a value outside the enumeration, as each named one returns
    // above.
    return {};
}
