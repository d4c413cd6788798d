#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zelbus {

// A USB device with the ids of an interface box, as sysfs shows it.
struct BoxUsbDevice {
  int vendorId = 0;
  int productId = 0;
  // The node a USB library opens: /dev/bus/usb/BBB/DDD.
  std::string node;
  // The latency timer of the ftdi_sio tty bound to the device, when the kernel's driver holds
  // it (a D2XX library detaches that driver while the box is open).
  std::optional<int> latencyTimerMs;
};

// The attached devices with the box's vendor id and one of its product ids, in sysfs order of
// their names.
std::vector<BoxUsbDevice> findBoxUsbDevices(const std::filesystem::path& sysfsRoot = "/sys",
                                            const std::filesystem::path& devRoot = "/dev");

}  // namespace zelbus
