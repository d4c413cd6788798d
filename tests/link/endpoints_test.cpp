/*
 * Drives TZelbusListener and TZelbusTalker endpoints against a TZelbusComm engine, mostly with a
 * FakePlayer standing in for the transport. Words fed through hear are pumped into the listener's
 * data, counters and events, while the requests the engine makes, such as talker registrations and
 * removals, are read back from the player's recorded streams. Each endpoint joins the engine
 * through setZelbusComm and leaves it with setZelbusComm(nullptr), which most tests do before
 * returning. The last two tests use a simulated boat on the virtual clock instead, where a master
 * polls the talkers and silent listeners go stale after a time that differs by channel.
 */
#include <gtest/gtest.h>

#include "link/zelbus_comm.h"
#include "link/zelbus_socket.h"
#include "sim/virtual_boat_ports.h"
#include "support/fake_player.h"

namespace zelbus {
namespace {

using Stream = std::vector<std::uint8_t>;

// Flattens a request stream into raw bytes, the form in which the player records what the engine
// sends, so expected requests built with RequestStream compare directly with player.streams.
Stream bytesOf(const RequestStream& stream) {
  return stream.bytes();
}

// An engine open on a player that records what the engine asks of the transport.
class EndpointTest : public ::testing::Test {
 protected:
  // The player is attached before OpenLink so the opening goes through it, and whatever the
  // opening sent is then cleared. Each test therefore sees only the streams its own steps cause;
  // OnError collects (channel, data) pairs for later comparison.
  void SetUp() override {
    engine.AttachPlayer(&player);
    engine.OnError = [this](TZelbusComm&, std::uint16_t channel, std::uint16_t data) {
      errors.emplace_back(channel, data);
    };
    ASSERT_TRUE(engine.OpenLink());
    player.streams.clear();
  }
  // Detaches the player before the fixture's members are destroyed, so the engine keeps no pointer
  // to it.
  void TearDown() override { engine.AttachPlayer(nullptr); }
  // Feeds the words to the player and pumps the engine once, so they are already handled and the
  // listener updated when hear returns.
  void hear(std::initializer_list<std::uint16_t> words) {
    player.hear(words);
    engine.PumpOnce();
  }

  VirtualClock clock;
  Dispatcher dispatcher{clock};
  sim::VirtualBoatPorts ports{clock};
  testing::FakePlayer player{clock, {0x1F0, 0x115, 0x000, 0x001, 0x13A, 0x000, 0x002, 0x1EE}};
  // Declared after the clock, dispatcher and ports because its constructor takes them and members
  // are built in declaration order.
  TZelbusComm engine{clock, dispatcher, ports};
  std::vector<std::pair<int, int>> errors;
};

// On channel 58, the words 0x003 and 0x0E8 act as high and low byte and give 0x03E8. The same
// value again counts a reception but no change. A third word repeating 0x13A where the low byte
// belongs counts a broken reception and raises OnError with channel 58 and data 3.
TEST_F(EndpointTest, ListenerDataAndBrokenReceptions) {
  TZelbusListener listener;
  listener.SetChannel(58);
  listener.setZelbusComm(&engine);
  listener.setTrafficCounting(true);
  int changes = 0, receptions = 0;
  listener.OnDataChange = [&](TZelbusListener&, int, std::uint16_t) { ++changes; };
  listener.OnReceiveData = [&](TZelbusListener&, int, std::uint16_t) { ++receptions; };
  hear({0x13A, 0x003, 0x0E8});
  EXPECT_EQ(listener.Data(), 0x03E8);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(receptions, 1);
  hear({0x13A, 0x003, 0x0E8});
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(receptions, 2);
  hear({0x13A, 0x003, 0x13A});
  EXPECT_EQ(listener.counters().brokenReceptions, 1);
  EXPECT_EQ(listener.counters().polls, 4);
  EXPECT_EQ(listener.counters().valueErrors, 2);  // against the reference value 0
  EXPECT_EQ(errors, (std::vector<std::pair<int, int>>{{58, 3}}));

  // Turning counting on while it is already on keeps the counters, and only switching it off and
  // on again brings polls back to 0.
  listener.setTrafficCounting(true);  // already on: nothing reset
  EXPECT_EQ(listener.counters().polls, 4);
  listener.setTrafficCounting(false);
  listener.setTrafficCounting(true);
  EXPECT_EQ(listener.counters().polls, 0);
  listener.setZelbusComm(nullptr);
}

TEST_F(EndpointTest, TalkerIsRegisteredRefreshedAndRemoved) {
  TZelbusTalker talker;
  talker.SetChannel(73);
  talker.SetData(5);
  talker.setZelbusComm(&engine);
  // A registration carries 40 sub-channel values. With none read yet all of them are
  // sub_channel::kUnknown, and the same array is expected in every talker request below.
  const std::array<std::uint16_t, 40> unknown = [] {
    std::array<std::uint16_t, 40> values;
    values.fill(sub_channel::kUnknown);
    return values;
  }();
  EXPECT_EQ(player.streams,
            std::vector<Stream>{bytesOf(RequestStream::talkerRegistration(73, 5, unknown))});

  player.streams.clear();
  // Setting the same data again sends nothing, and only a changed value sends a talkerData
  // request.
  talker.SetData(5);
  EXPECT_TRUE(player.streams.empty());
  talker.SetData(6);
  EXPECT_EQ(player.streams,
            std::vector<Stream>{bytesOf(RequestStream::talkerData(73, 6, unknown))});

  player.streams.clear();
  // Changing channel on an attached talker sends the removal of 73 followed by the registration on
  // 74 with the current data 6, both in a single stream.
  talker.SetChannel(74);
  EXPECT_EQ(player.streams, std::vector<Stream>{bytesOf(RequestStream::talkerRemoval(73).append(
                                RequestStream::talkerRegistration(74, 6, unknown)))});

  // A second talker on a channel already held by an attached talker is refused with
  // std::invalid_argument when it attaches.
  TZelbusTalker second;
  second.SetChannel(74);
  try {
    second.setZelbusComm(&engine);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Canal répondeur déja utilisé");
  }

  player.streams.clear();
  talker.setZelbusComm(nullptr);
  // Detaching sends one raw four-byte stream that begins with the talker's channel 74.
  EXPECT_EQ(player.streams, (std::vector<Stream>{Stream{74, 4, 0, 3}}));
}

// Once its data arrives, channel 130 brings in companion listeners on 148 and 149, 18 and 19 above
// it. Text from the name companion goes to OnReceiveName, while a change on the format companion
// is reported through the parent's OnDataChange with channel 149.
TEST_F(EndpointTest, DescribedChannelSpeaksThroughItsCompanions) {
  TZelbusListener listener;
  listener.SetChannel(130);
  listener.setZelbusComm(&engine);
  std::vector<std::string> names;
  std::vector<int> changedChannels;
  listener.OnReceiveName = [&](TZelbusListener&, const std::string& name) {
    names.push_back(name);
  };
  listener.OnDataChange = [&](TZelbusListener&, int channel, std::uint16_t) {
    changedChannels.push_back(channel);
  };
  hear({0x182, 0x001, 0x0F4});               // data 500
  EXPECT_EQ(listener.GetRealData(), 65536);  // no format yet
  ASSERT_NE(listener.nameListener(), nullptr);
  EXPECT_EQ(listener.nameListener()->Channel(), 148);
  EXPECT_EQ(listener.formatListener()->Channel(), 149);
  // Companions are registered but stay out of the application's index.
  EXPECT_EQ(engine.Sockets().size(), 3u);
  EXPECT_EQ(engine.SocketIndex(), std::vector<LinkEndpoint*>{&listener});

  hear({0x194, 0x042, 0x041});  // "BA"
  EXPECT_EQ(names, std::vector<std::string>{"BA"});
  hear({0x195, 0x000, 0x004});  // format 4: tenths
  EXPECT_EQ(listener.GetRealData(), 50.0L);
  EXPECT_EQ(changedChannels, (std::vector<int>{130, 149}));
  listener.setZelbusComm(nullptr);
  // Detaching the parent removes both companions with it, leaving the engine with no socket.
  EXPECT_TRUE(engine.Sockets().empty());
}

// Channel 150 has no readable sub-channel: SubRealValue(0) gives -1 and attaching sends no request
// at all.
TEST_F(EndpointTest, UnreadableSubChannelHasNoValueAndNoTraffic) {
  TZelbusListener listener;
  listener.SetChannel(150);
  listener.setZelbusComm(&engine);
  EXPECT_EQ(listener.SubRealValue(0), -1);
  EXPECT_TRUE(player.streams.empty());
  listener.setZelbusComm(nullptr);
}

// The unit and alarm style follow the channel, with no engine needed. Channel 21 starts in km/h,
// accepts knots but refuses volts with std::invalid_argument, and has no alarm; channel 58 has low
// and high alarms.
TEST_F(EndpointTest, UnitsOfTheChannel) {
  TZelbusListener listener;
  listener.SetChannel(21);
  EXPECT_EQ(listener.CurrentUnit(), TZelbusUnit::tuKmh);
  listener.SetCurrentUnit(TZelbusUnit::tuNoeud);
  EXPECT_EQ(listener.CurrentUnit(), TZelbusUnit::tuNoeud);
  EXPECT_THROW(listener.SetCurrentUnit(TZelbusUnit::tuVolt), std::invalid_argument);
  EXPECT_EQ(listener.AlarmStyle(), TAlarmStyle::asNone);
  listener.SetChannel(58);
  EXPECT_EQ(listener.AlarmStyle(), TAlarmStyle::asLowHigh);
}

// PollListenerIDs goes over the engine's two channels. Only the listener with identity counting on
// counts the request, and the missing answer counts an identity error and raises OnError with
// channel 58 and data 2.
TEST_F(EndpointTest, IdentityPollingGoesRoundTheChannels) {
  TZelbusListener on21, on58;
  on21.SetChannel(21);
  on58.SetChannel(58);
  on21.setZelbusComm(&engine);
  on58.setZelbusComm(&engine);
  on58.setIdentityCounting(true);
  ASSERT_EQ(engine.Channels().size(), 2u);
  engine.PollListenerIDs();  // the player never answers identities
  EXPECT_EQ(on58.counters().identityRequests, 1);
  EXPECT_EQ(on58.counters().identityErrors, 1);
  EXPECT_EQ(errors, (std::vector<std::pair<int, int>>{{58, 2}}));
  EXPECT_EQ(on21.counters().identityRequests, 0);  // its switch is off
  on21.setZelbusComm(nullptr);
  on58.setZelbusComm(nullptr);
}

// The engine is destroyed at the end of the inner block while the listener outlives it, and the
// listener's engine pointer is cleared as a result.
TEST_F(EndpointTest, EndpointForgetsAnEngineThatGoes) {
  TZelbusListener listener;
  {
    TZelbusComm shortLived(clock, dispatcher, ports);
    listener.setZelbusComm(&shortLived);
  }
  EXPECT_EQ(listener.ZelbusComm(), nullptr);
}

// With no player, the engine talks to the simulated boat's master. The first loop pumps until the
// master reads a value on 73, up to 30000 pumps, and a changed value must reach the master within
// the next 1000.
TEST(EndpointsOnTheBoat, TalkerAnswersTheMastersPolls) {
  VirtualClock clock;
  Dispatcher dispatcher(clock);
  sim::VirtualBoatPorts ports(clock);
  TZelbusComm engine(clock, dispatcher, ports);
  engine.SetCommPort("sim:");
  ASSERT_TRUE(engine.OpenLink());
  TZelbusTalker talker;
  talker.SetChannel(73);
  talker.SetData(0x1234);
  talker.setZelbusComm(&engine);
  auto& master = ports.load("sim:").master();
  // The master finds the new talker within one turn of its channel sweep.
  for (int ms = 0; ms < 30000 && !master.channelValue(73); ++ms) dispatcher.PumpOnce();
  EXPECT_EQ(master.channelValue(73), 0x1234);
  talker.SetData(0x4321);
  for (int ms = 0; ms < 1000; ++ms) dispatcher.PumpOnce();
  EXPECT_EQ(master.channelValue(73), 0x4321);
  talker.setZelbusComm(nullptr);
}

// Listeners are attached before the link opens. For channel 26 the pumps add up to 2400 ms and
// 3100 ms, and it turns stale in between, after which it reads 0xFFFF. For channel 150 they add up
// to 52900 ms and 53600 ms.
TEST(EndpointsOnTheBoat, SilentListenersGoStaleByChannelBand) {
  VirtualClock clock;
  Dispatcher dispatcher(clock);
  sim::VirtualBoatPorts ports(clock);
  TZelbusComm engine(clock, dispatcher, ports);
  engine.SetCommPort("sim:");
  TZelbusListener fast, slow, alive;
  fast.SetChannel(26);
  slow.SetChannel(150);
  alive.SetChannel(58);
  for (auto* listener : {&fast, &slow, &alive}) listener->setZelbusComm(&engine);
  ASSERT_TRUE(engine.OpenLink());
  // Runs the dispatcher until the virtual clock has moved by ms, so the checks below fall at set
  // virtual times rather than after a count of iterations.
  const auto pump = [&](std::int64_t ms) {
    for (const std::int64_t end = clock.monotonicMs() + ms; clock.monotonicMs() < end;)
      dispatcher.PumpOnce();
  };
  pump(2400);
  EXPECT_FALSE(fast.stale());
  pump(700);
  EXPECT_TRUE(fast.stale());
  EXPECT_EQ(fast.Data(), 0xFFFF);
  pump(49800);
  EXPECT_FALSE(slow.stale());
  pump(700);
  EXPECT_TRUE(slow.stale());
  // Unlike the two silent listeners, the one on 58 is still not stale at 53600 ms.
  EXPECT_FALSE(alive.stale());
  for (auto* listener : {&fast, &slow, &alive}) listener->setZelbusComm(nullptr);
}

}  // namespace
}  // namespace zelbus
