/*
 * Opens serial ports onto virtual boats by name. load finds or builds the boat for a name,
 * plugPort gives a new port on its wire, and SimPortDevice owns that port with its station already
 * opened. A wrong boat file reaches callers of openPort as a PortError of kind kCannotOpen.
 */
#include "sim/virtual_boat_ports.h"

#include "driver/termios_port.h"

namespace zelbus::sim {

namespace {

class SimPortDevice final : public PortDevice {
 public:
  explicit SimPortDevice(std::unique_ptr<SimBusPort> port) : port_(std::move(port)) {
    // The device is handed over with its station already open.
    port_->station().open();
  }
  BusStation& station() override { return port_->station(); }
  // The wire of a virtual boat is never unplugged.
  void setLineLostNotify(std::function<void()>) override {}

 private:
  std::unique_ptr<SimBusPort> port_;
};

}  // namespace

VirtualBoat& VirtualBoatPorts::load(const std::string& name) {
  // A name already loaded gives back the same boat, so reopening a port joins the bus that is
  // already running.
  if (auto* existing = boat(name)) return *existing;
  if (!name.starts_with(kPrefix))
    throw BoatFileError("« " + name + " » n'est pas un port de bateau virtuel");
  const std::string file = name.substr(kPrefix.size());
  // "sim:" with nothing after it loads the built-in demo description; otherwise the rest of the
  // name is a file path.
  return add(name, file.empty() ? parseBoat(demoBoatJson()) : loadBoatFile(file));
}

VirtualBoat& VirtualBoatPorts::add(const std::string& name, const BoatDescription& description) {
  auto& slot = boats_[name];
  // Any boat already under this name is destroyed and replaced.
  slot = std::make_unique<VirtualBoat>(clock_, description);
  return *slot;
}

VirtualBoat* VirtualBoatPorts::boat(const std::string& name) {
  auto it = boats_.find(name);
  return it == boats_.end() ? nullptr : it->second.get();
}

std::unique_ptr<PortDevice> VirtualBoatPorts::openPort(const std::string& name) {
  try {
    // Only the port goes to the device; the boat stays in boats_.
    return std::make_unique<SimPortDevice>(load(name).plugPort());
  } catch (const BoatFileError& error) {
    throw PortError(PortError::Reason::kCannotOpen, error.what());
  }
}

}  // namespace zelbus::sim
