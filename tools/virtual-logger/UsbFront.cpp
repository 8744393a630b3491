// The libusb 0.1 front of the virtual logger: the functions and the usb_busses list of
// <usb.h>, behaving as Debian's libusb 0.1.12 does where the program can tell:
//  - usb_find_busses/usb_find_devices keep the records of devices still present and free
//    those of vanished devices (here: scrambled and kept aside, so that a later usb_open on
//    such a record is caught and counted in Stats().staleRecordUses instead of crashing);
//  - usb_open of a device whose node is gone still returns a handle; its transfers fail
//    with -EBADF. A device unplugged under an open handle fails its transfers with -ENODEV;
//  - usb_control_msg returns the bytes moved or -errno.
// Busses are listed in number order, devices within a bus in number order; each bus has its
// root hub (1D6B:0002) as device 001.
#include <usb.h>

#include "WorldInternal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

// Mirrors the virtual world as libusb's linked lists and routes transfers to the virtual devices.
// usb_find_busses() must run before usb_find_devices(), which walks only the busses already
// listed. usb_open() accepts a record only while it is in Front::live and notes the device's
// generation; usb_control_msg() then looks the device up again on each call and compares. The
// scans, opening, closing and transfers hold the recursive detail::Mutex().
struct usb_bus* usb_busses = nullptr;

// Bus and device number are copied at the open, so transfers work without reading the record,
// which a later scan may bury.
struct usb_dev_handle {
    struct usb_device* record;
    int bus;
    int number;
    // A transfer goes through only while the device still has this generation. It stays 0 for root
    // hubs and for handles opened as gone, where it is not compared.
    uint64_t generation;
    bool gone; // opened on a node that was already gone: every transfer fails with -EBADF
};

namespace {
using namespace vlog;

constexpr uint16_t kHubVendor = 0x1D6B, kHubProduct = 0x0002;

struct Front {
    // Records made by NewRecord() and not yet buried; these are the ones usb_open() accepts.
    std::set<struct usb_device*> live;
    std::set<struct usb_device*> graveyard;
    // Busses that left the list; their memory is kept because the caller may still hold a pointer
    // to one.
    std::vector<struct usb_bus*> busGraveyard;
    std::set<usb_dev_handle*> handles;
    // usb_strerror() returns a pointer to this buffer, so the next failure overwrites the text a
    // caller is holding.
    char error[256] = "no error";

    // The records kept aside would become unreachable when these sets go at exit.
    ~Front() {
        // The configurations were already freed by Bury(). Records still listed under usb_busses
        // are not touched here.
        for (struct usb_device* d : graveyard)
            std::free(d);
        for (struct usb_bus* b : busGraveyard)
            std::free(b);
        for (usb_dev_handle* h : handles)
            delete h;
    }
};
void FrontReset();
// Built on first use, and only then tells the world how to forget its records: a global
// constructor of another file may enumerate and reset before this file's constructors ran.
Front& F() {
    static Front f;
    static const bool registered = (detail::SetFrontReset(&FrontReset), true);
    (void)registered;
    return f;
}

void SetError(const char* text) {
    std::snprintf(F().error, sizeof F().error, "%s", text);
}

// Reverses the "%03d" of the directory and file names; atoi reads decimal, so "010" is 10.
int NumberOf(const char* name) {
    return std::atoi(name);
}

// Builds a complete record and marks it live, but leaves linking it into the bus to the caller. It
// uses calloc because the parts are released with free, and fields not set here stay zero.
struct usb_device* NewRecord(struct usb_bus* bus, int number, uint16_t vendor, uint16_t product) {
    auto* d = static_cast<struct usb_device*>(std::calloc(1, sizeof(struct usb_device)));
    std::snprintf(d->filename, sizeof d->filename, "%03d", number);
    d->bus = bus;
    const bool hub = vendor == kHubVendor && product == kHubProduct;
    struct usb_device_descriptor& dd = d->descriptor;
    dd.bLength = USB_DT_DEVICE_SIZE;
    dd.bDescriptorType = USB_DT_DEVICE;
    // Binary-coded versions: 0x0200 is USB 2.0 and 0x0110 is USB 1.1.
    dd.bcdUSB = hub ? 0x0200 : 0x0110;
    dd.bDeviceClass = hub ? USB_CLASS_HUB : 0;
    dd.bMaxPacketSize0 = hub ? 64 : 8;
    dd.idVendor = vendor;
    dd.idProduct = product;
    dd.bcdDevice = hub ? 0x0601 : 0x0100;
    dd.iManufacturer = 1;
    dd.iProduct = 2;
    // String index 0 means that the device offers no serial number.
    dd.iSerialNumber = 0;
    dd.bNumConfigurations = 1;
    // One configuration with one interface and no endpoints besides endpoint 0.
    auto* cfg = static_cast<struct usb_config_descriptor*>(
        std::calloc(1, sizeof(struct usb_config_descriptor)));
    auto* itf = static_cast<struct usb_interface*>(std::calloc(1, sizeof(struct usb_interface)));
    auto* alt = static_cast<struct usb_interface_descriptor*>(
        std::calloc(1, sizeof(struct usb_interface_descriptor)));
    alt->bLength = USB_DT_INTERFACE_SIZE;
    alt->bDescriptorType = USB_DT_INTERFACE;
    alt->bInterfaceClass = hub ? USB_CLASS_HUB : USB_CLASS_VENDOR_SPEC;
    itf->altsetting = alt;
    itf->num_altsetting = 1;
    cfg->bLength = USB_DT_CONFIG_SIZE;
    cfg->bDescriptorType = USB_DT_CONFIG;
    // The total covers the configuration and its single interface, since no endpoint descriptors
    // follow.
    cfg->wTotalLength = USB_DT_CONFIG_SIZE + USB_DT_INTERFACE_SIZE;
    cfg->bNumInterfaces = 1;
    cfg->bConfigurationValue = 1;
    cfg->bmAttributes = 0x80;
    // Counted in units of 2 mA, so 50 stands for 100 mA.
    cfg->MaxPower = 50;
    cfg->interface = itf;
    d->config = cfg;
    d->devnum = static_cast<uint8_t>(number);
    F().live.insert(d);
    return d;
}

// Frees from the inside out, because each part is reached through the next outer one. Clearing the
// pointer makes a second call do nothing.
void FreeConfig(struct usb_device* d) {
    if (!d->config)
        return;
    std::free(d->config->interface->altsetting);
    std::free(d->config->interface);
    std::free(d->config);
    d->config = nullptr;
}

// What libusb does to the record of a vanished device: unlinked and freed. The memory is
// scrambled and kept aside so that a later use is recognised.
void Bury(struct usb_device* d) {
    // Must come before the scramble, which overwrites the config pointer. For the same reason
    // callers read `next`, and unlink where the list lives on, before they call Bury().
    FreeConfig(d);
    std::memset(static_cast<void*>(d), 0xDB, sizeof *d);
    F().live.erase(d);
    F().graveyard.insert(d);
    ++detail::MutableStats().recordsFreed;
}

// The head is taken by reference, so removing the first item moves the caller's own list pointer.
template <typename T> void Unlink(T*& head, T* item) {
    if (item->prev)
        item->prev->next = item->next;
    else
        head = item->next;
    if (item->next)
        item->next->prev = item->prev;
    item->next = item->prev = nullptr;
}

// Inserts item before the first element whose key is larger.
template <typename T, typename Key> void InsertSorted(T*& head, T* item, Key key) {
    T* prev = nullptr;
    T* cur = head;
    // Inserting 3 into 1, 5 stops with prev at 1 and cur at 5. With no prev the item becomes the
    // new head.
    while (cur && key(cur) < key(item)) {
        prev = cur;
        cur = cur->next;
    }
    item->prev = prev;
    item->next = cur;
    if (cur)
        cur->prev = item;
    if (prev)
        prev->next = item;
    else
        head = item;
}

// Gives back everything, live or buried, without touching the counters. Records, busses and
// handles the caller still holds are invalid afterwards.
void FrontReset() {
    Front& f = F();
    for (struct usb_bus* b = usb_busses; b;) {
        struct usb_bus* next = b->next;
        for (struct usb_device* d = b->devices; d;) {
            struct usb_device* dn = d->next;
            FreeConfig(d);
            f.live.erase(d);
            std::free(d);
            d = dn;
        }
        std::free(b);
        b = next;
    }
    usb_busses = nullptr;
    for (struct usb_device* d : f.graveyard)
        std::free(d);
    f.graveyard.clear();
    for (struct usb_bus* b : f.busGraveyard)
        std::free(b);
    f.busGraveyard.clear();
    for (usb_dev_handle* h : f.handles)
        delete h;
    f.handles.clear();
    SetError("no error");
}

int LogHostFailure(usb_dev_handle* h, int requestType, int request, int value, int index,
                   const char* bytes, int size, int timeout, int result) {
    Transfer t;
    char name[8];
    std::snprintf(name, sizeof name, "%03d", h->bus);
    t.bus = name;
    std::snprintf(name, sizeof name, "%03d", h->number);
    t.device = name;
    t.requestType = static_cast<uint8_t>(requestType);
    t.request = static_cast<uint8_t>(request);
    t.value = static_cast<uint16_t>(value);
    t.index = static_cast<uint16_t>(index);
    t.length = static_cast<uint16_t>(size);
    t.timeout = timeout;
    if (!(requestType & vlog::kDeviceToHost) && bytes && size > 0)
        t.data.assign(bytes, bytes + size);
    t.result = result;
    detail::AppendLog(std::move(t));
    return result;
}
} // namespace

namespace vlog {
int OpenHandles() {
    std::lock_guard<std::recursive_mutex> lock(detail::Mutex());
    return static_cast<int>(F().handles.size());
}
} // namespace vlog

extern "C" {

void usb_init(void) {
    (void)F();
}

void usb_set_debug(int) {}

// Success does not clear the text, so it is meaningful only right after a failed call.
char* usb_strerror(void) {
    return F().error;
}

int usb_find_busses(void) {
    std::lock_guard<std::recursive_mutex> lock(detail::Mutex());
    (void)F(); // the records made here are the front's to forget
    ++detail::MutableStats().busScans;
    const std::vector<int> wanted = detail::BusNumbers();
    int changes = 0;
    for (struct usb_bus* b = usb_busses; b;) {
        struct usb_bus* next = b->next;
        if (!std::binary_search(wanted.begin(), wanted.end(), NumberOf(b->dirname))) {
            for (struct usb_device* d = b->devices; d;) {
                struct usb_device* dn = d->next;
                Bury(d);
                d = dn;
            }
            Unlink(usb_busses, b);
            F().busGraveyard.push_back(b);
            ++changes;
        }
        b = next;
    }
    for (int n : wanted) {
        bool present = false;
        for (struct usb_bus* b = usb_busses; b; b = b->next)
            present = present || NumberOf(b->dirname) == n;
        if (present)
            continue;
        auto* b = static_cast<struct usb_bus*>(std::calloc(1, sizeof(struct usb_bus)));
        std::snprintf(b->dirname, sizeof b->dirname, "%03d", n);
        b->location = static_cast<uint32_t>(n);
        InsertSorted(usb_busses, b, [](struct usb_bus* x) { return NumberOf(x->dirname); });
        ++changes;
    }
    return changes;
}

// Does for each listed bus what usb_find_busses() does for the list, and returns records removed
// plus records added. A device replaced by another model under the same number counts twice.
int usb_find_devices(void) {
    std::lock_guard<std::recursive_mutex> lock(detail::Mutex());
    ++detail::MutableStats().enumerations;
    int changes = 0;
    for (struct usb_bus* b = usb_busses; b; b = b->next) {
        const int bus = NumberOf(b->dirname);
        struct Want {
            int number;
            uint16_t vendor, product;
        };
        // The root hub is wanted on every listed bus, so its record lasts as long as the bus.
        // Number 1 is reserved for it, which is why virtual devices with that number are passed
        // over below.
        std::vector<Want> wanted{{1, kHubVendor, kHubProduct}};
        for (size_t i = 0; i < DeviceCount(); ++i) {
            VirtualDevice& d = Device(i);
            if (d.BusNumber() == bus && d.Plugged() && d.Number() != 1)
                wanted.push_back({d.Number(), d.VendorId(), d.ProductId()});
        }
        // Number and both ids must match. A device of the same model that returns under its old
        // number therefore keeps its record, and only the generation tells old handles apart.
        auto find = [&](struct usb_device* r) {
            return std::find_if(wanted.begin(), wanted.end(), [&](const Want& w) {
                return w.number == NumberOf(r->filename) && w.vendor == r->descriptor.idVendor &&
                       w.product == r->descriptor.idProduct;
            });
        };
        for (struct usb_device* r = b->devices; r;) {
            struct usb_device* next = r->next;
            if (find(r) == wanted.end()) {
                Unlink(b->devices, r);
                Bury(r);
                ++changes;
            }
            r = next;
        }
        for (const Want& w : wanted) {
            bool present = false;
            // The number alone is enough here, since records with differing ids were removed in
            // the loop above.
            for (struct usb_device* r = b->devices; r; r = r->next)
                present = present || NumberOf(r->filename) == w.number;
            if (present)
                continue;
            struct usb_device* r = NewRecord(b, w.number, w.vendor, w.product);
            InsertSorted(b->devices, r, [](struct usb_device* x) { return NumberOf(x->filename); });
            ++changes;
        }
        b->root_dev = b->devices; // device 001 sorts first
    }
    return changes;
}

struct usb_bus* usb_get_busses(void) {
    return usb_busses;
}

usb_dev_handle* usb_open(struct usb_device* dev) {
    std::lock_guard<std::recursive_mutex> lock(detail::Mutex());
    Counters& stats = detail::MutableStats();
    // The pointer is only looked up, not followed, until it is known to be live.
    if (!dev || !F().live.count(dev)) {
        if (dev && F().graveyard.count(dev))
            ++stats.staleRecordUses;
        ++stats.failedOpens;
        SetError("usb_open: no such device record (freed by an enumeration?)");
        return nullptr;
    }
    auto* h =
        new usb_dev_handle{dev, NumberOf(dev->bus->dirname), NumberOf(dev->filename), 0, false};
    // Root hubs have no VirtualDevice behind them, so the lookup and the planned faults apply only
    // to other numbers.
    if (h->number != 1) {
        VirtualDevice* d = detail::FindDevice(h->bus, h->number);
        if (!d || !d->Plugged()) {
            h->gone = true; // Debian's usb_open hands out a handle for a vanished node
        } else if (d->TakeOpenFault()) {
            // The planned fault refuses the open although the device is plugged in. The handle is
            // not registered yet, so deleting it is all the cleanup needed.
            delete h;
            ++stats.failedOpens;
            SetError("usb_open: failed to open device");
            return nullptr;
        } else if (d->TakeUnplugAtOpen()) {
            // Plays a device pulled out during the open: the caller gets a handle, but its
            // transfers end with -EBADF.
            d->Unplug();
            h->gone = true;
        } else {
            h->generation = d->Generation();
        }
    }
    ++stats.opens;
    // usb_control_msg() and usb_close() accept only handles found in this set.
    F().handles.insert(h);
    return h;
}

int usb_close(usb_dev_handle* h) {
    std::lock_guard<std::recursive_mutex> lock(detail::Mutex());
    // Erasing doubles as the check, so closing the same handle a second time returns -EINVAL and
    // deletes nothing.
    if (!h || !F().handles.erase(h))
        return -EINVAL;
    delete h;
    ++detail::MutableStats().closes;
    return 0;
}

// Returns the record as it was at the open; a scan may have buried it since.
struct usb_device* usb_device(usb_dev_handle* h) {
    return h ? h->record : nullptr;
}

// The checks run from the handle to the arguments to the device, and the first failure decides the
// error.
int usb_control_msg(usb_dev_handle* h, int requestType, int request, int value, int index,
                    char* bytes, int size, int timeout) {
    std::lock_guard<std::recursive_mutex> lock(detail::Mutex());
    // An unknown handle must not be read, so this failure is the one that is not logged.
    if (!h || !F().handles.count(h)) {
        SetError("error sending control message: Bad file descriptor");
        return -EBADF;
    }
    // Logged with size 0, so that an unusable buffer or size is not used for copying. The upper
    // limit also keeps the later casts to 16 bits lossless.
    if (size < 0 || size > 4096 || (size > 0 && !bytes))
        return LogHostFailure(h, requestType, request, value, index, bytes, 0, timeout, -EINVAL);
    if (h->gone) {
        SetError("error sending control message: Bad file descriptor");
        return LogHostFailure(h, requestType, request, value, index, bytes, size, timeout, -EBADF);
    }
    if (h->number == 1) { // a root hub accepts SET_CONFIGURATION and nothing else
        int r = (requestType == 0 && request == USB_REQ_SET_CONFIGURATION) ? 0 : -EPIPE;
        return LogHostFailure(h, requestType, request, value, index, bytes, size, timeout, r);
    }
    VirtualDevice* d = detail::FindDevice(h->bus, h->number);
    // Covers a device that is unplugged now as well as one that was unplugged and came back since
    // the open.
    if (!d || !d->Plugged() || d->Generation() != h->generation) {
        SetError("error sending control message: No such device");
        return LogHostFailure(h, requestType, request, value, index, bytes, size, timeout, -ENODEV);
    }
    // Has to live across the Transfer() call: with a shared file its constructor locks it and
    // loads the state, and its destructor saves and unlocks on return. Calls that failed above do
    // not count towards the pause.
    detail::SharedTransfer shared(*d);
    int r = d->Transfer(static_cast<uint8_t>(requestType), static_cast<uint8_t>(request),
                        static_cast<uint16_t>(value), static_cast<uint16_t>(index),
                        reinterpret_cast<uint8_t*>(bytes), static_cast<uint16_t>(size), timeout);
    if (r < 0) {
        char text[96];
        std::snprintf(text, sizeof text, "error sending control message: %s", std::strerror(-r));
        SetError(text);
    }
    return r;
}

// Goes through usb_control_msg(), so the same handle checks and logging apply.
int usb_set_configuration(usb_dev_handle* h, int configuration) {
    return usb_control_msg(h, 0, USB_REQ_SET_CONFIGURATION, configuration, 0, nullptr, 0, 1000);
}

// Claims are not tracked; only a null handle is refused.
int usb_claim_interface(usb_dev_handle* h, int) {
    return h ? 0 : -EINVAL;
}
int usb_release_interface(usb_dev_handle* h, int) {
    return h ? 0 : -EINVAL;
}

// Beside libusb 0.1: the program's logger lock (ArdoUSB::DeviceKey) adds this to the place of
// each logger on the busses, so that two programs, each with a virtual logger of its own at
// 001/002, never find the other's logger taken. `thisProcessOnly` becomes 1 unless the logger
// is shared with other processes.
const char* pulvane_vlog_identity(int* thisProcessOnly) {
    thread_local std::string identity;
    bool own = false;
    identity = detail::LockIdentity(own);
    if (thisProcessOnly)
        *thisProcessOnly = own ? 1 : 0;
    return identity.c_str();
}

} // extern "C"
