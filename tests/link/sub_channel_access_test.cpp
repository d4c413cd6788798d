/*
 * Runs TZelbusComm on the simulated demo boat under a virtual clock and records every word on the
 * wire with its time in milliseconds. Tests mark the record, act, then count the
 * command-and-channel pairs that followed, to check identity caching, sub-channel reads and writes
 * shared by the endpoints of one channel, memory access, the standby network command and the
 * enumeration of flash slaves. Each test attaches the listeners it needs, and TearDown detaches
 * all four.
 */
#include <gtest/gtest.h>

#include "link/zelbus_comm.h"
#include "link/zelbus_socket.h"
#include "sim/virtual_boat_ports.h"

namespace zelbus {
namespace {

// The engine opened on the demo boat, with a record of the words on its wire.
class SubChannelAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.SetCommPort("sim:");
    // The tap goes on before OpenLink so the traffic of opening the link is recorded too;
    // nanoseconds are cut down to whole milliseconds.
    ports.load("sim:").wire().addTap([this](std::int64_t ns, const sim::WireSymbol& symbol) {
      onWire.push_back({ns / 1'000'000, BusWord::symbol(symbol.value, symbol.parityBit)});
    });
    ASSERT_TRUE(engine.OpenLink());
  }
  void TearDown() override {
    for (auto* listener : {&on58, &on58b, &on60, &on150}) listener->setZelbusComm(nullptr);
  }

  void attach(TZelbusListener& listener, int channel) {
    listener.SetChannel(channel);
    listener.setZelbusComm(&engine);
  }
  // How many times the command word was followed by this channel since the mark.
  int requests(std::uint8_t command, int channel) const {
    int count = 0;
    // Pairs are taken from the mark on; the i + 1 bound means a command heard as the very last
    // word is not counted until its channel byte follows.
    for (std::size_t i = mark; i + 1 < onWire.size(); ++i)
      if (onWire[i].word.isCommand(command) &&
          onWire[i + 1].word.isData(static_cast<std::uint8_t>(channel)))
        ++count;
    return count;
  }
  // Counting starts at the next word recorded, leaving out earlier traffic such as opening the
  // link.
  void markWire() { mark = onWire.size(); }
  void pump(std::int64_t ms) {
    const std::int64_t deadline = clock.monotonicMs() + ms;
    while (clock.monotonicMs() < deadline) dispatcher.PumpOnce();
  }

  struct Heard {
    std::int64_t ms;
    BusWord word;
  };
  VirtualClock clock;
  Dispatcher dispatcher{clock};
  sim::VirtualBoatPorts ports{clock};
  // The dispatcher and the simulated ports share the engine's clock and are declared before the
  // engine that takes them.
  TZelbusComm engine{clock, dispatcher, ports};
  std::vector<Heard> onWire;
  std::size_t mark = 0;
  TZelbusListener on58, on58b, on60, on150;
};

TEST_F(SubChannelAccessTest, IdentityIsAskedOnceThenCached) {
  Identity identity;
  markWire();
  ASSERT_EQ(engine.GetZelbusID(58, identity), 0);
  EXPECT_EQ(identity, (Identity{12, 18, 60}));
  EXPECT_EQ(requests(command::kIdentity, 58), 1);
  // No new request goes out: the first reply is kept.
  ASSERT_EQ(engine.GetZelbusID(58, identity), 0);
  EXPECT_EQ(requests(command::kIdentity, 58), 1);
  EXPECT_EQ(engine.GetZelbusID(150, identity), 1);  // nobody there
}

TEST_F(SubChannelAccessTest, IndexTravelsAsItsCodeAndComesBackAsItsIndex) {
  attach(on58, 58);
  attach(on58b, 58);
  std::vector<std::tuple<int, int, std::uint16_t>> writes;
  on58.OnWriteSubChannel = [&](TZelbusSocket&, int channel, int index, std::uint16_t value) {
    writes.emplace_back(channel, index, value);
  };
  markWire();
  on58.ReadSub(22);
  EXPECT_EQ(requests(command::kSubChannelRead, 58), 1);
  const auto read = std::find_if(onWire.begin() + mark, onWire.end(),
                                 [](const Heard& h) { return h.word.isCommand(0xFC); });
  // The request carries the index code two words after the 0xFC command; index 22 goes out as data
  // 81.
  ASSERT_LE(read + 3, onWire.end());
  EXPECT_EQ((read + 2)->word, BusWord::data(81));

  on58b.WriteSub(23, 0x1234);  // the PC's other endpoint: every endpoint of 58 follows
  pump(10);                    // the words on the bus reach the parsers
  // on58 hears the write made through on58b: its OnWriteSubChannel fires once with channel, index
  // and value, and its slot 23 holds the value.
  EXPECT_EQ(writes, (std::vector<std::tuple<int, int, std::uint16_t>>{{58, 23, 0x1234}}));
  EXPECT_EQ(on58.subChannel(23), 0x1234);
}

TEST_F(SubChannelAccessTest, ReadOnceKeepsTheValueUntilTheBusChangesIt) {
  attach(on58, 58);
  attach(on58b, 58);
  markWire();
  EXPECT_EQ(on58.ReadSub(0), 1020);
  // With ReadOnce set, the second read is served from the slot, so only one request is counted.
  EXPECT_EQ(on58.ReadSub(0), 1020);
  EXPECT_EQ(requests(command::kSubChannelRead, 58), 1);
  on58b.WriteSub(0, 999);
  pump(10);
  // The write through on58b updated on58's slot, still without a read request.
  EXPECT_EQ(on58.ReadSub(0), 999);
  EXPECT_EQ(requests(command::kSubChannelRead, 58), 1);
  on58.ReadOnce = false;
  EXPECT_EQ(on58.ReadSub(0), 999);  // the instrument took the write
  EXPECT_EQ(requests(command::kSubChannelRead, 58), 2);
}

TEST_F(SubChannelAccessTest, FailedReadLeavesUnknownOrRaises) {
  attach(on150, 150);
  EXPECT_EQ(on150.ReadSub(22), sub_channel::kUnknown);
  EXPECT_FALSE(engine.GetSch(&on150, 22));
  // The slot is preset so the test can show that a failed read leaves it as it was.
  on150.subChannelSlot(22) = 0x1111;
  engine.RaiseSubErrors = true;
  try {
    engine.GetSch(&on150, 22);
    FAIL();
  } catch (const SubException& e) {
    EXPECT_STREQ(e.what(), "Non réponse sous-canal en lecture");
  }
  EXPECT_EQ(on150.subChannel(22), 0x1111);
  EXPECT_THROW(engine.GetSch(nullptr, 22), SubException);
  EXPECT_THROW(engine.GetSch(&on150, 40), std::invalid_argument);
}

TEST_F(SubChannelAccessTest, WritesOnlyWhereTheChannelTakesThem) {
  attach(on150, 150);
  attach(on58, 58);
  markWire();
  on150.WriteSub(0, 7);
  // Channel 150 gets no write request and its slot stays kUnknown, while channel 58 takes one
  // request and keeps the value.
  EXPECT_EQ(requests(command::kSubChannelWrite, 150), 0);
  EXPECT_EQ(on150.subChannel(0), sub_channel::kUnknown);
  on58.WriteSub(0, 7);
  EXPECT_EQ(requests(command::kSubChannelWrite, 58), 1);
  EXPECT_EQ(on58.subChannel(0), 7);
}

TEST_F(SubChannelAccessTest, MemoryThroughPointerAndValue) {
  attach(on58, 58);
  attach(on60, 60);
  on58.ReadOnce = on60.ReadOnce = false;
  EXPECT_EQ(on58.ReadMemory(0x0100, "la zone A"), 1020);
  on60.WriteMemory(0x0100, 1234, "la zone B");
  EXPECT_EQ(on60.ReadMemory(0x0100, "la zone B"), 1234);
}

TEST_F(SubChannelAccessTest, PointerNotTakenTwiceNamesTheZone) {
  attach(on150, 150);
  on150.ReadOnce = false;
  markWire();
  try {
    on150.ReadMemory(0x0100, "la zone A");
    FAIL();
  } catch (const SpyException& e) {
    // The message ends with the zone text the caller passed.
    EXPECT_STREQ(e.what(), "Valeur incorrecte du pointeur de la zone A");
  }
  EXPECT_EQ(requests(command::kSubChannelWrite, 150), 2);  // one more try
  EXPECT_THROW(on150.WriteMemory(0x0100, 1, "la zone A"), SpyException);
}

TEST_F(SubChannelAccessTest, StandbyCommandSilencesTheOthersForItsTime) {
  attach(on60, 60);
  on60.ReadOnce = false;
  engine.RaiseSubErrors = true;
  markWire();
  ASSERT_TRUE(engine.SendNetworkCommand(58, 25, 2));
  const auto command = std::find_if(onWire.begin() + mark, onWire.end(), [](const Heard& h) {
    return h.word.isCommand(command::kNetworkCommand);
  });
  ASSERT_LE(command + 5, onWire.end());
  // The fifth word from the command carries the sum of the three arguments kept to its low byte,
  // here (58 + 25 + 2) & 0xFF = 85.
  EXPECT_EQ((command + 4)->word, BusWord::data((58 + 25 + 2) & 0xFF));
  // While the standby lasts the read on channel 60 fails, and RaiseSubErrors turns that into
  // SubException.
  EXPECT_THROW(on60.ReadSub(0), SubException);
  pump(2000);
  EXPECT_EQ(on60.ReadSub(0), 100);
}

TEST_F(SubChannelAccessTest, FlashSlavesOfTheWholeNetwork) {
  std::vector<std::string> progress;
  engine.OnEnum = [&](TZelbusComm&, const std::string& text) { progress.push_back(text); };
  markWire();
  engine.BuildFlashSlaves();
  // Three steps of display progress, then one line per installed channel.
  ASSERT_EQ(progress.size(), 3u + engine.Channels().size());
  EXPECT_EQ(progress[0], "Enumération des afficheurs programmables 33%");
  EXPECT_EQ(progress[1], "Enumération des afficheurs programmables 67%");
  EXPECT_EQ(progress[2], "Enumération des afficheurs programmables 100%");
  EXPECT_EQ(progress[3], "Enumération des capteurs programmables 06%");
  EXPECT_EQ(progress.back(), "Enumération des capteurs programmables 100%");
  // Displays and channels that answer, not the PC's own address nor the talker or address 0.
  std::vector<std::string> keys;
  for (const auto& [key, slave] : engine.FlashSlaves()) keys.push_back(key);
  // Keys come in string order, which puts 3 after 27.
  EXPECT_EQ(keys, (std::vector<std::string>{"1", "21", "22", "24", "25", "27", "3", "31", "32",
                                            "49", "50", "58", "59", "60", "61", "92", "93"}));
  EXPECT_EQ(engine.FlashSlaves().at("3").identity, (Identity{2, 11, 32}));
  // The master display gets 100 ms before the next display is asked.
  std::int64_t masterAsked = -1, nextAsked = -1;
  for (std::size_t i = mark; i + 1 < onWire.size(); ++i) {
    if (!onWire[i].word.isCommand(command::kIdentity)) continue;
    // Only the first identity request to each address counts, so later retries do not move the
    // times.
    if (onWire[i + 1].word.isData(1) && masterAsked < 0) masterAsked = onWire[i].ms;
    if (onWire[i + 1].word.isData(2) && nextAsked < 0) nextAsked = onWire[i].ms;
  }
  ASSERT_GE(masterAsked, 0);
  ASSERT_GE(nextAsked, 0);
  EXPECT_GE(nextAsked - masterAsked, 100);
}

}  // namespace
}  // namespace zelbus
