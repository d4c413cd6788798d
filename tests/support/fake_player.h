#pragma once

#include <deque>
#include <initializer_list>
#include <vector>

#include "link/transport_player.h"
#include "platform/virtual_clock.h"

namespace zelbus::testing {

// A transport that records every request stream and answers the openings: an address of 2,
// and an enumeration of the given words once the list is asked for.
class FakePlayer final : public TransportPlayer {
 public:
  explicit FakePlayer(VirtualClock& clock, std::vector<std::uint16_t> enumeration = {0x1F0, 0x1EE})
      : clock_(clock), enumeration_(std::move(enumeration)) {}

  void setEngine(TZelbusComm*) override {}
  void setReceiveCallback(ReceiveCallback callback) override { receive_ = std::move(callback); }
  bool open() override { return true; }
  void close() override {}
  void sendRequest(std::span<const std::uint8_t> stream) override {
    streams.emplace_back(stream.begin(), stream.end());
    const std::vector<std::uint8_t> listCreation = {0, 4, 1, 3};
    if (streams.back() == listCreation)
      pending_.insert(pending_.end(), enumeration_.begin(), enumeration_.end());
  }
  void step() override {
    clock_.sleepMs(1);
    if (pending_.empty() || !receive_) return;
    std::vector<std::uint8_t> block;
    for (auto word : pending_) {
      block.push_back(word & 0xFF);
      block.push_back(word >> 8);
    }
    pending_.clear();
    receive_(block.data(), block.size());
  }
  int transportQuery(int code) override {
    switch (code) {
      case 204:
      case 205:
      case 209:
      case 210:
      case 214:
      case 216: return 0;
      default: return 1;
    }
  }
  bool readControlBlock(ControlBlock& block) override {
    block.eofChar = 2;
    return true;
  }
  bool writeControlBlock(const ControlBlock&) override { return true; }

  // Words as if they came from the bus, handed over at the next step.
  void hear(std::initializer_list<std::uint16_t> words) { pending_.insert(pending_.end(), words); }

  std::vector<std::vector<std::uint8_t>> streams;

 private:
  VirtualClock& clock_;
  std::vector<std::uint16_t> enumeration_;
  std::deque<std::uint16_t> pending_;
  ReceiveCallback receive_;
};

}  // namespace zelbus::testing
