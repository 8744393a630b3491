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
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct usb_dev_handle;
struct usb_device;

enum UsbResult {
    UsbOpenFailed = 0,
    UsbNoDevice = 3,
    UsbOk = 4,
    UsbReconfigureFailed = 5,
    UsbRetryFailed = 6,
};

// Where a logger is on the busses: libusb 0.1's bus dirname and device filename.
struct UsbPlace {
    std::string bus, device; // "001", "002"
    bool operator==(const UsbPlace& o) const { return bus == o.bus && device == o.device; }
    std::string Text() const { return bus + "-" + device; } // "001-002"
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

    // Searches the busses for a logger and remembers the first one found (or the one the
    // chooser takes).
    bool FindDevice();
    bool HasDevice() const { return !busName.empty(); }
    // Searches the busses like FindDevice, but sends nothing to the logger: what a program
    // does before it may talk to it (see LoggerAccess.h). A chooser may send its own reads.
    bool Locate();
    // Every logger on the busses, in bus and device order; nothing is sent, nothing kept.
    std::vector<UsbPlace> Loggers();
    // Remembers this place as the link's logger without a word to it.
    void UsePlace(const UsbPlace& place);
    // Forgets the remembered logger: the next request searches (with the chooser).
    void Forget() { UsePlace(UsbPlace()); }
    UsbPlace Place() const { return {busName, deviceName}; }
    // The greeting a link gives the logger it found (SET_CONFIGURATION), for a place given by
    // UsePlace. Its outcome is not looked at.
    void Greet();
    // A place given by UsePlace that was not greeted yet.
    bool NeedsGreeting() const { return needsGreeting; }

    // Which of the loggers on the busses a search takes; nothing: none of them. Without a
    // chooser a search takes the first one. A link that keeps to one logger (a live run, a
    // command on a logger chosen by its serial number) sets one, so that a logger that went
    // away is never replaced by another one behind its back.
    using Chooser = std::function<std::optional<UsbPlace>(const std::vector<UsbPlace>& loggers)>;
    void SetChooser(Chooser chooser) { this->chooser = std::move(chooser); }
    const Chooser& CurrentChooser() const { return chooser; }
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
    // The search of FindDevice and Locate: remembers the logger taken (found) and returns its
    // record of the last enumeration, when there is one.
    struct usb_device* Choose(bool& found);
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
    bool needsGreeting = false;
    Chooser chooser;
    uint8_t buffer[kBufferSize] = {};
};

// Sets a link's chooser for the length of a scope and puts the one before it back after.
class ChooserScope {
public:
    ChooserScope(ArdoUSB& usb, ArdoUSB::Chooser chooser) : usb(usb), before(usb.CurrentChooser()) {
        if (chooser)
            usb.SetChooser(std::move(chooser));
    }
    ~ChooserScope() { usb.SetChooser(std::move(before)); }
    ChooserScope(const ChooserScope&) = delete;
    ChooserScope& operator=(const ChooserScope&) = delete;

private:
    ArdoUSB& usb;
    ArdoUSB::Chooser before;
};
