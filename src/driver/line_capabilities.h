#pragma once

#include <optional>
#include <string>

namespace zelbus {

// What a tty's driver accepts of what a bus line needs, found by asking it and reading back what
// it kept. The line is given back as it was.
struct LineCapabilities {
  // The UART type the kernel reports (the PORT_* numbers of TIOCGSERIAL); none when the driver
  // does not say, or says "unknown".
  std::optional<int> uartType;
  // Mark and space parity (PARENB|CMSPAR) both kept: the ninth bit of each byte can travel.
  bool stickParity = false;
  // Whether the low-latency flag could be set; none when the driver has no such setting.
  std::optional<bool> lowLatency;
};

// `fd`: an open tty.
LineCapabilities probeLineCapabilities(int fd);

// The name of a UART type as the kernel numbers them ("16550A"), or "type N".
std::string uartTypeName(int type);

}  // namespace zelbus
