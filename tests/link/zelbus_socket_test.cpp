/*
 * Tests the socket endpoints and the engine's instrument lookups without a bus. feed() plays raw
 * words through SubChannelTraffic the way the engine would, and the listener tests call parseData
 * directly. PictureEngine sets the engine's protected network lists so that SingleInstrumentOnBus
 * can be checked on chosen pictures.
 */
#include "link/zelbus_socket.h"

#include <gtest/gtest.h>

#include "link/sub_channel_traffic.h"
#include "link/zelbus_comm.h"
#include "sim/virtual_boat_ports.h"

namespace zelbus {
namespace {

// What the engine does with the bus traffic for an endpoint of the channel concerned.
void feed(TZelbusSocket& endpoint, std::initializer_list<std::uint16_t> raws) {
  // A new parser per call, so each sequence starts clean; only transactions on the endpoint's own
  // channel are passed to it.
  SubChannelTraffic traffic;
  for (auto raw : raws)
    if (const auto seen = traffic.feed(BusWord(raw)); seen && seen->channel == endpoint.Channel())
      endpoint.subChannelSeen(seen->write, *sub_channel::indexOf(seen->code), seen->value);
}

TEST(SubChannelParser, EveryStationsReadsAndWritesUpdateTheEndpoint) {
  TZelbusListener a, b, other;
  a.SetChannel(58);
  b.SetChannel(58);
  other.SetChannel(59);
  std::vector<std::tuple<int, int, std::uint16_t>> reads, writes;
  a.OnReadSubChannel = [&](TZelbusSocket&, int channel, int index, std::uint16_t value) {
    reads.emplace_back(channel, index, value);
  };
  a.OnWriteSubChannel = [&](TZelbusSocket&, int channel, int index, std::uint16_t value) {
    writes.emplace_back(channel, index, value);
  };
  // 0x03A is channel 58, and the bytes 0x12 and 0x34 make the value 0x1234; a and b both take it,
  // channel 59 keeps kUnknown, and only a has the read callback.
  for (auto* endpoint : {&a, &b, &other}) feed(*endpoint, {0x1FC, 0x03A, 0x051, 0x012, 0x034});
  EXPECT_EQ(a.subChannel(22), 0x1234);
  EXPECT_EQ(b.subChannel(22), 0x1234);
  EXPECT_EQ(other.subChannel(22), sub_channel::kUnknown);
  EXPECT_EQ(reads, (std::vector<std::tuple<int, int, std::uint16_t>>{{58, 22, 0x1234}}));

  feed(a, {0x1F4, 0x03A, 0x052, 0x056, 0x13A, 0x078});  // a command word abandons it
  EXPECT_EQ(a.subChannel(23), sub_channel::kUnknown);
  // The same write, without the interrupting command, completes.
  feed(a, {0x1F4, 0x03A, 0x052, 0x056, 0x078});
  EXPECT_EQ(a.subChannel(23), 0x5678);
  EXPECT_EQ(writes, (std::vector<std::tuple<int, int, std::uint16_t>>{{58, 23, 0x5678}}));

  // Index 40 is out of range and throws.
  EXPECT_THROW(a.subChannel(40), std::invalid_argument);
}

TEST(SubChannelParser, ListenerFollowsItsChannelsData) {
  TZelbusListener listener;
  listener.SetChannel(58);
  std::vector<std::uint16_t> changes;
  int receptions = 0;
  listener.OnDataChange = [&](TZelbusListener&, int, std::uint16_t data) {
    changes.push_back(data);
  };
  listener.OnReceiveData = [&](TZelbusListener&, int, std::uint16_t) { ++receptions; };
  // Worked: command 0x13A (channel 58) with bytes 0x03 and 0xE8 gives 0x03E8; the 0x115 command
  // and its byte are another channel's; the repeated 0x03E8 counts as a second reception but not
  // as a change.
  for (auto raw : {0x13A, 0x003, 0x0E8, 0x115, 0x001, 0x13A, 0x003, 0x0E8})
    listener.parseData(BusWord(static_cast<std::uint16_t>(raw)));
  EXPECT_EQ(listener.Data(), 0x03E8);
  EXPECT_EQ(changes, std::vector<std::uint16_t>{0x03E8});
  EXPECT_EQ(receptions, 2);
  // invalidate sets the data to 0xFFFF and marks the listener stale.
  listener.invalidate();
  EXPECT_EQ(listener.Data(), 0xFFFF);
  EXPECT_TRUE(listener.stale());
}

TEST(EngineInstruments, InstrumentChannel) {
  const std::pair<int, int> cases[] = {{31, 58}, {92, 92}, {95, 92},  {100, 100}, {211, 78},
                                       {24, 60}, {75, 50}, {210, 44}, {183, 180}, {21, 58}};
  for (const auto& [channel, lead] : cases)
    EXPECT_EQ(TZelbusComm::InstrumentChannel(channel), lead) << channel;
  // Keys with or without leading zeros map to their lead channel, duplicates collapse (21 and 22
  // both give 58), and "x" adds nothing.
  EXPECT_EQ(TZelbusComm::InstrumentList({"21", "22", "100", "095", "x"}),
            (std::set<std::string>{"100", "58", "92"}));
}

// An engine whose network picture a test can set.
class PictureEngine : public TZelbusComm {
 public:
  using TZelbusComm::TZelbusComm;
  // Writes the protected picture members directly, bypassing any enumeration.
  void setPicture(ChannelList displays, ChannelList channels,
                  std::map<std::string, FlashSlave> slaves) {
    dispChannels_ = std::move(displays);
    channels_ = std::move(channels);
    flashSlaves_ = std::move(slaves);
  }
};

TEST(EngineInstruments, SingleInstrumentOnBus) {
  VirtualClock clock;
  Dispatcher dispatcher(clock);
  sim::VirtualBoatPorts ports(clock);
  PictureEngine engine(clock, dispatcher, ports);
  // One channel with one flash slave is a single instrument and a second channel or slave is not,
  // while a lone slave 0 with no channels still counts as single.
  engine.setPicture({{"001", 1}}, {{"058", 58}}, {{"58", {58, {}}}});
  EXPECT_TRUE(engine.SingleInstrumentOnBus());
  engine.setPicture({{"001", 1}}, {{"058", 58}, {"100", 100}}, {{"58", {58, {}}}});
  EXPECT_FALSE(engine.SingleInstrumentOnBus());
  engine.setPicture({{"001", 1}}, {}, {{"0", {0, {}}}});
  EXPECT_TRUE(engine.SingleInstrumentOnBus());
  engine.setPicture({{"001", 1}}, {{"058", 58}}, {{"58", {58, {}}}, {"100", {100, {}}}});
  EXPECT_FALSE(engine.SingleInstrumentOnBus());
}

}  // namespace
}  // namespace zelbus
