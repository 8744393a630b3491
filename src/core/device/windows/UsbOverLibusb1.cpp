// The libusb 0.1 calls of usb.h on Windows, over libusb-1.0 (which reaches the logger through
// its WinUSB driver). Behaves as the Linux library does where the transport can tell: busses
// and devices in bus order, records of devices still present kept across enumerations, the
// records of vanished ones freed, transfers return the bytes moved or -errno.
//
// When the virtual logger's DLL is loaded (--virtual-logger), every call goes to it instead.
#define WIN32_LEAN_AND_MEAN
#include <usb.h>

#include "device/UsbDriverState.h"

#include <libusb.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

// Head of the bus list that usb_find_devices builds and usb_get_busses hands out. Busses and
// devices come from calloc and belong to this file, so callers only read them.
struct usb_bus* usb_busses = nullptr;

// Made by usb_open and deleted by usb_close. It does not own the record, which stays in its bus's
// device list.
struct usb_dev_handle {
    libusb_device_handle* handle;
    struct usb_device* record;
};

namespace {

// Null until usb_init succeeds; while it is null, usb_find_devices returns 0 without touching the
// lists.
libusb_context* context = nullptr;
// The text of the last failure, shared by all handles. A success does not clear it, so it means
// something only right after a call that failed.
char errorText[160] = "";
// Held by usb_init and usb_find_devices while they work on the context and the lists.
std::mutex mutex;

// The virtual logger's entry points, when its DLL is in this process.
struct Forward {
    // Set before the lookup, so the DLL is looked for once and a miss is remembered as well.
    bool checked = false;
    HMODULE module = nullptr;
    void (*init)() = nullptr;
    char* (*strerror)() = nullptr;
    int (*findBusses)() = nullptr;
    int (*findDevices)() = nullptr;
    struct usb_bus* (*getBusses)() = nullptr;
    usb_dev_handle* (*open)(struct usb_device*) = nullptr;
    int (*close)(usb_dev_handle*) = nullptr;
    struct usb_device* (*device)(usb_dev_handle*) = nullptr;
    int (*control)(usb_dev_handle*, int, int, int, int, char*, int, int) = nullptr;
    const char* (*identity)(int*) = nullptr; // optional
};

// GetProcAddress returns a generic function pointer, cast here to the type of the member it fills;
// an export the DLL lacks leaves that member null.
template <typename F> void Bind(HMODULE m, F& f, const char* name) {
    f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

// Looks the DLL up on the first call and keeps the answer for the life of the process.
// GetModuleHandleW only finds a module that is already loaded and adds no reference to it, so the
// DLL has to be loaded before the first usb_ call and stay loaded.
const Forward& Virtual() {
    static Forward f;
    if (!f.checked) {
        f.checked = true;
        HMODULE m = GetModuleHandleW(L"pulvane-vlog.dll");
        if (m) {
            Bind(m, f.init, "usb_init");
            Bind(m, f.strerror, "usb_strerror");
            Bind(m, f.findBusses, "usb_find_busses");
            Bind(m, f.findDevices, "usb_find_devices");
            Bind(m, f.getBusses, "usb_get_busses");
            Bind(m, f.open, "usb_open");
            Bind(m, f.close, "usb_close");
            Bind(m, f.device, "usb_device");
            Bind(m, f.control, "usb_control_msg");
            Bind(m, f.identity, "pulvane_vlog_identity");
            // The module is set only when every required entry point is there. A DLL that lacks
            // one counts as absent, so no forwarded call can meet a null pointer; identity is left
            // out of the test and checked where it is used.
            if (f.init && f.strerror && f.findBusses && f.findDevices && f.getBusses && f.open &&
                f.close && f.device && f.control)
                f.module = m;
        }
    }
    return f;
}

bool IsVirtual() {
    return Virtual().module != nullptr;
}

// Turns a libusb-1.0 code into the negative errno that libusb 0.1 callers expect. A code without a
// case of its own becomes -EIO.
int Errno(int libusbError) {
    switch (libusbError) {
    case LIBUSB_ERROR_TIMEOUT: return -ETIMEDOUT;
    case LIBUSB_ERROR_PIPE: return -EPIPE;
    case LIBUSB_ERROR_NO_DEVICE: return -ENODEV;
    case LIBUSB_ERROR_NOT_FOUND: return -ENODEV;
    case LIBUSB_ERROR_ACCESS: return -EACCES;
    case LIBUSB_ERROR_BUSY: return -EBUSY;
    case LIBUSB_ERROR_INVALID_PARAM: return -EINVAL;
    case LIBUSB_ERROR_NO_MEM: return -ENOMEM;
    case LIBUSB_ERROR_OVERFLOW: return -EOVERFLOW;
    case LIBUSB_ERROR_NOT_SUPPORTED: return -ENOSYS;
    default: return -EIO;
    }
}

void SetError(const char* what, int libusbError) {
    std::snprintf(errorText, sizeof errorText, "%s: %s", what, libusb_strerror(libusbError));
}

// Names are written with %03d and atoi reads them as decimal in spite of the zeros: "010" gives
// 10, not the octal 8.
int NumberOf(const char* name) {
    return std::atoi(name);
}

// Gives back the reference taken when the record was made. Unlink the record first, or its
// neighbours would point to freed memory.
void FreeRecord(struct usb_device* d) {
    if (d->dev)
        libusb_unref_device(static_cast<libusb_device*>(d->dev));
    std::free(d);
}

// Inserts `item` into the list `head` keeping it sorted by the number of its name.
template <typename T, typename Name> void InsertSorted(T*& head, T* item, Name name) {
    T* prev = nullptr;
    T* cur = head;
    // Stops at the first item whose number is not smaller: 4 put into 2, 7 ends with prev at 2 and
    // cur at 7. When nothing is smaller, prev stays null and the item becomes the head.
    while (cur && NumberOf(name(cur)) < NumberOf(name(item))) {
        prev = cur;
        cur = cur->next;
    }
    item->next = cur;
    item->prev = prev;
    if (cur)
        cur->prev = item;
    if (prev)
        prev->next = item;
    else
        head = item;
}

// Only takes the item out of the list; freeing it is left to the caller. It clears the item's
// links, so a loop over the list must read next beforehand.
template <typename T> void Unlink(T*& head, T* item) {
    if (item->prev)
        item->prev->next = item->next;
    else
        head = item->next;
    if (item->next)
        item->next->prev = item->prev;
    item->next = item->prev = nullptr;
}

} // namespace

extern "C" {

// May be called again: an existing context is kept, and after a failed libusb_init the next call
// tries once more.
void usb_init(void) {
    if (IsVirtual())
        return Virtual().init();
    std::lock_guard<std::mutex> lock(mutex);
    if (!context && libusb_init(&context) != 0)
        context = nullptr;
}

void usb_set_debug(int) {}

// Points into the shared buffer: the caller must not free it, and the next failure overwrites it.
char* usb_strerror(void) {
    if (IsVirtual())
        return Virtual().strerror();
    return errorText;
}

// The busses are found together with their devices.
int usb_find_busses(void) {
    if (IsVirtual())
        return Virtual().findBusses();
    // Reports no change; the bus list is brought up to date by usb_find_devices, which must run
    // before the list is read.
    return 0;
}

// Compares libusb's current device list with the records, first dropping those that are gone, then
// adding those that are new. Returns the number of device records removed plus added; busses are
// not counted. When the listing fails, the old records stay and the result is 0.
int usb_find_devices(void) {
    if (IsVirtual())
        return Virtual().findDevices();
    std::lock_guard<std::mutex> lock(mutex);
    if (!context)
        return 0;
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(context, &list);
    if (n < 0) {
        SetError("cannot list the USB devices", static_cast<int>(n));
        return 0;
    }
    // Devices that went away: their records are freed, as libusb 0.1 does.
    int changes = 0;
    for (struct usb_bus* b = usb_busses; b;) {
        struct usb_bus* nextBus = b->next;
        for (struct usb_device* d = b->devices; d;) {
            struct usb_device* next = d->next;
            bool present = false;
            // Comparing pointers is enough: each record holds a reference to its libusb_device, so
            // that address cannot be reused for another device while the record exists.
            for (ssize_t i = 0; i < n && !present; ++i)
                present = list[i] == d->dev;
            if (!present) {
                Unlink(b->devices, d);
                FreeRecord(d);
                ++changes;
            }
            d = next;
        }
        // Done after the device loop, so a bus goes as soon as its last device has gone.
        if (!b->devices) {
            Unlink(usb_busses, b);
            std::free(b);
        }
        b = nextBus;
    }
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device* dev = list[i];
        const int busNumber = libusb_get_bus_number(dev);
        struct usb_bus* bus = usb_busses;
        while (bus && NumberOf(bus->dirname) != busNumber)
            bus = bus->next;
        if (!bus) {
            // calloc leaves the links and the device list null, which the search below and
            // InsertSorted rely on.
            bus = static_cast<struct usb_bus*>(std::calloc(1, sizeof(struct usb_bus)));
            std::snprintf(bus->dirname, sizeof bus->dirname, "%03d", busNumber);
            bus->location = static_cast<uint32_t>(busNumber);
            InsertSorted(usb_busses, bus, [](struct usb_bus* x) { return x->dirname; });
        }
        bool known = false;
        for (struct usb_device* d = bus->devices; d && !known; d = d->next)
            known = d->dev == dev;
        // A device that is still present keeps its record, so pointers callers hold to it stay
        // valid.
        if (known)
            continue;
        libusb_device_descriptor desc{};
        // A device whose descriptor cannot be read gets no record and is tried again at the next
        // enumeration.
        if (libusb_get_device_descriptor(dev, &desc) != 0)
            continue;
        auto* d = static_cast<struct usb_device*>(std::calloc(1, sizeof(struct usb_device)));
        std::snprintf(d->filename, sizeof d->filename, "%03d", libusb_get_device_address(dev));
        d->bus = bus;
        d->descriptor.bLength = desc.bLength;
        d->descriptor.bDescriptorType = desc.bDescriptorType;
        d->descriptor.bcdUSB = desc.bcdUSB;
        d->descriptor.bDeviceClass = desc.bDeviceClass;
        d->descriptor.bDeviceSubClass = desc.bDeviceSubClass;
        d->descriptor.bDeviceProtocol = desc.bDeviceProtocol;
        d->descriptor.bMaxPacketSize0 = desc.bMaxPacketSize0;
        d->descriptor.idVendor = desc.idVendor;
        d->descriptor.idProduct = desc.idProduct;
        d->descriptor.bcdDevice = desc.bcdDevice;
        d->descriptor.iManufacturer = desc.iManufacturer;
        d->descriptor.iProduct = desc.iProduct;
        d->descriptor.iSerialNumber = desc.iSerialNumber;
        d->descriptor.bNumConfigurations = desc.bNumConfigurations;
        d->devnum = libusb_get_device_address(dev);
        // The record needs a reference of its own, because the list's references are dropped
        // below.
        d->dev = libusb_ref_device(dev);
        InsertSorted(bus->devices, d, [](struct usb_device* x) { return x->filename; });
        bus->root_dev = bus->devices;
        ++changes;
    }
    // The 1 also releases the list's reference to each device; those with a record live on through
    // the record's own.
    libusb_free_device_list(list, 1);
    return changes;
}

struct usb_bus* usb_get_busses(void) {
    if (IsVirtual())
        return Virtual().getBusses();
    return usb_busses;
}

// On the path to the real logger each outcome sets the driver state, so the advice shown to the
// user never stems from an earlier attempt.
usb_dev_handle* usb_open(struct usb_device* dev) {
    if (IsVirtual())
        return Virtual().open(dev);
    if (!dev || !dev->dev) {
        SetLastOpenDriverState(UsbDriverState::Usable);
        return nullptr;
    }
    libusb_device_handle* h = nullptr;
    const int r = libusb_open(static_cast<libusb_device*>(dev->dev), &h);
    if (r != 0) {
        // No WinUSB driver bound to the device (or another driver's): Windows will not let a
        // program talk to it until one is installed.
        SetLastOpenDriverState(r == LIBUSB_ERROR_NOT_SUPPORTED || r == LIBUSB_ERROR_NOT_FOUND
                                   ? UsbDriverState::NoDriver
                               : r == LIBUSB_ERROR_ACCESS ? UsbDriverState::InUse
                                                          : UsbDriverState::Usable);
        SetError("usb_open", r);
        return nullptr;
    }
    SetLastOpenDriverState(UsbDriverState::Usable);
    // The caller owns the new handle and gives it back through usb_close.
    return new usb_dev_handle{h, dev};
}

int usb_close(usb_dev_handle* h) {
    if (IsVirtual())
        return Virtual().close(h);
    if (!h)
        return -EINVAL;
    libusb_close(h->handle);
    delete h;
    return 0;
}

struct usb_device* usb_device(usb_dev_handle* h) {
    if (IsVirtual())
        return Virtual().device(h);
    return h ? h->record : nullptr;
}

// Returns the bytes moved, which can be fewer than size, or a negative errno with the text left
// for usb_strerror.
int usb_control_msg(usb_dev_handle* h, int requestType, int request, int value, int index,
                    char* bytes, int size, int timeout) {
    if (IsVirtual())
        return Virtual().control(h, requestType, request, value, index, bytes, size, timeout);
    if (!h)
        return -EBADF;
    // Checked before the cast to 16 bits below, where a size of 65537 would turn into 1. No buffer
    // is needed when size is 0.
    if (size < 0 || size > 4096 || (size > 0 && !bytes))
        return -EINVAL;
    // The timeout is in milliseconds and 0 means no limit to libusb, so a negative value waits
    // without limit too.
    const int r = libusb_control_transfer(
        h->handle, static_cast<uint8_t>(requestType), static_cast<uint8_t>(request),
        static_cast<uint16_t>(value), static_cast<uint16_t>(index),
        reinterpret_cast<unsigned char*>(bytes), static_cast<uint16_t>(size),
        static_cast<unsigned>(timeout < 0 ? 0 : timeout));
    if (r < 0) {
        SetError("error sending control message", r);
        return Errno(r);
    }
    return r;
}

int usb_set_configuration(usb_dev_handle* h, int configuration) {
    // Sent as a plain control request without data, so it reaches the virtual logger by the same
    // path. Request type 0 addresses the device itself, and the wait is at most a second.
    return usb_control_msg(h, 0, USB_REQ_SET_CONFIGURATION, configuration, 0, nullptr, 0, 1000);
}

// Claims nothing and ignores the interface number: transfers here are control transfers, which use
// the device's default endpoint. Only a null handle is refused.
int usb_claim_interface(usb_dev_handle* h, int) {
    return h ? 0 : -EINVAL;
}

int usb_release_interface(usb_dev_handle* h, int) {
    return h ? 0 : -EINVAL;
}

// The virtual logger's identity for the logger lock (see ArdoUSB::DeviceKey); a real logger
// has none.
const char* pulvane_vlog_identity(int* thisProcessOnly) {
    // Null as well when the DLL lacks this optional export; *thisProcessOnly is then left as it
    // was.
    return IsVirtual() && Virtual().identity ? Virtual().identity(thisProcessOnly) : nullptr;
}

} // extern "C"
