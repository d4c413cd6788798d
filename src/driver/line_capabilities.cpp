/*
 * Finds what a tty's driver keeps of a bus line's needs: it reads the kernel's UART type, sets
 * mark and space stick parity and the low-latency flag, reads each back to compare, then restores
 * the earlier settings. uartTypeName turns a type number into a name.
 */
#include "driver/line_capabilities.h"

#include <linux/serial.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <array>
#include <string_view>

namespace zelbus {

namespace {

// Whether the driver keeps stick parity, with the parity bit at 1 (mark) or 0 (space).
bool keepsStickParity(int fd, const termios& original, bool mark) {
  termios line = original;
  line.c_cflag |= PARENB | CMSPAR;
  if (mark)
    line.c_cflag |= PARODD;
  else
    line.c_cflag &= ~PARODD;
  termios kept{};
  if (tcsetattr(fd, TCSANOW, &line) != 0 || tcgetattr(fd, &kept) != 0) return false;
  constexpr tcflag_t kParityFlags = PARENB | CMSPAR | PARODD;
  // Only the three parity flags are compared, so a driver that drops CMSPAR or changes PARODD
  // shows as a mismatch.
  return (kept.c_cflag & kParityFlags) == (line.c_cflag & kParityFlags);
}

std::optional<bool> keepsLowLatency(int fd) {
  serial_struct original{};
  if (ioctl(fd, TIOCGSERIAL, &original) != 0) return std::nullopt;
  serial_struct wanted = original;
  wanted.flags |= ASYNC_LOW_LATENCY;
  serial_struct kept{};
  // True only when both calls succeed and the read-back still carries the flag.
  const bool set = ioctl(fd, TIOCSSERIAL, &wanted) == 0 && ioctl(fd, TIOCGSERIAL, &kept) == 0 &&
                   (kept.flags & ASYNC_LOW_LATENCY) != 0;
  ioctl(fd, TIOCSSERIAL, &original);
  return set;
}

}  // namespace

LineCapabilities probeLineCapabilities(int fd) {
  LineCapabilities capabilities;
  serial_struct serial{};
  if (ioctl(fd, TIOCGSERIAL, &serial) == 0 && serial.type != PORT_UNKNOWN)
    capabilities.uartType = serial.type;
  termios original{};
  if (tcgetattr(fd, &original) == 0) {
    capabilities.stickParity =
        keepsStickParity(fd, original, true) && keepsStickParity(fd, original, false);
    // Restores the line after the probes; if mark parity failed, space was never tried.
    tcsetattr(fd, TCSANOW, &original);
  }
  capabilities.lowLatency = keepsLowLatency(fd);
  return capabilities;
}

std::string uartTypeName(int type) {
  // The kernel's numbering (linux/serial.h), from PORT_8250 on.
  static constexpr std::array<std::string_view, 13> kNames = {
      "8250",  "16450",    "16550",  "16550A", "Cirrus", "16650", "16650V2",
      "16750", "Startech", "16C950", "16654",  "16850",  "RSA"};
  // Types 1 to 13 index from zero: type 4 gives "16550A"; 0 gives "type 0".
  if (type >= 1 && type <= static_cast<int>(kNames.size())) return std::string(kNames[type - 1]);
  return "type " + std::to_string(type);
}

}  // namespace zelbus
