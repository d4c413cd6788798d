#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/bus_station.h"
#include "driver/termios_uart.h"
#include "platform/clock.h"

namespace zelbus {

// A device that could not be opened: the kind of failure, and its cause as text (the system's
// reason, or what is wrong with the device).
class PortError : public std::runtime_error {
 public:
  enum class Reason { kCannotOpen, kNotATty, kNoReaderThread };

  PortError(Reason reason, const std::string& cause) : std::runtime_error(cause), reason_(reason) {}
  Reason reason() const { return reason_; }

 private:
  Reason reason_;
};

// A serial device of the system, opened as a bus station: exclusive, raw, 8 data bits with
// stick parity for the ninth bit, low latency where the driver offers it.
class TermiosPort {
 public:
  // Throws PortError when the device cannot be opened or is not a tty.
  TermiosPort(const std::string& path, Clock& clock);
  ~TermiosPort();

  TermiosPort(const TermiosPort&) = delete;
  TermiosPort& operator=(const TermiosPort&) = delete;

  BusStation& station() { return station_; }
  TermiosUart& uart() { return uart_; }

 private:
  class Descriptor {
   public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

   private:
    int fd_;
  };

  static int openBusLine(const std::string& path);

  // Declared in the order of building: the station runs on the UART, the UART on the tty.
  Descriptor fd_;
  TermiosUart uart_;
  BusStation station_;
};

// The serial devices that sysfs under `sysfsRoot` lists with a device behind them (ttyS,
// ttyUSB, ttyACM), as /dev paths in natural order. A ttyS whose UART type is unknown (0) is
// a placeholder of the serial driver and is left out.
std::vector<std::string> listSerialPorts(const std::filesystem::path& sysfsRoot = "/sys");

// True when the tty at `path` is driven by ftdi_sio. Such an adapter flags parity errors per
// USB packet, not per byte: the ninth bit of received bytes cannot be trusted through it.
bool isFtdiUsbSerial(const std::filesystem::path& path,
                     const std::filesystem::path& sysfsRoot = "/sys");

// Makes the tty at `path` hand on each received byte at once: a receive FIFO trigger of one
// byte on a 16550 (instead of waiting for more or for a 4-character time-out), a 1 ms latency
// timer on an FTDI adapter (16 ms by default). Needs write access to sysfs; without it the
// line works, only answers later.
void shortenReceiveDelays(const std::filesystem::path& path,
                          const std::filesystem::path& sysfsRoot = "/sys");

}  // namespace zelbus
