#pragma once
// The link's raw transfers, for the tests of its transport: recovery, result values and
// setup packets of requests the program never sends.
#include "device/ArdoUSB.h"

class ArdoUSBTransport {
public:
    explicit ArdoUSBTransport(ArdoUSB& usb) : usb(usb) {}
    UsbResult ControlIn(uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                        int timeoutMs) {
        return usb.ControlIn(request, value, index, length, timeoutMs);
    }
    UsbResult ControlOut(uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                         int timeoutMs) {
        return usb.ControlOut(request, value, index, length, timeoutMs);
    }
    bool PlainOut(uint8_t request, uint16_t value, uint16_t index, uint16_t length, int timeoutMs) {
        return usb.PlainOut(request, value, index, length, timeoutMs);
    }
    const uint8_t* Buffer() const { return usb.buffer; }

private:
    ArdoUSB& usb;
};
