#pragma once

#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "emulation/zelbus_player.h"
#include "link/zelbus_comm.h"
#include "link/zelbus_flash.h"
#include "sim/virtual_boat_ports.h"

namespace zelbus::cli {

// What a command needs to talk to a bus: the clock, the dispatcher, the ports and an engine on
// the port named. A virtual boat ("sim:…") and a snapshot played as a network ("play:FILE.tss")
// run on a virtual clock, paced to real time when asked; a serial device on the real clock.
class LinkSession {
 public:
  static constexpr std::string_view kPlayPrefix = "play:";
  // Whether the PC joins the bus as a slave or drives it as the master. A snapshot recorded
  // with the PC as the master always plays through the master engine.
  enum class Role { kSlave, kMaster };

  LinkSession(const std::string& port, bool realTime, Role role = Role::kSlave);

  TZelbusComm& engine() { return *engine_; }
  // The master engine, when the PC is the master.
  TZelbusFlash* master() { return dynamic_cast<TZelbusFlash*>(engine_.get()); }
  Clock& clock() { return *clock_; }
  // The boat behind the port, if it is a virtual one.
  sim::VirtualBoat* boat() { return boat_; }
  // The snapshot played, if the port is one.
  TZelbusPlayer* player() { return player_.get(); }
  const std::string& port() const { return port_; }

  // Opens the link (raises the engine's texts) and prints the boat it runs on.
  void open();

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
};

// The options of the commands that stay on the bus: --seconds and --fast.
struct RunOptions {
  double seconds = 0;
  bool fast = false;
};
void addRunOptions(CLI::App& command, RunOptions& options);
// --master (the PC drives the bus) and --no-kill-master (a display master is left alone).
void addMasterOptions(CLI::App& command, bool& master, bool& noKillMaster);
// Runs the engine's message loop for the time asked, or until Ctrl-C.
void runUntilStopped(LinkSession& session, const RunOptions& options);

// A number given in decimal, as 0x… or with the "h" suffix; throws std::invalid_argument with
// `what` in the text when it is not one within 0..max.
int parseNumber(const std::string& text, const std::string& what, int max);

}  // namespace zelbus::cli
