#pragma once
// What a logger request gives back: its decoded reply, or the reason it has none. A
// DeviceResult<T> is a std::optional<T> (test it, dereference it, value_or it) that also
// carries the failure; a DeviceStatus is the same for requests without a reply.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

enum class DeviceError {
    None,
    NoDevice,          // no logger was found on the busses
    OpenFailed,        // the logger was found but could not be opened
    UsbError,          // the transfer failed (usbCode holds libusb's negative result)
    ReconfigureFailed, // the transfer failed and so did the recovery step
    ShortReply,        // fewer bytes arrived than were asked for
    LongReply,         // more bytes were reported than were asked for
};

struct DeviceFailure {
    DeviceError error = DeviceError::None;
    uint8_t request = 0;  // bRequest of the failed transfer
    int usbCode = 0;      // libusb's result of the failed transfer (negative), else 0
    int expected = 0;     // bytes asked for
    int received = 0;     // bytes reported (ShortReply, LongReply)
    uint8_t loggerCode = 0; // the logger's error code when a caller asked for it, else 0

    bool Failed() const { return error != DeviceError::None; }
    // One line for logs and the command line, e.g. "request 23: 3 of 128 bytes arrived".
    std::string Describe() const;
};

template <class T>
class DeviceResult : public std::optional<T> {
public:
    DeviceResult(T value) : std::optional<T>(std::move(value)) {}
    DeviceResult(const DeviceFailure& why) : failure_(why) {
        if (!failure_.Failed())
            failure_.error = DeviceError::UsbError;
    }
    const DeviceFailure& failure() const { return failure_; }

private:
    DeviceFailure failure_;
};

class DeviceStatus {
public:
    DeviceStatus() = default; // success
    DeviceStatus(const DeviceFailure& why) : failure_(why) {
        if (!failure_.Failed())
            failure_.error = DeviceError::UsbError;
    }
    // Not explicit: it stands where the requests used to return a plain bool.
    operator bool() const { return !failure_.Failed(); }
    const DeviceFailure& failure() const { return failure_; }

private:
    DeviceFailure failure_;
};
