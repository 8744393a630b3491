#pragma once
// The link to one Pulvane logger over libusb 0.1. Every request finds the logger (when none
// is remembered), opens it, makes one control transfer on endpoint 0 and closes it again, so
// the logger can be unplugged between any two requests. Nothing here shows a message.
//
// Callers see typed requests only: an In request returns its decoded reply or the failure
// with its reason, an Out request whether the logger took it (with the reason when not). A
// reply shorter or longer than asked is a failed transfer, so only bytes that arrived as
// asked are ever decoded. The raw transfers and the transfer buffer stay inside the link; the
// one exception is ReadMemory, which fills the caller's array for the download's decoder.

#include "device/Codec.h"
#include "device/DeviceResult.h"
#include "device/Requests.h"

#include <cstdint>
#include <optional>
#include <string>

struct usb_dev_handle;
struct usb_device;

enum UsbResult {
    UsbOpenFailed = 0,
    UsbNoDevice = 3,
    UsbOk = 4,
    UsbReconfigureFailed = 5,
    UsbRetryFailed = 6,
};

class ArdoUSB {
public:
    static constexpr uint16_t kVendorId = wire::kVendorId;
    static constexpr uint16_t kProductId = wire::kProductId;
    static constexpr int kBufferSize = 256; // at least the 223-byte status block

    ArdoUSB();
    virtual ~ArdoUSB();
    ArdoUSB(const ArdoUSB&) = delete;
    ArdoUSB& operator=(const ArdoUSB&) = delete;

    // Searches the busses for a logger and remembers the first one found.
    bool FindDevice();
    bool HasDevice() const { return !busName.empty(); }
    // Searches the busses like FindDevice, but sends nothing to the logger: what a program
    // does before it may talk to it (see LoggerAccess.h).
    bool Locate();
    // The remembered logger's place on the busses ("001-002"), followed by the virtual
    // logger's identity when it is one ("001-002-vlog-1234"); empty when none is remembered.
    std::string DeviceKey() const;
    // The remembered logger is a virtual one that no other process can reach.
    bool DeviceOfThisProcessOnly() const;

    // Typed logger requests.
    DeviceResult<uint8_t> ReadErrorCode();
    DeviceStatus SetAutoLogging(bool on);
    DeviceStatus WriteSettings(uint16_t rateWord, int pressureUnit);
    DeviceStatus SetLogging(bool on);
    DeviceStatus EraseMemory();
    DeviceResult<StatusBlock> ReadStatus();
    // Fills destination[0, length) chunk by chunk; on failure its content is undefined.
    DeviceStatus ReadMemory(uint32_t address, uint32_t length, uint8_t* destination);
    DeviceResult<ClockReading> ReadClock();
    DeviceStatus SetClockTime(uint8_t seconds, uint8_t minutes, uint8_t hours, uint8_t byte3);
    DeviceStatus SetClockDate(uint8_t day, uint8_t month, uint8_t year);
    DeviceStatus WriteClockConfig(uint8_t first, uint8_t second);
    DeviceStatus SetFlowOnThreshold(uint16_t level, uint16_t delay);
    DeviceStatus SetFlowOffThreshold(uint16_t level, uint16_t delay);
    DeviceResult<GaugeReading> ReadGauges();
    DeviceResult<uint16_t> ReadFirmwareVersion();

private:
    // Tests of the transport's mechanics reach the raw transfers through this.
    friend class ArdoUSBTransport;

    enum class Acquired { NoDevice, OpenFailed, Open };
    // The prologue of every request: search when no logger is remembered, then open it.
    Acquired Acquire(uint8_t request);
    // Whether a transfer's result is a complete reply (In) or an accepted request (Out);
    // notes the reason when it is not.
    bool Completed(int requestType, uint8_t request, int result, uint16_t length);
    bool Open();
    void Close();
    bool Reconfigure();
    struct usb_device* LookUpRemembered();
    // One usb_control_msg on the open handle with the buffer as data stage; a result of
    // -ENODEV or -EBADF (the device is gone) makes the link forget its device.
    int Transfer(int requestType, uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                 int timeoutMs);
    UsbResult Control(int requestType, uint8_t request, uint16_t value, uint16_t index,
                      uint16_t length, int timeoutMs);

    // Raw transfers. ControlIn and ControlOut recover once (reconfigure and repeat); the
    // plain transfer and the status read do not.
    UsbResult ControlIn(uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                        int timeoutMs);
    UsbResult ControlOut(uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                         int timeoutMs);
    bool PlainOut(uint8_t request, uint16_t value, uint16_t index, uint16_t length, int timeoutMs);
    const uint8_t* ReadStatusBytes();

    // Why the last raw transfer failed; the typed requests hand it to their callers.
    DeviceFailure lastFailure;
    DeviceStatus Outcome(UsbResult r) const;
    void NoteFailure(DeviceError error, uint8_t request, int usbCode, int expected,
                     int received);

    usb_dev_handle* handle = nullptr;
    // The device found, remembered by its bus and device names: libusb 0.1 frees device
    // records of vanished devices whenever anyone enumerates, so no record pointer is kept.
    std::string busName;
    std::string deviceName;
    uint8_t buffer[kBufferSize] = {};
};
