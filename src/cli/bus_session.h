#pragma once

#include <memory>
#include <string>

#include "driver/bus_station.h"
#include "platform/clock.h"
#include "sim/virtual_boat.h"

namespace zelbus::cli {

// A bus station opened from a port name: "sim:" (the built-in demo boat), "sim:FILE" (a boat
// file) or a serial device under /dev/. On a virtual boat the session runs on a virtual clock.
class BusSession {
 public:
  // Throws std::runtime_error with the reason when the port cannot be opened.
  static std::unique_ptr<BusSession> open(const std::string& portName);
  virtual ~BusSession() = default;

  virtual Clock& clock() = 0;
  virtual BusStation& station() = 0;
  // The virtual boat behind the port, if any.
  virtual sim::VirtualBoat* boat() { return nullptr; }
  // A warning for the user about the port, if any.
  virtual std::string warning() const { return {}; }
};

}  // namespace zelbus::cli
