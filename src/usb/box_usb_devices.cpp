/*
 * Finds the attached interface boxes by walking the sysfs USB device folders in sorted order. Each
 * folder's idVendor and idProduct are matched against the ids that box_usb_ids reads from the
 * environment or its defaults. busnum and devnum then build the /dev node path, and the latency
 * timer of a ttyUSB under the device is added when one can be read. A missing or unreadable file
 * skips that device rather than stopping the scan.
 */
#include "usb/box_usb_devices.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>

#include "usb/box_usb_ids.h"

namespace zelbus {

namespace fs = std::filesystem;

namespace {

// A missing file yields an empty line, which parseUsbId rejects.
std::string firstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

std::optional<int> decimalIn(const fs::path& file) {
  std::ifstream in(file);
  int value = 0;
  // A missing file, or one that does not start with a number, gives nullopt.
  if (in >> value) return value;
  return std::nullopt;
}

// The latency timer of a ttyUSB under one of the device's interfaces ("1-2:1.0/ttyUSB0").
std::optional<int> latencyTimerOf(const fs::path& deviceDir) {
  std::error_code error;
  // Interface folders carry the device name and a colon, e.g. "1-2:1.0". The first ttyUSB with a
  // readable latency_timer wins.
  const std::string interfacePrefix = deviceDir.filename().string() + ":";
  for (const auto& interface : fs::directory_iterator(deviceDir, error)) {
    if (!interface.path().filename().string().starts_with(interfacePrefix)) continue;
    for (const auto& child : fs::directory_iterator(interface.path(), error)) {
      if (!child.path().filename().string().starts_with("ttyUSB")) continue;
      if (const auto value = decimalIn(child.path() / "latency_timer")) return value;
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<BoxUsbDevice> findBoxUsbDevices(const fs::path& sysfsRoot, const fs::path& devRoot) {
  const int vendor = boxVendorId();
  const std::vector<int> products = boxProductIds();
  std::vector<fs::path> deviceDirs;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(sysfsRoot / "bus" / "usb" / "devices", error))
    deviceDirs.push_back(entry.path());
  // Sorting makes the result independent of listing order. The comparison is by text, so "1-10"
  // comes before "1-2".
  std::ranges::sort(deviceDirs);

  std::vector<BoxUsbDevice> devices;
  for (const fs::path& dir : deviceDirs) {
    const auto vendorId = parseUsbId(firstLine(dir / "idVendor"));
    const auto productId = parseUsbId(firstLine(dir / "idProduct"));
    // A vendor id that did not parse is nullopt, and nullopt never equals the int.
    if (vendorId != vendor || !productId ||
        std::ranges::find(products, *productId) == products.end())
      continue;
    const auto bus = decimalIn(dir / "busnum");
    const auto address = decimalIn(dir / "devnum");
    if (!bus || !address) continue;
    // Zero padding gives the fixed-width name: bus 1, address 7 → /dev/bus/usb/001/007.
    const fs::path node =
        devRoot / "bus" / "usb" / fmt::format("{:03}", *bus) / fmt::format("{:03}", *address);
    devices.push_back({*vendorId, *productId, node.string(), latencyTimerOf(dir)});
  }
  return devices;
}

}  // namespace zelbus
