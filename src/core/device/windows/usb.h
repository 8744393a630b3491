/*
 * Declares the calls and plain C records through which callers find and talk to a USB device. The
 * usual order is usb_init, usb_find_busses, usb_find_devices, then a walk from usb_get_busses
 * through each bus's devices to a record for usb_open. The provider owns the busses and devices,
 * and a later enumeration may free them. C linkage keeps the exported names plain, so that they
 * can be looked up by name in a DLL.
 */
#pragma once
// The libusb 0.1 calls and records the program, its command-line tool and the virtual logger
// use, for the Windows build, where no libusb 0.1 exists. UsbOverLibusb1.cpp provides them
// over libusb-1.0 (WinUSB); the virtual logger's DLL provides the same set.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define USB_PATH_MAX 260

#define USB_CLASS_VENDOR_SPEC 0xff
#define USB_CLASS_HUB 9

#define USB_DT_DEVICE 0x01
#define USB_DT_CONFIG 0x02
#define USB_DT_INTERFACE 0x04
#define USB_DT_DEVICE_SIZE 18
#define USB_DT_CONFIG_SIZE 9
#define USB_DT_INTERFACE_SIZE 9

#define USB_REQ_SET_CONFIGURATION 0x09

// A request type combines one type, one recipient and one direction: a vendor read from the device
// is 0x40 | 0x00 | 0x80 = 0xC0.
#define USB_TYPE_STANDARD (0x00 << 5)
#define USB_TYPE_CLASS (0x01 << 5)
#define USB_TYPE_VENDOR (0x02 << 5)
#define USB_RECIP_DEVICE 0x00
#define USB_RECIP_INTERFACE 0x01
#define USB_ENDPOINT_IN 0x80
#define USB_ENDPOINT_OUT 0x00

// The fields follow the 18 bytes of the USB device descriptor in order, and their natural
// alignment adds no padding.
struct usb_device_descriptor {
    uint8_t bLength;
    uint8_t bDescriptorType;
    uint16_t bcdUSB;
    uint8_t bDeviceClass;
    uint8_t bDeviceSubClass;
    uint8_t bDeviceProtocol;
    uint8_t bMaxPacketSize0;
    uint16_t idVendor;
    uint16_t idProduct;
    uint16_t bcdDevice;
    uint8_t iManufacturer;
    uint8_t iProduct;
    uint8_t iSerialNumber;
    uint8_t bNumConfigurations;
};

// Only declared, so its pointers can be passed on but not followed.
struct usb_endpoint_descriptor;

struct usb_interface_descriptor {
    uint8_t bLength;
    uint8_t bDescriptorType;
    uint8_t bInterfaceNumber;
    uint8_t bAlternateSetting;
    uint8_t bNumEndpoints;
    uint8_t bInterfaceClass;
    uint8_t bInterfaceSubClass;
    uint8_t bInterfaceProtocol;
    uint8_t iInterface;
    struct usb_endpoint_descriptor* endpoint;
    unsigned char* extra;
    int extralen;
};

struct usb_interface {
    struct usb_interface_descriptor* altsetting;
    int num_altsetting;
};

// The members up to MaxPower are the 9 descriptor bytes; the pointers after them make sizeof
// larger than USB_DT_CONFIG_SIZE.
struct usb_config_descriptor {
    uint8_t bLength;
    uint8_t bDescriptorType;
    uint16_t wTotalLength;
    uint8_t bNumInterfaces;
    uint8_t bConfigurationValue;
    uint8_t iConfiguration;
    uint8_t bmAttributes;
    uint8_t MaxPower;
    // The Windows COM headers define interface as a macro, which would break this member if they
    // were included first.
    struct usb_interface* interface;
    unsigned char* extra;
    int extralen;
};

struct usb_bus;

// UsbOverLibusb1.cpp leaves config and children null, so test them before following.
struct usb_device {
    struct usb_device *next, *prev;
    char filename[USB_PATH_MAX + 1];
    struct usb_bus* bus;
    struct usb_device_descriptor descriptor;
    struct usb_config_descriptor* config;
    void* dev; // the provider's own record of the device
    uint8_t devnum;
    unsigned char num_children;
    struct usb_device** children;
};

struct usb_bus {
    struct usb_bus *next, *prev;
    char dirname[USB_PATH_MAX + 1];
    struct usb_device* devices;
    uint32_t location;
    struct usb_device* root_dev;
};

// Each provider defines its own handle, so one must go back to the provider that opened it.
struct usb_dev_handle;
typedef struct usb_dev_handle usb_dev_handle;

extern struct usb_bus* usb_busses;

void usb_init(void);
void usb_set_debug(int level);
char* usb_strerror(void);
int usb_find_busses(void);
int usb_find_devices(void);
struct usb_bus* usb_get_busses(void);
usb_dev_handle* usb_open(struct usb_device* dev);
int usb_close(usb_dev_handle* dev);
struct usb_device* usb_device(usb_dev_handle* dev);
int usb_control_msg(usb_dev_handle* dev, int requesttype, int request, int value, int index,
                    char* bytes, int size, int timeout);
int usb_set_configuration(usb_dev_handle* dev, int configuration);
int usb_claim_interface(usb_dev_handle* dev, int interface);
int usb_release_interface(usb_dev_handle* dev, int interface);

#ifdef __cplusplus
}
#endif
