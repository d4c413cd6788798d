#pragma once

#include "link/my_comm32.h"
#include "link/transport.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"

namespace zelbus {

// The control block that tells a bus station to change its line speed: the station keeps its
// reply status in the characters, and two equal ones would be refused.
ControlBlock speedChangeBlock(ControlBlock block, std::uint32_t baud);

// The serial port with the PC's own bus station: the station answers the master's polls from
// the deposited requests and reports every bus symbol.
class SerialTransport final : public Transport {
 public:
  SerialTransport(TMyComm32& port, Clock& clock, Dispatcher& dispatcher)
      : port_(port), clock_(clock), dispatcher_(dispatcher) {}

  void setReceiver(Receiver receiver) override { port_.setReceiveCallback(std::move(receiver)); }
  bool open() override { return port_.open(); }
  void close() override;
  bool keepsOpen() const override { return true; }
  bool ownStation() const override { return true; }
  bool sendRequest(std::span<const std::uint8_t> stream) override;
  int query(int code) override;
  bool readState(ControlBlock& block) override { return port_.getState(block); }
  bool writeState(const ControlBlock& block) override { return port_.setState(block); }
  void pump() override { dispatcher_.PumpOnce(); }
  bool busActive() override { return !query(query::kSilence); }
  void purge() override { port_.purge(); }
  void setBaudRate(std::uint32_t baud, bool live) override;
  bool lineLoopTest(bool linkUp) override;
  // The port layer is part of this program: its version is the one it was built with.
  std::string driverVersion() const override { return BusStation::kDriverVersion; }

 private:
  TMyComm32& port_;
  Clock& clock_;
  Dispatcher& dispatcher_;
};

}  // namespace zelbus
