#include "sim/wire.h"

#include <algorithm>

namespace zelbus::sim {

void Wire::attach(WireNode* node) {
  nodes_.push_back(node);
}

void Wire::detach(WireNode* node) {
  std::erase(nodes_, node);
  std::erase(senders_, node);
}

void Wire::transmit(WireNode* sender, const WireSymbol& symbol) {
  if (inFlight_) {
    ++collisions_;
    current_.value &= symbol.value;
    current_.parityBit = current_.parityBit && symbol.parityBit;
    senders_.push_back(sender);
    return;
  }
  inFlight_ = true;
  current_ = symbol;
  senders_.assign(1, sender);
  clock_.scheduleAfter(frameNs(symbol.baud, symbol.bits), [this] { deliver(); });
}

void Wire::deliver() {
  // The wire is free before anyone hears the symbol, so a node may answer at once.
  inFlight_ = false;
  const WireSymbol symbol = current_;
  const auto senders = senders_;
  senders_.clear();
  ++delivered_;
  for (auto* sender : senders) sender->onTransmitComplete();
  for (auto& tap : taps_) tap(clock_.monotonicNs(), symbol);
  // A node may detach while hearing: walk a copy.
  const auto nodes = nodes_;
  for (auto* node : nodes) node->onSymbol(symbol);
}

}  // namespace zelbus::sim
