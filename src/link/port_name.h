#pragma once

#include <string>

namespace zelbus {

// The transport a port name selects: the USB box with its device identifier, or the serial
// transport with a port name ("/dev/tty…", a name containing "COM", or "sim:FILE" for a
// virtual boat).
struct PortChoice {
  bool isUsb = false;
  std::string usbIdentifier;
  std::string serialPort;

  bool operator==(const PortChoice&) const = default;
};

PortChoice choosePort(const std::string& name);

}  // namespace zelbus
