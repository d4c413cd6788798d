#pragma once

#include <string>
#include <string_view>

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

// The text of a port that could not be opened, the same for every transport: the system's text
// (without its closing full stop), the port's name, then the cause.
std::string portFailureText(std::string_view text, std::string_view port, std::string_view cause);

}  // namespace zelbus
