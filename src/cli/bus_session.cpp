/*
 * Turns a port name into a bus session. sim: with nothing after it uses the built-in demo boat,
 * sim:FILE loads a boat file, and a /dev/ path opens a serial port; any other name throws. Each
 * session owns its clock and its port and hands out the station of that port.
 */
#include "cli/bus_session.h"

#include <fmt/format.h>

#include <stdexcept>

#include "driver/termios_port.h"

namespace zelbus::cli {

namespace {

constexpr std::string_view kSimPrefix = "sim:";

class VirtualBoatSession final : public BusSession {
 public:
  explicit VirtualBoatSession(const sim::BoatDescription& description)
      : boat_(clock_, description), port_(boat_.plugPort()) {}

  Clock& clock() override { return clock_; }
  BusStation& station() override { return port_->station(); }
  sim::VirtualBoat* boat() override { return &boat_; }

 private:
  // Members are built in declaration order: the clock before the boat that uses it, and the boat
  // before the port plugged into it. Destruction runs the other way.
  VirtualClock clock_;
  sim::VirtualBoat boat_;
  std::unique_ptr<sim::SimBusPort> port_;
};

class SerialSession final : public BusSession {
 public:
  explicit SerialSession(const std::string& path) : port_(path, clock_), path_(path) {}

  Clock& clock() override { return clock_; }
  BusStation& station() override { return port_.station(); }
  // Warns only when isFtdiUsbSerial recognizes the path; other serial paths give an empty warning.
  std::string warning() const override {
    if (!isFtdiUsbSerial(path_)) return {};
    return fmt::format(
        "{} est un adaptateur USB FTDI : le neuvième bit des octets reçus n'y est pas fiable ; "
        "utilisez un port série natif ou l'interface USB Zelbus",
        path_);
  }

 private:
  RealClock clock_;
  TermiosPort port_;
  std::string path_;
};

}  // namespace

std::unique_ptr<BusSession> BusSession::open(const std::string& portName) {
  if (portName.starts_with(kSimPrefix)) {
    const std::string file = portName.substr(kSimPrefix.size());
    const auto description =
        file.empty() ? sim::parseBoat(sim::demoBoatJson()) : sim::loadBoatFile(file);
    return std::make_unique<VirtualBoatSession>(description);
  }
  if (portName.starts_with("/dev/")) return std::make_unique<SerialSession>(portName);
  throw std::runtime_error(fmt::format(
      "Port « {} » inconnu : donnez un périphérique /dev/…, ou sim: pour le bateau virtuel",
      portName));
}

}  // namespace zelbus::cli
