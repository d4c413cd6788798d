#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "bus/bus_word.h"
#include "bus/request_stream.h"
#include "sim/virtual_boat.h"

namespace zelbus::testing {

// Another station on the wire, driven by the test: it sends bus words back to back.
class WirePeer final : public sim::WireSender {
 public:
  explicit WirePeer(sim::Wire& wire) : WireSender(wire, 9600) {}

  void send(std::initializer_list<std::uint16_t> raws) {
    for (auto raw : raws) WireSender::send({BusWord(raw)});
  }
  // Sends one word the moment the given word is heard (to collide with a reply).
  void sendWhenHeard(BusWord trigger, BusWord word) {
    trigger_ = trigger;
    triggered_ = word;
  }

  void onSymbol(const sim::WireSymbol& symbol) override {
    if (trigger_ && BusWord::symbol(symbol.value, symbol.parityBit) == *trigger_) {
      trigger_.reset();
      WireSender::send({triggered_});
    }
  }

 private:
  std::optional<BusWord> trigger_;
  BusWord triggered_;
};

// A wire with the PC's station on a simulated 16550, a test peer, and a record of every
// symbol that travelled.
class BusFixture : public ::testing::Test {
 protected:
  BusFixture() {
    wire.addTap([this](std::int64_t, const sim::WireSymbol& s) {
      onWire.push_back(BusWord::symbol(s.value, s.parityBit));
    });
  }

  // Opens the port in bus mode at 9600 baud, 8 bits, even parity, and lets it warm up.
  void openBusMode() {
    pc.openInBusMode();
    ASSERT_EQ(station().escapeFunction(escape::kWarmedUp), port_result::kDone);
  }

  void deposit(const RequestStream& stream) {
    ASSERT_TRUE(station().write(stream.bytes()));
    run(1);
  }
  void run(std::int64_t ms) { clock.sleepMs(ms); }
  // The words sent since the last call.
  std::vector<BusWord> takeWire() { return std::exchange(onWire, {}); }
  std::vector<BusWord> received() {
    std::vector<std::uint8_t> bytes(station().receivedCount());
    station().read(bytes);
    std::vector<BusWord> words;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
      words.push_back(BusWord::fromBytes(bytes[i], bytes[i + 1]));
    return words;
  }

  BusStation& station() { return pc.station(); }

  VirtualClock clock;
  sim::Wire wire{clock};
  sim::SimBusPort pc{clock, wire};
  WirePeer peer{wire};
  std::vector<BusWord> onWire;
};

inline std::vector<BusWord> words(std::initializer_list<std::uint16_t> raws) {
  std::vector<BusWord> out;
  for (auto raw : raws) out.emplace_back(raw);
  return out;
}

}  // namespace zelbus::testing

namespace zelbus {
inline void PrintTo(const BusWord& word, std::ostream* os) {
  *os << "0x" << std::hex << word.raw();
}
}  // namespace zelbus
