#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/virtual_clock.h"

namespace zelbus::sim {

// One UART frame on the single-wire bus: 8 value bits, the bit in the parity position (the
// ninth bit of the bus) and the line speed it was sent at.
struct WireSymbol {
  std::uint8_t value = 0;
  bool parityBit = false;
  std::uint32_t baud = 9600;
  int bits = 11;  // start, 8 data, parity, stop

  std::uint16_t nineBits() const { return static_cast<std::uint16_t>(parityBit << 8 | value); }
};

class WireNode {
 public:
  virtual ~WireNode() = default;
  // The end of a symbol: every node hears it, its sender too.
  virtual void onSymbol(const WireSymbol& symbol) = 0;
  // The node's own symbol has left its transmitter (called before onSymbol).
  virtual void onTransmitComplete() {}
};

// The virtual boat's bus. A symbol takes its frame time on the wire and then reaches every
// node. Symbols sent while another is on the wire collide: the wire is open-collector, so the
// nodes hear one symbol, the AND of them, at the end of the first.
class Wire {
 public:
  explicit Wire(VirtualClock& clock) : clock_(clock) {}

  Wire(const Wire&) = delete;
  Wire& operator=(const Wire&) = delete;

  VirtualClock& clock() { return clock_; }

  void attach(WireNode* node);
  void detach(WireNode* node);

  void transmit(WireNode* sender, const WireSymbol& symbol);
  bool busy() const { return inFlight_; }

  static std::int64_t frameNs(std::uint32_t baud, int bits) {
    return static_cast<std::int64_t>(bits) * 1'000'000'000 / baud;
  }

  // Observers see every symbol delivered, with its time.
  void addTap(std::function<void(std::int64_t ns, const WireSymbol&)> tap) {
    taps_.push_back(std::move(tap));
  }

  std::uint64_t symbolsDelivered() const { return delivered_; }
  std::uint64_t collisions() const { return collisions_; }

 private:
  void deliver();

  VirtualClock& clock_;
  std::vector<WireNode*> nodes_;
  std::vector<std::function<void(std::int64_t, const WireSymbol&)>> taps_;
  bool inFlight_ = false;
  WireSymbol current_;
  std::vector<WireNode*> senders_;
  std::uint64_t delivered_ = 0;
  std::uint64_t collisions_ = 0;
};

}  // namespace zelbus::sim
