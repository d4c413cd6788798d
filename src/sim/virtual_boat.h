#pragma once

#include <memory>
#include <vector>

#include "driver/bus_station.h"
#include "sim/boat_file.h"
#include "sim/master_display.h"
#include "sim/sim_instrument.h"
#include "sim/sim_uart16550.h"
#include "sim/wire.h"

namespace zelbus::sim {

// A serial port of the PC plugged into the virtual boat: a simulated 16550 on the wire, with
// the bus station running on it.
class SimBusPort {
 public:
  SimBusPort(VirtualClock& clock, Wire& wire)
      : clock_(clock), uart_(clock, wire), station_(uart_, clock) {}

  SimUart16550& uart() { return uart_; }
  BusStation& station() { return station_; }

  // Opens the port as the link does (9600 baud, 8 bits, even parity, then bus mode) and lets
  // the warm-up time pass.
  void openInBusMode() {
    station_.open();
    station_.setState(ControlBlock{});
    station_.escapeFunction(escape::kStartBusMode);
    clock_.sleepMs(BusStation::kDefaultWarmUpMs);
  }

 private:
  VirtualClock& clock_;
  SimUart16550 uart_;
  BusStation station_;
};

// The simulated bus of a boat: its wire, its master display, its displays, talkers and
// instruments.
class VirtualBoat {
 public:
  VirtualBoat(VirtualClock& clock, const BoatDescription& description);

  VirtualClock& clock() { return clock_; }
  Wire& wire() { return wire_; }
  MasterDisplay& master() { return master_; }
  const BoatDescription& description() const { return description_; }

  std::unique_ptr<SimBusPort> plugPort() { return std::make_unique<SimBusPort>(clock_, wire_); }

  SimTalker* talker(int channel);
  // The instrument that owns a channel or display address.
  SimInstrument* instrument(int address);

 private:
  VirtualClock& clock_;
  BoatDescription description_;
  Wire wire_;
  MasterDisplay master_;
  std::vector<std::unique_ptr<SimDisplay>> displays_;
  std::vector<std::unique_ptr<SimTalker>> talkers_;
  std::vector<std::unique_ptr<SimInstrument>> instruments_;
};

}  // namespace zelbus::sim
