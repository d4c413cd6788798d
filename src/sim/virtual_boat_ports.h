#pragma once

#include <map>
#include <memory>
#include <string>

#include "link/port_device.h"
#include "sim/virtual_boat.h"

namespace zelbus::sim {

// Serial ports on virtual boats, by name: "sim:" is the built-in demo boat, "sim:FILE" the boat
// a file describes. A boat comes to life when its name is first loaded or opened and lives as
// long as this opener, so that a port can be closed and opened again on the same bus.
class VirtualBoatPorts final : public PortOpener {
 public:
  static constexpr std::string_view kPrefix = "sim:";

  explicit VirtualBoatPorts(VirtualClock& clock) : clock_(clock) {}

  // The boat of a port name; throws BoatFileError when its file is wrong.
  VirtualBoat& load(const std::string& name);
  // Puts a boat described in place under a port name.
  VirtualBoat& add(const std::string& name, const BoatDescription& description);
  VirtualBoat* boat(const std::string& name);

  std::unique_ptr<PortDevice> openPort(const std::string& name) override;
  std::vector<std::string> portNames() override { return {std::string(kPrefix)}; }

 private:
  VirtualClock& clock_;
  std::map<std::string, std::unique_ptr<VirtualBoat>> boats_;
};

}  // namespace zelbus::sim
