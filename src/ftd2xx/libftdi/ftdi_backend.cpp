// The device list and the opening of devices for the libftdi library.

#include <ftdi.h>
#include <libusb.h>

#include "ftd2xx/common/device.h"
#include "ftd2xx/libftdi/ftdi_device.h"
#include "usb/box_usb_ids.h"

namespace zelbus::d2xx {

namespace {

// Long enough for the reader thread to come round often when closing, never hit while the
// chip answers (it does every latency period).
constexpr int kReadTimeoutMs = 250;

ULONG typeOfProduct(int productId) {
  switch (productId) {
    case 0x6001: return kDevice232R;
    case 0x6010: return kDevice2232H;
    case 0x6011: return kDevice4232H;
    case 0x6014: return kDevice232H;
    case 0x6015: return kDeviceXSeries;
    default: return kDeviceUnknown;
  }
}

ULONG typeOfChip(ftdi_chip_type type) {
  switch (type) {
    case TYPE_AM: return kDeviceAm;
    case TYPE_BM: return kDeviceBm;
    case TYPE_2232C: return kDevice2232C;
    case TYPE_R: return kDevice232R;
    case TYPE_2232H: return kDevice2232H;
    case TYPE_4232H: return kDevice4232H;
    case TYPE_232H: return kDevice232H;
    case TYPE_230X: return kDeviceXSeries;
    default: return kDeviceUnknown;
  }
}

bool isHighSpeed(ULONG type) {
  return type == kDevice2232H || type == kDevice4232H || type == kDevice232H;
}

std::uint64_t keyOf(int bus, int address) {
  return static_cast<std::uint64_t>(bus) << 8 | address;
}
int busOf(std::uint64_t key) {
  return static_cast<int>(key >> 8);
}
int addressOf(std::uint64_t key) {
  return static_cast<int>(key & 0xFF);
}

class FtdiBackend final : public Backend {
 public:
  std::vector<DeviceEntry> enumerate() override {
    std::vector<DeviceEntry> devices;
    // No context when libusb cannot start (no USB here): then there is no device either.
    ftdi_context* context = ftdi_new();
    if (!context) return devices;
    const int vendor = boxVendorId();
    for (const int product : boxProductIds()) {
      ftdi_device_list* list = nullptr;
      if (ftdi_usb_find_all(context, &list, vendor, product) < 0) continue;
      for (ftdi_device_list* node = list; node; node = node->next) {
        DeviceEntry entry = describe(context, node->dev, vendor, product);
        if (!known(devices, entry.key)) devices.push_back(std::move(entry));
      }
      ftdi_list_free(&list);
    }
    ftdi_free(context);
    return devices;
  }

  FT_STATUS open(const DeviceEntry& entry, std::unique_ptr<Device>& device) override {
    ftdi_context* context = ftdi_new();
    if (!context) return FT_DEVICE_NOT_OPENED;
    // Give ftdi_sio its device back when we close it.
    context->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
    const int opened = ftdi_usb_open_bus_addr(context, static_cast<std::uint8_t>(busOf(entry.key)),
                                              static_cast<std::uint8_t>(addressOf(entry.key)));
    if (opened < 0) {
      ftdi_free(context);
      return opened == -3 ? FT_DEVICE_NOT_FOUND : FT_DEVICE_NOT_OPENED;
    }
    context->usb_read_timeout = kReadTimeoutMs;
    // The chip's default of 16 ms would add that to every reply of the bus.
    if (ftdi_set_latency_timer(context, 1) < 0) {
      ftdi_usb_close(context);
      ftdi_free(context);
      return FT_DEVICE_NOT_OPENED;
    }
    DeviceEntry openedEntry = entry;
    openedEntry.type = typeOfChip(context->type);
    device = std::make_unique<FtdiDevice>(std::move(openedEntry), context);
    return FT_OK;
  }

  DWORD libraryVersion() const override {
    const ftdi_version_info version = ftdi_get_library_version();
    return static_cast<DWORD>((version.major & 0xFF) << 16 | (version.minor & 0xFF) << 8 |
                              (version.micro & 0xFF));
  }

 private:
  static DeviceEntry describe(ftdi_context* context, libusb_device* usbDevice, int vendor,
                              int product) {
    DeviceEntry entry;
    char description[kDescriptionSize] = {};
    char serial[kSerialNumberSize] = {};
    // A device whose strings we may not read (another user's) still shows, without them.
    ftdi_usb_get_strings2(context, usbDevice, nullptr, 0, description, sizeof description, serial,
                          sizeof serial);
    description[kDescriptionSize - 1] = '\0';
    serial[kSerialNumberSize - 1] = '\0';
    entry.description = description;
    entry.serialNumber = serial;
    entry.type = typeOfProduct(product);
    entry.id = static_cast<DWORD>(vendor) << 16 | static_cast<DWORD>(product);
    const int bus = libusb_get_bus_number(usbDevice);
    entry.locationId = static_cast<DWORD>(bus << 4 | libusb_get_port_number(usbDevice));
    entry.flags = isHighSpeed(entry.type) ? ULONG{kFlagHighSpeed} : ULONG{0};
    entry.key = keyOf(bus, libusb_get_device_address(usbDevice));
    return entry;
  }

  static bool known(const std::vector<DeviceEntry>& devices, std::uint64_t key) {
    for (const auto& device : devices) {
      if (device.key == key) return true;
    }
    return false;
  }
};

}  // namespace

Backend& backend() {
  static FtdiBackend instance;
  return instance;
}

}  // namespace zelbus::d2xx
