#pragma once
// The link to one Pulvane logger over libusb 0.1. Every request finds the logger (when none
// is remembered), opens it, makes one control transfer on endpoint 0 and closes it again, so
// the logger can be unplugged between any two requests. Nothing here shows a message.
//
// Callers see typed requests only: an In request returns its decoded reply or nothing, an
// Out request whether the logger took it. A reply shorter than asked is a failed transfer, so
// only bytes that arrived are ever decoded. The raw transfers and the transfer buffer stay
// inside the link.

#include "device/Codec.h"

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
    static constexpr uint16_t kVendorId = 0x04D8;
    static constexpr uint16_t kProductId = 0xFFFD;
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
    // The remembered logger's place on the busses ("001-002"); empty when none is remembered.
    std::string DeviceKey() const;

    // Typed logger requests.
    uint8_t ReadErrorCode(); // 0 when the request fails
    bool SetAutoLogging(bool on);
    bool WriteSettings(uint16_t rateWord, int pressureUnit);
    bool SetLogging(bool on);
    bool EraseMemory();
    std::optional<StatusBlock> ReadStatus();
    bool ReadMemory(uint32_t address, uint32_t length, uint8_t* destination);
    std::optional<ClockReading> ReadClock();
    bool SetClockTime(uint8_t seconds, uint8_t minutes, uint8_t hours, uint8_t byte3);
    bool SetClockDate(uint8_t day, uint8_t month, uint8_t year);
    bool WriteClockConfig(uint8_t first, uint8_t second);
    bool SetFlowOnThreshold(uint16_t level, uint16_t delay);
    bool SetFlowOffThreshold(uint16_t level, uint16_t delay);
    std::optional<GaugeReading> ReadGauges();
    std::optional<uint16_t> ReadFirmwareVersion();

private:
    // Tests of the transport's mechanics reach the raw transfers through this.
    friend class ArdoUSBTransport;

    enum class Acquired { NoDevice, OpenFailed, Open };
    // The prologue of every request: search when no logger is remembered, then open it.
    Acquired Acquire();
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

    usb_dev_handle* handle = nullptr;
    // The device found, remembered by its bus and device names: libusb 0.1 frees device
    // records of vanished devices whenever anyone enumerates, so no record pointer is kept.
    std::string busName;
    std::string deviceName;
    uint8_t buffer[kBufferSize] = {};
};
