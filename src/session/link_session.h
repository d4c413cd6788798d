#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "emulation/zelbus_player.h"
#include "link/port_device.h"
#include "link/zelbus_comm.h"
#include "link/zelbus_flash.h"
#include "platform/clock.h"
#include "platform/virtual_clock.h"
#include "session/network_model.h"
#include "sim/virtual_boat_ports.h"

namespace zelbus::session {

// Whether the PC joins the bus as a slave or drives it as the master. A snapshot recorded with
// the PC as the master always plays through the master engine.
enum class Role { kSlave, kMaster };

// What carries the bus behind a port name.
enum class Carrier { kVirtualBoat, kSnapshot, kSerial, kUsb };

// What a front end needs to talk to a bus, from the port's name alone: the clock, the
// dispatcher, the ports and an engine on that port, with the application's silence time-out.
// A virtual boat ("sim:", "sim:FILE") and a snapshot played as a network ("play:FILE.tss") run
// on a virtual clock, paced to real time when asked; a serial device or a USB box on the real
// clock. The network model follows the engine's picture when the front end refreshes it.
class LinkSession {
 public:
  static constexpr std::string_view kPlayPrefix = "play:";

  // Raises the boat file's or the snapshot's error when the port names a wrong one.
  LinkSession(const std::string& port, bool paced, Role role = Role::kSlave);
  ~LinkSession();

  LinkSession(const LinkSession&) = delete;
  LinkSession& operator=(const LinkSession&) = delete;

  TZelbusComm& engine() { return *engine_; }
  // The master engine, when the PC is the master.
  TZelbusFlash* master() { return dynamic_cast<TZelbusFlash*>(engine_.get()); }
  Clock& clock() { return *clock_; }
  Dispatcher& dispatcher() { return *dispatcher_; }
  Carrier carrier() const;
  // The boat behind the port, if it is a virtual one.
  sim::VirtualBoat* boat() { return boat_; }
  // The snapshot played, if the port is one.
  TZelbusPlayer* player() { return player_.get(); }
  const std::string& port() const { return port_; }
  NetworkModel& network() { return network_; }

  // As master, leaves a display master alone instead of silencing it.
  void setNoKillMaster(bool noKillMaster);
  // What to tell the user before the link opens: the boat, the snapshot and the PC's role, or
  // a warning about the port. One line each.
  std::vector<std::string> notes() const;
  // Opens the link; raises the engine's texts.
  void open();
  // Asks the identities of every station (the master engine's opening did already), then
  // brings the network model up to the engine's picture.
  void listNetwork();

 private:
  std::string port_;
  RealClock realClock_;
  // A virtual boat's time starts at the real date, so that file names and stamps read true.
  VirtualClock virtualClock_{realClock_.wallNow()};
  Clock* clock_;
  std::unique_ptr<Dispatcher> dispatcher_;
  sim::VirtualBoatPorts boats_;
  SystemPortOpener systemPorts_;
  sim::VirtualBoat* boat_ = nullptr;
  // Outlives the engine, which lets go of it when destroyed.
  std::unique_ptr<TZelbusPlayer> player_;
  std::unique_ptr<TZelbusComm> engine_;
  NetworkModel network_;
};

// A port the selector offers.
struct PortEntry {
  enum class Kind { kSerial, kFtdiAdapter, kUsbBox, kVirtualBoat };
  std::string name;
  Kind kind = Kind::kSerial;
};
struct PortList {
  std::vector<PortEntry> ports;
  // Why the D2XX library could not be loaded, when it could not: the USB boxes are then
  // missing from the list.
  std::string d2xxError;
};
// The ports that can carry the bus: those of the link engine (serial ports, then the USB boxes
// of the chosen D2XX library), then the virtual demo boat.
PortList listPorts();

}  // namespace zelbus::session
