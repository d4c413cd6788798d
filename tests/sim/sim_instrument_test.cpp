#include "sim/sim_instrument.h"

#include <gtest/gtest.h>

#include "support/bus_fixture.h"

namespace zelbus::sim {
namespace {

using testing::words;

SimInstrument::Channel channel(int address, std::optional<Identity> identity = std::nullopt,
                               std::uint16_t value = 0) {
  SimInstrument::Channel c;
  c.address = address;
  c.identity = identity;
  c.value = value;
  return c;
}

// The peer plays the master: it polls the PC's address 5, whose slot holds the request.
class SimInstrumentTest : public testing::BusFixture {
 protected:
  SimInstrumentTest() {
    SimInstrument::Config anemometer;
    anemometer.name = "Anémomètre";
    anemometer.channels = {channel(78, Identity{45, 18, 60}, 0x0BB8),
                           channel(56),  // index 5 is write-only there
                           channel(4, Identity{9, 2, 16})};
    anemometer.channels[0].subChannels[0] = 0x1234;
    anemometer.channels[0].subChannels[4] = 0x0444;  // not readable on 78
    anemometer.memory[0x0100] = 1234;
    anemometer_ = std::make_unique<SimInstrument>(wire, 9600, anemometer);

    SimInstrument::Config compass;
    compass.name = "Compas";
    compass.channels = {channel(100)};
    compass.channels[0].wave = Wave{0, 3599, 36000, Wave::Shape::kSawtooth};
    compass_ = std::make_unique<SimInstrument>(wire, 9600, compass);
  }

  void SetUp() override { openBusMode(); }

  // Lets the station send its request when polled; returns the words heard meanwhile.
  std::vector<BusWord> request(const RequestStream& stream) {
    deposit(stream);
    takeWire();
    peer.send({0x105});
    run(20);
    // A command word ends a request whose answer the station still waits for.
    peer.send({0x100});
    run(5);
    std::vector<BusWord> heard = takeWire();
    heard.pop_back();
    return heard;
  }

  // The instrument's answer to a query: the words heard after the poll and the query's own.
  std::vector<BusWord> answerTo(const RequestStream& query) {
    std::vector<BusWord> sent = {BusWord::command(5)};
    for (std::size_t i = 0; i < query.pairCount(); ++i)
      if (query.pair(i).code == static_cast<std::uint8_t>(RequestCode::kAppendToSlot))
        sent.push_back(BusWord::symbol(query.pair(i).value, sent.size() == 1));
    std::vector<BusWord> heard = request(query);
    const auto answer = heard.begin() + static_cast<std::ptrdiff_t>(sent.size());
    EXPECT_TRUE(heard.size() >= sent.size() && std::equal(sent.begin(), sent.end(), heard.begin()))
        << "the query did not go out whole";
    if (heard.size() < sent.size()) return {};
    return {answer, heard.end()};
  }

  std::vector<BusWord> poll(std::uint16_t command) {
    takeWire();
    peer.send({command});
    run(10);
    std::vector<BusWord> heard = takeWire();
    heard.erase(heard.begin());
    return heard;
  }

  void runUntilMs(std::int64_t ms) { clock.sleepNs(ms * 1'000'000 - clock.monotonicNs()); }

  std::unique_ptr<SimInstrument> anemometer_;
  std::unique_ptr<SimInstrument> compass_;
};

TEST_F(SimInstrumentTest, IdentityIsAnsweredForEachChannelOrAddressThatHasOne) {
  EXPECT_EQ(answerTo(RequestStream::identityQuery(5, 78)), words({0x02D, 0x012, 0x03C}));
  EXPECT_EQ(answerTo(RequestStream::identityQuery(5, 4)), words({0x009, 0x002, 0x010}));
  EXPECT_TRUE(answerTo(RequestStream::identityQuery(5, 100)).empty());  // none given
  EXPECT_TRUE(answerTo(RequestStream::identityQuery(5, 79)).empty());   // nobody there

  answerTo(RequestStream::identityQuery(5, 78));
  const ControlBlock block = station().state();
  EXPECT_EQ(block.xonChar, 45);
  EXPECT_EQ(block.xonLim, 0x123C);
  EXPECT_EQ(block.xoffChar, 1);
}

TEST_F(SimInstrumentTest, SubChannelReadsAreAnsweredWhereTheIndexIsReadable) {
  const struct {
    std::uint8_t channel;
    std::uint8_t code;
    std::vector<BusWord> answer;
  } cases[] = {
      {78, 0, words({0x012, 0x034})},   // index 0
      {78, 17, {}},                     // index 4: not readable on 78
      {78, 2, {}},                      // no index has code 2
      {78, 96, words({0x000, 0x000})},  // index 25, readable on every channel
      {4, 18, words({0x000, 0x000})},   // index 10 of a display address
      {79, 0, {}},                      // not its channel
  };
  for (const auto& c : cases)
    EXPECT_EQ(answerTo(RequestStream::subChannelRead(5, c.channel, c.code)), c.answer)
        << int(c.channel) << " code " << int(c.code);

  answerTo(RequestStream::subChannelRead(5, 78, 0));
  EXPECT_EQ(station().state().xonChar, 78);
  EXPECT_EQ(station().state().xonLim, 0x1234);
}

TEST_F(SimInstrumentTest, WritesAreStoredOnlyWhereTheIndexIsWritable) {
  EXPECT_TRUE(answerTo(RequestStream::subChannelWrite(5, 78, 1, 0xBEEF)).empty());
  EXPECT_EQ(anemometer_->subChannel(78, 1), 0xBEEF);
  EXPECT_EQ(answerTo(RequestStream::subChannelRead(5, 78, 1)), words({0x0BE, 0x0EF}));

  answerTo(RequestStream::subChannelWrite(5, 78, 17, 0x5555));  // index 4: not writable
  EXPECT_EQ(anemometer_->subChannel(78, 4), 0x0444);

  // Index 5 of channel 56 takes writes but is never read.
  answerTo(RequestStream::subChannelWrite(5, 56, 32, 0x0102));
  EXPECT_EQ(anemometer_->subChannel(56, 5), 0x0102);
  EXPECT_TRUE(answerTo(RequestStream::subChannelRead(5, 56, 32)).empty());
}

TEST_F(SimInstrumentTest, MemoryIsReachedThroughThePointerOfEachChannel) {
  constexpr std::uint8_t kPointer = 81, kValue = 82;
  // The pointer starts at 0, where no word was given.
  EXPECT_EQ(answerTo(RequestStream::subChannelRead(5, 78, kValue)), words({0x000, 0x000}));

  answerTo(RequestStream::subChannelWrite(5, 78, kPointer, 0x0100));
  EXPECT_EQ(answerTo(RequestStream::subChannelRead(5, 78, kPointer)), words({0x001, 0x000}));
  EXPECT_EQ(answerTo(RequestStream::subChannelRead(5, 78, kValue)), words({0x004, 0x0D2}));

  answerTo(RequestStream::subChannelWrite(5, 78, kValue, 7));
  EXPECT_EQ(anemometer_->memory(0x0100), 7);
  EXPECT_EQ(anemometer_->subChannel(78, sub_channel::kMemoryPointer), 0x0100);

  // Channel 56 has its own pointer into the same memory.
  EXPECT_EQ(answerTo(RequestStream::subChannelRead(5, 56, kPointer)), words({0x000, 0x000}));
  answerTo(RequestStream::subChannelWrite(5, 56, kPointer, 0x0100));
  EXPECT_EQ(answerTo(RequestStream::subChannelRead(5, 56, kValue)), words({0x000, 0x007}));
}

TEST(Wave, FollowsItsShapeOverThePeriod) {
  const Wave triangle{100, 300, 1000, Wave::Shape::kTriangle};
  const Wave sawtooth{0, 3599, 36000, Wave::Shape::kSawtooth};
  const struct {
    const Wave& wave;
    std::int64_t ms;
    std::uint16_t value;
  } cases[] = {
      {triangle, 0, 100},      {triangle, 250, 200}, {triangle, 500, 300},
      {triangle, 750, 200},    {triangle, 999, 100}, {triangle, 1000, 100},
      {triangle, 10'500, 300}, {sawtooth, 0, 0},     {sawtooth, 18000, 1800},
      {sawtooth, 35999, 3599}, {sawtooth, 36000, 0}, {sawtooth, 36010, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.wave.at(c.ms), c.value) << c.ms;
}

TEST_F(SimInstrumentTest, PollsAreAnsweredWithTheDataWordOfTheMoment) {
  EXPECT_EQ(poll(0x14E), words({0x00B, 0x0B8}));
  anemometer_->setValue(78, 0x0102);
  EXPECT_EQ(poll(0x14E), words({0x001, 0x002}));
  EXPECT_TRUE(poll(0x104).empty());  // a display address answers only during an enumeration

  // The poll is heard a frame (1.15 ms) after it is sent.
  runUntilMs(9000);
  EXPECT_EQ(poll(0x164), words({0x003, 0x084}));  // 900
  runUntilMs(35990);
  EXPECT_EQ(poll(0x164), words({0x00E, 0x00F}));  // 3599
  runUntilMs(36000);
  EXPECT_EQ(poll(0x164), words({0x000, 0x000}));
}

TEST_F(SimInstrumentTest, DisplayAddressIsListedDuringAnEnumeration) {
  peer.send({0x1F0});
  run(5);
  EXPECT_EQ(poll(0x104), words({0x000, 0x000}));
  peer.send({0x1EE});
  run(5);
  EXPECT_TRUE(poll(0x104).empty());
}

TEST_F(SimInstrumentTest, StandbyPutsEveryOtherInstrumentToSleepUntilP3SecondsOfQuiet) {
  std::int64_t lastSymbolNs = 0;
  wire.addTap([&](std::int64_t ns, const WireSymbol&) { lastSymbolNs = ns; });
  request(RequestStream::networkCommand(5, 78, SimInstrument::kStandby, 2));
  EXPECT_FALSE(anemometer_->asleep());
  EXPECT_TRUE(compass_->asleep());
  EXPECT_TRUE(poll(0x164).empty());
  EXPECT_TRUE(answerTo(RequestStream::subChannelRead(5, 100, 96)).empty());
  EXPECT_EQ(answerTo(RequestStream::identityQuery(5, 78)), words({0x02D, 0x012, 0x03C}));

  // The traffic kept it asleep; the quiet counts from the last symbol.
  const std::int64_t quietFromMs = lastSymbolNs / 1'000'000;
  runUntilMs(quietFromMs + 1999);
  EXPECT_TRUE(compass_->asleep());
  runUntilMs(quietFromMs + 2000);
  EXPECT_FALSE(compass_->asleep());
  EXPECT_EQ(poll(0x164).size(), 2u);

  // Aimed at a display address, the instrument that holds it stays awake.
  request(RequestStream::networkCommand(5, 4, SimInstrument::kStandby, 1));
  EXPECT_FALSE(anemometer_->asleep());
  EXPECT_TRUE(compass_->asleep());
}

TEST_F(SimInstrumentTest, StandbyNeedsItsCodeAndAGoodSum) {
  request(RequestStream::networkCommand(5, 78, 24, 2));
  EXPECT_FALSE(compass_->asleep());
  peer.send({0x1F3, 0x04E, 0x019, 0x002, 0x06A});  // the sum of 78, 25, 2 is 0x69
  run(10);
  EXPECT_FALSE(compass_->asleep());

  // Asleep, an instrument still follows standbys: one of 0 s wakes it.
  request(RequestStream::networkCommand(5, 78, SimInstrument::kStandby, 60));
  ASSERT_TRUE(compass_->asleep());
  request(RequestStream::networkCommand(5, 78, SimInstrument::kStandby, 0));
  EXPECT_FALSE(compass_->asleep());
}

}  // namespace
}  // namespace zelbus::sim
