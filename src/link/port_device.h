#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/bus_station.h"

namespace zelbus {

// A serial device opened as a bus station; the station comes open.
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual BusStation& station() = 0;
  // Called once, from any thread, when the device goes away (a USB adapter unplugged).
  virtual void setLineLostNotify(std::function<void()> notify) = 0;
};

// Opens serial devices by name; the system's ttys, or the ports of a virtual boat.
class PortOpener {
 public:
  virtual ~PortOpener() = default;
  // Throws PortError when the device cannot be opened.
  virtual std::unique_ptr<PortDevice> openPort(const std::string& name) = 0;
  // The names of the serial ports it reaches, for the port list.
  virtual std::vector<std::string> portNames() = 0;
};

// The system's serial devices (/dev/tty*), as termios bus stations on the real clock.
class SystemPortOpener final : public PortOpener {
 public:
  explicit SystemPortOpener(Clock& clock) : clock_(clock) {}
  std::unique_ptr<PortDevice> openPort(const std::string& name) override;
  std::vector<std::string> portNames() override;

 private:
  Clock& clock_;
};

}  // namespace zelbus
