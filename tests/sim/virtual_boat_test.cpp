/*
 * Tests a virtual boat built from a JSON description: a master, optional displays and instruments,
 * and a plugged port whose BusStation the test drives the way the PC's port layer would. joinBus
 * opens the station, sets a silence time-out of 1000, starts bus mode, waits for warm-up, then
 * asks for list creation until the master has assigned an address. ask marks a request as
 * outstanding, writes it, and waits until the station no longer reports it outstanding, then
 * returns the control block that holds the answer. A wire tap records the time of the last symbol
 * with its parity bit set, which the silence test measures from.
 */
#include "sim/virtual_boat.h"

#include <gtest/gtest.h>

#include "bus/request_stream.h"

namespace zelbus::sim {
namespace {

class VirtualBoatTest : public ::testing::Test {
 protected:
  // The default boat is only a master with channels 21 and 58.
  explicit VirtualBoatTest(std::string_view boatFile = R"({"master": {"channels": [21, 58]}})") {
    boat = std::make_unique<VirtualBoat>(clock, parseBoat(boatFile));
    port = boat->plugPort();
    boat->wire().addTap([this](std::int64_t ns, const WireSymbol& symbol) {
      if (symbol.parityBit) lastCommandNs = ns;
    });
  }

  BusStation& station() { return port->station(); }

  // Sends a request from the station's address and returns its outcome once it is over.
  ControlBlock ask(const RequestStream& request) {
    // Marking the request first means the outstanding flag already stands when the request goes
    // out. The wait below ends when querying that flag returns kFailed, meaning the request is
    // over.
    EXPECT_EQ(station().escapeFunction(escape::kMarkRequestOutstanding), port_result::kDone);
    EXPECT_TRUE(station().write(request.bytes()));
    EXPECT_TRUE(runUntil(
        [&] {
          return station().escapeFunction(escape::kRequestOutstanding) == port_result::kFailed;
        },
        1000));
    // In the returned block, xoffChar tells whether an identity was answered (1, or 0 as at 780),
    // xonChar holds the id or channel, and xonLim holds the packed value.
    return station().state();
  }

  // Runs until the condition holds or the time-out passes; returns whether it held.
  template <typename Condition>
  bool runUntil(Condition condition, std::int64_t timeoutMs) {
    // Checks once per virtual millisecond and once more after the loop, so a condition that turns
    // true at the last step still counts.
    for (std::int64_t t = 0; t < timeoutMs; ++t) {
      if (condition()) return true;
      clock.sleepMs(1);
    }
    return condition();
  }

  void joinBus() {
    station().open();
    // A blank control block leaves eofChar at 0, which is what the wait for an assigned address
    // watches change.
    ASSERT_EQ(station().setState(ControlBlock{}), port_result::kDone);
    ASSERT_TRUE(station().write(RequestStream::silenceTimeout(1000).bytes()));
    ASSERT_EQ(station().escapeFunction(escape::kStartBusMode), port_result::kDone);
    ASSERT_TRUE(runUntil([&] { return station().escapeFunction(escape::kWarmedUp) > 0; }, 1000));
    ASSERT_TRUE(station().write(RequestStream::listCreation().bytes()));
    // eofChar carries the address the master assigned; with no other display on the boat it is 2.
    ASSERT_TRUE(runUntil([&] { return station().state().eofChar != 0; }, 10000));
    clock.sleepMs(5);  // the station's answer is still on the wire
  }

  VirtualClock clock;
  std::unique_ptr<VirtualBoat> boat;
  std::unique_ptr<SimBusPort> port;
  std::int64_t lastCommandNs = 0;
};

TEST_F(VirtualBoatTest, StationObtainsAnAddressAndAnswersTheMastersPolls) {
  joinBus();
  EXPECT_EQ(station().state().eofChar, 2);
  EXPECT_EQ(station().escapeFunction(escape::kAddressAssigned), port_result::kDone);
  EXPECT_EQ(boat->master().assignedDisplays(), std::vector<int>{2});

  std::array<std::uint16_t, RequestStream::kTalkerSubChannels> subChannels{};
  ASSERT_TRUE(station().write(RequestStream::talkerRegistration(58, 0x03E8, subChannels).bytes()));
  const auto cycles = boat->master().cycles();
  // Waiting for two more cycles ensures at least one whole cycle runs after the registration is in
  // place.
  ASSERT_TRUE(runUntil([&] { return boat->master().cycles() >= cycles + 2; }, 3000));
  EXPECT_EQ(boat->master().channelValue(58), 0x03E8);
  EXPECT_EQ(boat->master().channelValue(21), std::nullopt);  // nobody talks for 21
  EXPECT_EQ(boat->wire().collisions(), 0u);
}

class BoatWithInstrumentsTest : public VirtualBoatTest {
 protected:
  // Display 3 has an identity and display 4 has none; the single instrument holds channels 21 and
  // 22.
  BoatWithInstrumentsTest()
      : VirtualBoatTest(R"({
          "master": {"identity": {"id": 1, "version": 23, "bufferSize": 64}},
          "displays": [{"address": 3, "identity": {"id": 2, "version": 11, "bufferSize": 32}}, 4],
          "instruments": [{"name": "Loch", "channels": [
            {"channel": 21, "identity": {"id": 45, "version": 18, "bufferSize": 60},
             "value": 1234},
            {"channel": 22, "subChannels": {"0": 77}}
          ]}]
        })") {}
};

TEST_F(BoatWithInstrumentsTest, InstrumentsAndDisplaysAnswerOnTheBoat) {
  joinBus();
  ASSERT_NE(boat->instrument(22), nullptr);
  EXPECT_EQ(boat->instrument(21)->name(), "Loch");
  EXPECT_EQ(boat->instrument(58), nullptr);
  const auto cycles = boat->master().cycles();
  ASSERT_TRUE(runUntil([&] { return boat->master().cycles() > cycles; }, 3000));
  EXPECT_EQ(boat->master().channelValue(21), 1234);

  const int own = station().state().eofChar;
  const struct {
    int address;
    std::uint8_t id;
    std::uint16_t versionAndBuffer;
  } identities[] = {{1, 1, 0x1740}, {3, 2, 0x0B20}, {21, 45, 0x123C}};
  for (const auto& expected : identities) {
    const ControlBlock block = ask(RequestStream::identityQuery(own, expected.address));
    EXPECT_EQ(block.xoffChar, 1) << expected.address;
    EXPECT_EQ(block.xonChar, expected.id) << expected.address;
    EXPECT_EQ(block.xonLim, expected.versionAndBuffer) << expected.address;
  }
  EXPECT_EQ(ask(RequestStream::identityQuery(own, 4)).xoffChar, 0);  // a display without one

  const ControlBlock read = ask(RequestStream::subChannelRead(own, 22, 0));
  EXPECT_EQ(read.xonChar, 22);
  EXPECT_EQ(read.xonLim, 77);
  EXPECT_EQ(boat->wire().collisions(), 0u);
}

TEST_F(VirtualBoatTest, SilenceEscapeTurnsTrueOnceTheMasterStops) {
  joinBus();
  EXPECT_EQ(station().escapeFunction(escape::kSilence), port_result::kFailed);
  boat->master().stop();
  clock.sleepMs(1);
  const std::int64_t lastCommandMs = lastCommandNs / 1'000'000;
  // Sleeps to 999 ms after the millisecond of the last command, one short of the 1000 set in
  // joinBus, so silence is still false there and true one millisecond later.
  clock.sleepNs((lastCommandMs + 999) * 1'000'000 - clock.monotonicNs());
  EXPECT_EQ(station().escapeFunction(escape::kSilence), port_result::kFailed);
  clock.sleepMs(1);
  EXPECT_EQ(station().escapeFunction(escape::kSilence), port_result::kDone);
}

TEST_F(VirtualBoatTest, EveryStationHearsTheWholeBus) {
  joinBus();
  std::vector<std::uint8_t> bytes(station().receivedCount());
  station().read(bytes);
  // The master's poll of address 0 and the station's own answer, echoed by the wire.
  const std::vector<std::uint8_t> handshake = {0x00, 1,    0x00, 0,    0xFF, 0,    0xF4, 0,    0x00,
                                               0,    0x00, 0,    0x02, 0,    0x02, 0,    0x02, 0};
  // std::search only requires the handshake to appear somewhere in the received bytes, so the
  // traffic before and after it does not matter.
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), handshake.begin(), handshake.end()),
            bytes.end());
}

}  // namespace
}  // namespace zelbus::sim
