#pragma once

#include "link/transport.h"
#include "link/transport_player.h"

namespace zelbus {

// A replayed network in the place of a bus: the player answers the queries and the control
// block with the serial station's meanings. Every query and control-block access is a step of
// the replay, so none is added or left out.
class PlayerTransport final : public Transport {
 public:
  void setPlayer(TransportPlayer* player) { player_ = player; }
  TransportPlayer* player() const { return player_; }

  void setReceiver(Receiver receiver) override {
    if (player_) player_->setReceiveCallback(std::move(receiver));
  }
  bool open() override { return player_->open(); }
  void close() override { player_->close(); }
  bool sendRequest(std::span<const std::uint8_t> stream) override {
    player_->sendRequest(stream);
    return true;
  }
  int query(int code) override { return player_->transportQuery(code); }
  bool readState(ControlBlock& block) override { return player_->readControlBlock(block); }
  bool writeState(const ControlBlock& block) override { return player_->writeControlBlock(block); }
  void pump() override { player_->step(); }
  bool busActive() override { return !query(query::kSilence); }
  void setBaudRate(std::uint32_t baud, bool live) override;
  // The queries go to the player as to a station, but a replay has no modem lines.
  bool lineLoopTest(bool linkUp) override;
  // What it replays was served by this program's port layer.
  std::string driverVersion() const override { return BusStation::kDriverVersion; }

 private:
  TransportPlayer* player_ = nullptr;
  std::uint32_t baudRate_ = 9600;
};

}  // namespace zelbus
