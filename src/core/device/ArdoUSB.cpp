// The USB transport and the typed logger requests on libusb 0.1.
//
// Two facts of the real library shape this file:
//  - libusb 0.1 frees the records of vanished devices whenever anyone enumerates again, and
//    the main window and the settings dialog each have a link. So a link never keeps a
//    `struct usb_device *`: it remembers the bus dirname and device filename of the logger it
//    found and looks the record up again (a fresh enumeration) right before each open.
//  - Debian's usb_open returns a handle even when the node is gone; the first transfer then
//    fails with -ENODEV or -EBADF. A link whose transfer fails that way forgets its device,
//    so that its next operation searches again and finds a replugged logger.
#include "device/ArdoUSB.h"
#include "device/Codec.h"
#include "device/Requests.h"

#include <usb.h>

#include <cerrno>
#include <cstring>

namespace {
using namespace wire;

// How long each request may take; the virtual logger records them (tests/TypedRequests.h).
constexpr int kReconfigureTimeoutMs = 100;
constexpr int kStatusTimeoutMs = 100;
constexpr int kRequestTimeoutMs = 500;
constexpr int kMemoryTimeoutMs = 1000;
constexpr int kClockConfigTimeoutMs = 100;

// Matches by vendor and product id only. With several loggers attached, the searches below take
// the first one enumerated.
bool IsLogger(const struct usb_device* dev) {
    return dev->descriptor.idVendor == ArdoUSB::kVendorId &&
           dev->descriptor.idProduct == ArdoUSB::kProductId;
}

// A transfer whose failure says the device is gone, not that it refused.
bool DeviceGone(int result) {
    // libusb 0.1 returns negative errno values on Linux. Other failures, such as a timeout, leave
    // the device remembered.
    return result == -ENODEV || result == -EBADF;
}

// The order matters: the library is initialised first, and devices are looked for on the busses
// found just before. Any usb_device pointer obtained earlier must be treated as dead after this
// call.
void Enumerate() {
    usb_init();
    usb_find_busses();
    usb_find_devices();
}
} // namespace

ArdoUSB::ArdoUSB() = default;

ArdoUSB::~ArdoUSB() {
    Close();
}

// ----------------------------------------------------------------------- finding and opening
std::vector<UsbPlace> ArdoUSB::Loggers() {
    Enumerate();
    std::vector<UsbPlace> places;
    for (struct usb_bus* bus = usb_get_busses(); bus; bus = bus->next)
        for (struct usb_device* dev = bus->devices; dev; dev = dev->next)
            if (IsLogger(dev))
                places.push_back({bus->dirname, dev->filename});
    return places;
}

struct usb_device* ArdoUSB::Choose(bool& found) {
    handle = nullptr;
    busName.clear();
    deviceName.clear();
    needsGreeting = false;
    found = false;
    Enumerate();
    std::vector<UsbPlace> places;
    struct usb_device* first = nullptr;
    for (struct usb_bus* bus = usb_get_busses(); bus; bus = bus->next)
        for (struct usb_device* dev = bus->devices; dev; dev = dev->next)
            if (IsLogger(dev)) {
                places.push_back({bus->dirname, dev->filename});
                if (!first)
                    first = dev;
            }
    if (places.empty())
        return nullptr;
    if (!chooser) {
        busName = places.front().bus;
        deviceName = places.front().device;
        found = true;
        return first;
    }
    // The chooser may read the loggers through links of its own, which enumerate again: the
    // records of this enumeration are not used past it.
    const std::optional<UsbPlace> chosen = chooser(places);
    if (!chosen)
        return nullptr;
    busName = chosen->bus;
    deviceName = chosen->device;
    found = true;
    return LookUpRemembered();
}

bool ArdoUSB::FindDevice() {
    bool found = false;
    struct usb_device* dev = Choose(found);
    if (!found)
        return false;
    // The record is valid until the next enumeration: use it now, keep only names.
    handle = dev ? usb_open(dev) : nullptr;
    if (handle) {
        Reconfigure(); // its outcome is not looked at here
        Close();
    }
    return true;
}

bool ArdoUSB::Locate() {
    bool found = false;
    Choose(found);
    return found;
}

void ArdoUSB::UsePlace(const UsbPlace& place) {
    Close();
    busName = place.bus;
    deviceName = place.device;
    needsGreeting = true;
}

void ArdoUSB::Greet() {
    if (!HasDevice())
        return;
    // Looked up afresh: the record is valid until the next enumeration.
    struct usb_device* dev = LookUpRemembered();
    handle = dev ? usb_open(dev) : nullptr;
    if (handle) {
        Reconfigure(); // its outcome is not looked at here
        Close();
    }
    needsGreeting = false;
}

// The virtual logger's one call beside those of libusb 0.1 (tools/virtual-logger): what sets
// its loggers apart from every other program's, or null; `thisProcessOnly` says whether any
// other process can reach them. Real libusb has no such call: the weak reference stays null
// and a logger is known by its place on the busses alone. On Windows the USB layer over
// libusb-1.0 answers it, for the virtual logger's DLL when loaded.
#ifdef _WIN32
extern "C" const char* pulvane_vlog_identity(int* thisProcessOnly);
#else
extern "C" const char* pulvane_vlog_identity(int* thisProcessOnly) __attribute__((weak));
#endif

namespace {
struct Identity {
    std::string text;
    bool thisProcessOnly = false;
};
Identity VirtualLoggerIdentity() {
#ifndef _WIN32
    if (!pulvane_vlog_identity)
        return Identity();
#endif
    int own = 0;
    const char* text = pulvane_vlog_identity(&own);
    return text ? Identity{text, own != 0} : Identity();
}
} // namespace

std::string ArdoUSB::DeviceKey() const {
    if (!HasDevice())
        return std::string();
    std::string key = busName + "-" + deviceName;
    // A virtual logger lives in one process (or in one shared state file): another program's
    // virtual logger at the same place is another logger.
    const Identity identity = VirtualLoggerIdentity();
    if (!identity.text.empty())
        key += "-" + identity.text;
    return key;
}

bool ArdoUSB::DeviceOfThisProcessOnly() const {
    return HasDevice() && VirtualLoggerIdentity().thisProcessOnly;
}

// Returns a record that lives only until the next enumeration, so the caller must open it at once.
// The ids are checked along with the names because another device may by now have the same names.
struct usb_device* ArdoUSB::LookUpRemembered() {
    Enumerate();
    for (struct usb_bus* bus = usb_get_busses(); bus; bus = bus->next) {
        if (busName != bus->dirname)
            continue;
        for (struct usb_device* dev = bus->devices; dev; dev = dev->next)
            if (deviceName == dev->filename && IsLogger(dev))
                return dev;
    }
    return nullptr;
}

// Opens the remembered logger, looked up afresh by its names. A failed look-up or open
// forgets the device, so that the next operation searches again.
bool ArdoUSB::Open() {
    struct usb_device* dev = LookUpRemembered();
    handle = dev ? usb_open(dev) : nullptr;
    if (!handle) {
        busName.clear();
        deviceName.clear();
        return false;
    }
    return true;
}

void ArdoUSB::Close() {
    // A null handle is skipped, so calling this again, or after a failed open, does nothing.
    if (handle)
        usb_close(handle);
    handle = nullptr;
}

int ArdoUSB::Transfer(int requestType, uint8_t request, uint16_t value, uint16_t index,
                      uint16_t length, int timeoutMs) {
    // Replies land in the shared `buffer`, so anything read from it must be used or copied before
    // the next transfer.
    int r = usb_control_msg(handle, requestType, request, value, index,
                            reinterpret_cast<char*>(buffer), length, timeoutMs);
    // Only the names are forgotten; the handle stays open and the caller still has to close it.
    if (DeviceGone(r)) {
        busName.clear();
        deviceName.clear();
    }
    return r;
}

bool ArdoUSB::Reconfigure() {
    return Transfer(kStandardOut, kReqSetConfiguration, kConfiguration, 0, 0,
                    kReconfigureTimeoutMs) >= 0;
}

// ----------------------------------------------------------------------- transfers
void ArdoUSB::NoteFailure(DeviceError error, uint8_t request, int usbCode, int expected,
                          int received) {
    // Starts from a fresh record so that no field survives from an earlier failure. Success does
    // not clear lastFailure, so it means something only right after an operation has failed.
    lastFailure = DeviceFailure();
    lastFailure.error = error;
    lastFailure.request = request;
    lastFailure.usbCode = usbCode;
    lastFailure.expected = expected;
    lastFailure.received = received;
}

// A reply shorter than asked leaves an older reply in the rest of the buffer, and one longer
// than asked is not the reply to this request: neither is ever decoded.
bool ArdoUSB::Completed(int requestType, uint8_t request, int result, uint16_t length) {
    if (result < 0) {
        NoteFailure(DeviceError::UsbError, request, result, length, 0);
        return false;
    }
    if (!(requestType & kDeviceToHost))
        return true;
    if (result != length) {
        NoteFailure(result < length ? DeviceError::ShortReply : DeviceError::LongReply, request, 0,
                    length, result);
        return false;
    }
    return true;
}

ArdoUSB::Acquired ArdoUSB::Acquire(uint8_t request) {
    // Searches the busses only when no logger is remembered; otherwise Open looks up the known
    // one. After Acquired::Open the caller owns an open handle and must Close it, while the other
    // two outcomes leave none open and have filled in lastFailure.
    if (!HasDevice() && !FindDevice()) {
        NoteFailure(DeviceError::NoDevice, request, 0, 0, 0);
        return Acquired::NoDevice;
    }
    if (!Open()) {
        NoteFailure(DeviceError::OpenFailed, request, 0, 0, 0);
        return Acquired::OpenFailed;
    }
    return Acquired::Open;
}

// Attaches lastFailure to a failed result, so it has to be called before another request can
// overwrite the record.
DeviceStatus ArdoUSB::Outcome(UsbResult r) const {
    if (r == UsbOk)
        return DeviceStatus();
    return DeviceStatus(lastFailure);
}

// One whole exchange: acquire, transfer, close. A failed first attempt, including a reply of the
// wrong length, is followed by a reconfiguration and exactly one retry, so the logger may receive
// the same request twice. Every path out closes the handle.
UsbResult ArdoUSB::Control(int requestType, uint8_t request, uint16_t value, uint16_t index,
                           uint16_t length, int timeoutMs) {
    switch (Acquire(request)) {
    case Acquired::NoDevice:
        return UsbNoDevice;
    case Acquired::OpenFailed:
        return UsbOpenFailed;
    case Acquired::Open:
        break;
    }
    // Capped before the first attempt so that the transfer, the retry and the length check all use
    // the same number.
    if (length > kBufferSize)
        length = kBufferSize;
    if (!Completed(requestType, request,
                   Transfer(requestType, request, value, index, length, timeoutMs), length)) {
        if (!Reconfigure()) {
            // Changes only the kind of error; the request, USB code and lengths still describe the
            // transfer that failed first.
            lastFailure.error = DeviceError::ReconfigureFailed;
            Close();
            return UsbReconfigureFailed;
        }
        if (!Completed(requestType, request,
                       Transfer(requestType, request, value, index, length, timeoutMs), length)) {
            // Here lastFailure describes the second attempt, which has replaced the first one's
            // record.
            Close();
            return UsbRetryFailed;
        }
    }
    Close();
    return UsbOk;
}

UsbResult ArdoUSB::ControlIn(uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                             int timeoutMs) {
    return Control(kVendorIn, request, value, index, length, timeoutMs);
}

UsbResult ArdoUSB::ControlOut(uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                              int timeoutMs) {
    return Control(kVendorOut, request, value, index, length, timeoutMs);
}

const uint8_t* ArdoUSB::ReadStatusBytes() {
    if (Acquire(kReqStatus) != Acquired::Open)
        return nullptr;
    const int r = Transfer(kVendorIn, kReqStatus, 0, 0, kStatusBlockLength, kStatusTimeoutMs);
    Close();
    return Completed(kVendorIn, kReqStatus, r, kStatusBlockLength) ? buffer : nullptr;
}

DeviceStatus ArdoUSB::ReadMemory(uint32_t address, uint32_t length, uint8_t* destination) {
    const Acquired acquired = Acquire(kReqMemory);
    if (acquired == Acquired::NoDevice)
        return lastFailure;
    if (length == 0) {
        Close();
        return DeviceStatus();
    }
    if (acquired != Acquired::Open)
        return lastFailure;
    uint32_t offset = 0;
    while (offset < length) {
        const uint32_t chunk =
            length - offset < kMaxMemoryChunk ? length - offset : kMaxMemoryChunk;
        const int r =
            Transfer(kVendorIn, kReqMemory, MemoryValue(address), MemoryIndex(address, chunk),
                     static_cast<uint16_t>(chunk), kMemoryTimeoutMs);
        if (!Completed(kVendorIn, kReqMemory, r, static_cast<uint16_t>(chunk))) {
            Close();
            return lastFailure;
        }
        std::memcpy(destination + offset, buffer, chunk);
        address += chunk;
        offset += chunk;
    }
    Close();
    return DeviceStatus();
}

bool ArdoUSB::PlainOut(uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                       int timeoutMs) {
    if (Acquire(request) != Acquired::Open)
        return false;
    if (length > kBufferSize)
        length = kBufferSize;
    const int r = Transfer(kVendorOut, request, value, index, length, timeoutMs);
    Close();
    return Completed(kVendorOut, request, r, length);
}

// ----------------------------------------------------------------------- typed requests
DeviceResult<uint8_t> ArdoUSB::ReadErrorCode() {
    if (ControlIn(kReqErrorCode, 0, 0, kErrorCodeLength, kRequestTimeoutMs) != UsbOk)
        return lastFailure;
    return buffer[0];
}

DeviceStatus ArdoUSB::SetAutoLogging(bool on) {
    return Outcome(
        ControlOut(kReqAutoLogging, on ? kAutoLoggingOn : 0, 0, kSettingLength, kRequestTimeoutMs));
}

DeviceStatus ArdoUSB::WriteSettings(uint16_t rateWord, int pressureUnit) {
    if (ControlOut(kReqRate, rateWord, 0, kSettingLength, kRequestTimeoutMs) != UsbOk)
        return lastFailure;
    return Outcome(ControlOut(kReqPressureUnit, static_cast<uint16_t>(pressureUnit & 0xFF), 0,
                              kSettingLength, kRequestTimeoutMs));
}

DeviceStatus ArdoUSB::SetLogging(bool on) {
    return Outcome(
        ControlOut(kReqLiveLogging, on ? kLiveLoggingOn : 0, 0, kSettingLength, kRequestTimeoutMs));
}

DeviceStatus ArdoUSB::EraseMemory() {
    return Outcome(ControlOut(kReqErase, 0, 0, kSettingLength, kRequestTimeoutMs));
}

DeviceResult<StatusBlock> ArdoUSB::ReadStatus() {
    const uint8_t* bytes = ReadStatusBytes();
    if (!bytes)
        return lastFailure;
    return DecodeStatusBlock(bytes, kStatusBlockLength);
}

DeviceResult<ClockReading> ArdoUSB::ReadClock() {
    ClockReading reading;
    if (ControlIn(kReqClockRead, 0, 0, kClockReadingLength, kRequestTimeoutMs) != UsbOk)
        return lastFailure;
    // The transfer succeeded, so lastFailure has nothing to say about a reply the decoder refuses;
    // the failure is built here instead.
    if (!DecodeClock(buffer, kClockReadingLength, reading))
        return DeviceFailure{DeviceError::ShortReply, kReqClockRead, 0, kClockReadingLength, 0};
    return reading;
}

DeviceStatus ArdoUSB::SetClockTime(uint8_t seconds, uint8_t minutes, uint8_t hours,
                                   uint8_t byte3) {
    const SetupWords w = EncodeClockTime(seconds, minutes, hours, byte3);
    if (!PlainOut(kReqClockTime, w.value, w.index, kClockSetLength, kRequestTimeoutMs))
        return lastFailure;
    return DeviceStatus();
}

DeviceStatus ArdoUSB::SetClockDate(uint8_t day, uint8_t month, uint8_t year) {
    const SetupWords w = EncodeClockDate(day, month, year);
    if (!PlainOut(kReqClockDate, w.value, w.index, kClockSetLength, kRequestTimeoutMs))
        return lastFailure;
    return DeviceStatus();
}

DeviceStatus ArdoUSB::WriteClockConfig(uint8_t first, uint8_t second) {
    return Outcome(ControlOut(kReqClockConfig, static_cast<uint16_t>((second << 8) | first), 0,
                              kClockConfigLength, kClockConfigTimeoutMs));
}

DeviceStatus ArdoUSB::SetFlowOnThreshold(uint16_t level, uint16_t delay) {
    return Outcome(ControlOut(kReqFlowOn, level, delay, kThresholdLength, kRequestTimeoutMs));
}

DeviceStatus ArdoUSB::SetFlowOffThreshold(uint16_t level, uint16_t delay) {
    return Outcome(ControlOut(kReqFlowOff, level, delay, kThresholdLength, kRequestTimeoutMs));
}

DeviceResult<GaugeReading> ArdoUSB::ReadGauges() {
    GaugeReading reading;
    if (ControlIn(kReqGauges, 0, 0, kGaugeReadingLength, kRequestTimeoutMs) != UsbOk)
        return lastFailure;
    // As in ReadClock, a refusal by the decoder needs its own failure record.
    if (!DecodeGauges(buffer, kGaugeReadingLength, reading))
        return DeviceFailure{DeviceError::ShortReply, kReqGauges, 0, kGaugeReadingLength, 0};
    return reading;
}

DeviceResult<uint16_t> ArdoUSB::ReadFirmwareVersion() {
    buffer[0] = 0;
    buffer[1] = 0;
    if (ControlIn(kReqFirmware, 0, 0, kFirmwareLength, kRequestTimeoutMs) != UsbOk)
        return lastFailure;
    return ReadU16(buffer);
}
