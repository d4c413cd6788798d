#include "sim/usb_box_model.h"

#include <gtest/gtest.h>

#include <optional>

#include "bus/data_frame.h"
#include "platform/scrambling.h"
#include "usb/box_frame.h"
#include "usb/zelbus_usb.h"

namespace zelbus::sim {
namespace {

namespace cmd = box_command;
using Bytes = std::vector<std::uint8_t>;

// A flash block as the host sends it: the address (32 bits, low byte first), then the bytes
// scrambled.
Bytes flashBlock(std::uint32_t address, const Bytes& plain) {
  Bytes block = {static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8),
                 static_cast<std::uint8_t>(address >> 16),
                 static_cast<std::uint8_t>(address >> 24)};
  const Bytes scrambled = data_frame::ScrambleBytes(plain, scrambling::kBoxFlashSeed);
  block.insert(block.end(), scrambled.begin(), scrambled.end());
  return block;
}

constexpr std::uint8_t kAccepted = 0x01;
constexpr std::uint8_t kLowVoltage = 0x02;

BoatDescription demoBoat(bool masterRunning = true) {
  BoatDescription boat = parseBoat(demoBoatJson());
  boat.masterRunning = masterRunning;
  return boat;
}

// The box on a boat, driven as the PC drives it: encoded frames in, decoded frames out.
class UsbBoxModelTest : public ::testing::Test {
 protected:
  explicit UsbBoxModelTest(const BoatDescription& description = demoBoat())
      : boat(clock, description) {
    boat.wire().addTap([this](std::int64_t, const WireSymbol& symbol) {
      wire.push_back(BusWord::symbol(symbol.value, symbol.parityBit));
    });
  }

  // Sends a request and runs the clock until the box answers it; the reply's data, status
  // byte first, or nothing after `timeoutMs`.
  std::optional<Bytes> ask(std::uint8_t code, const Bytes& data = {},
                           std::int64_t timeoutMs = 3000) {
    replies.clear();
    box.onHostBytes(box_frame::encode(code | box_frame::kReplyWanted, data));
    for (std::int64_t t = 0; t <= timeoutMs; ++t) {
      for (const auto& [replyCode, replyData] : replies)
        if (replyCode == code) return replyData;
      clock.sleepMs(1);
    }
    return std::nullopt;
  }

  // The reply's results when the box accepted the request.
  Bytes results(std::uint8_t code, const Bytes& data = {}) {
    const auto reply = ask(code, data);
    if (!reply) {
      ADD_FAILURE() << "no reply to " << int{code};
      return {};
    }
    EXPECT_EQ(reply->at(0), kAccepted) << "code " << int{code};
    return Bytes(reply->begin() + 1, reply->end());
  }

  std::uint8_t flags() { return results(cmd::kGetInterfaceFlags).at(0); }

  template <typename Condition>
  bool runUntil(Condition condition, std::int64_t timeoutMs) {
    for (std::int64_t t = 0; t < timeoutMs; t += 10) {
      if (condition()) return true;
      clock.sleepMs(10);
    }
    return condition();
  }

  // Mode 3 and the list creation: the box gets its address as the PC's port layer would.
  void joinAsSlave() {
    results(cmd::kSetMode, {UsbBoxModel::kConnected});
    results(cmd::kSetMode, {UsbBoxModel::kBusSlave});
    results(cmd::kRequestListCreation);
    ASSERT_TRUE(runUntil([&] { return !(flags() & UsbBoxModel::kListCreationRunning); }, 10000));
  }

  // The forwarded traffic as bus words.
  std::vector<BusWord> forwarded() const {
    std::vector<BusWord> words;
    for (const auto& [command, data] : traffic) {
      const Bytes pairs = box_frame::trafficWords(command, data);
      for (std::size_t i = 0; i < pairs.size(); i += 2)
        words.push_back(BusWord::fromBytes(pairs[i], pairs[i + 1]));
    }
    return words;
  }

  VirtualClock clock;
  VirtualBoat boat;
  std::vector<BusWord> wire;
  std::vector<std::pair<std::uint8_t, Bytes>> replies;
  std::vector<std::pair<std::uint8_t, Bytes>> traffic;
  std::vector<std::string> dropped;
  BoxFrameDecoder decoder{{
      .reply =
          [this](std::uint8_t code, std::span<const std::uint8_t> data) {
            replies.emplace_back(code, Bytes(data.begin(), data.end()));
          },
      .traffic =
          [this](std::uint8_t command, std::span<const std::uint8_t> data) {
            traffic.emplace_back(command, Bytes(data.begin(), data.end()));
          },
      .dropped = [this](const std::string& reason, bool) { dropped.push_back(reason); },
  }};
  UsbBoxModel box{clock, boat, [this](Bytes frame) { decoder.feed(frame); }};
};

TEST_F(UsbBoxModelTest, SlaveObtainsItsAddressThroughTheListCreation) {
  results(cmd::kSetMode, {UsbBoxModel::kBusSlave});
  EXPECT_EQ(results(cmd::kGetSlaveAddress), Bytes{0});
  results(cmd::kRequestListCreation);
  EXPECT_EQ(flags(), UsbBoxModel::kListCreationRunning);
  ASSERT_TRUE(runUntil([&] { return flags() == 0; }, 10000));
  EXPECT_EQ(results(cmd::kGetSlaveAddress), Bytes{2});
  EXPECT_EQ(results(cmd::kGetMode), Bytes{UsbBoxModel::kBusSlave});
  EXPECT_EQ(boat.master().assignedDisplays(), std::vector<int>{2});

  // Off the bus the box forgets its address.
  results(cmd::kSetMode, {UsbBoxModel::kConnected});
  EXPECT_EQ(box.station().state().eofChar, 0);
  EXPECT_EQ(ask(cmd::kGetSlaveAddress)->at(0), 0);
  EXPECT_EQ(boat.wire().collisions(), 0u);
}

TEST_F(UsbBoxModelTest, AnswersIdentitiesAndSubChannelsFromTheBus) {
  joinAsSlave();
  EXPECT_EQ(results(cmd::kReqChannelID, {58}), (Bytes{12, 18, 60}));
  EXPECT_EQ(results(cmd::kReqChannelID, {3}), (Bytes{2, 11, 32}));         // a display
  EXPECT_EQ(results(cmd::kReadSubChannel, {58, 0}), (Bytes{0x03, 0xFC}));  // 1020

  // The write is answered at once; the flag tells when the bus has carried it.
  EXPECT_EQ(results(cmd::kWriteSubChannel, {58, 0, 0x04, 0xD2}), Bytes{});
  EXPECT_EQ(flags(), UsbBoxModel::kWritePending);
  ASSERT_TRUE(runUntil([&] { return flags() == 0; }, 1500));
  EXPECT_EQ(boat.instrument(58)->subChannel(58, 0), 1234);
  EXPECT_EQ(results(cmd::kReadSubChannel, {58, 0}), (Bytes{0x04, 0xD2}));

  // Nobody answers for channel 200: refused once the box gives up, before the PC does.
  const std::int64_t asked = clock.monotonicMs();
  EXPECT_EQ(ask(cmd::kReqChannelID, {200}, 500), Bytes{0});
  EXPECT_LT(clock.monotonicMs() - asked, 500);
  EXPECT_EQ(ask(cmd::kReadSubChannel, {200, 0}, 500), Bytes{0});
  // The slot was taken back: the next request is answered as its own.
  EXPECT_EQ(results(cmd::kReadSubChannel, {58, 0}), (Bytes{0x04, 0xD2}));
  EXPECT_EQ(boat.wire().collisions(), 0u);
}

TEST_F(UsbBoxModelTest, ForwardsEveryBusSymbolAsTheWireCarriedIt) {
  joinAsSlave();
  traffic.clear();
  const std::size_t from = wire.size();
  clock.sleepMs(1000);
  boat.master().stop();
  clock.sleepMs(20);  // the last answers, then the quiet that sends the last frame

  // Everything since `from`, and the start of the frame then in progress, in frames whose
  // first word alone can be a command word.
  ASSERT_GT(wire.size() - from, 100u);
  const std::vector<BusWord> words = forwarded();
  ASSERT_GE(words.size(), wire.size() - from);
  ASSERT_LE(words.size(), wire.size());
  EXPECT_TRUE(std::equal(words.rbegin(), words.rend(), wire.rbegin()));
}

// A boat whose own master stays silent: what is on the wire is what the test puts there.
class QuietBoatTest : public UsbBoxModelTest {
 protected:
  QuietBoatTest() : UsbBoxModelTest(demoBoat(false)) {}
};

TEST_F(QuietBoatTest, FramesStartAtCommandWordsAndEndInTheQuiet) {
  results(cmd::kSetMode, {UsbBoxModel::kBusSlave});
  clock.sleepMs(BusStation::kDefaultWarmUpMs);
  // (code, value) pairs, back to back on the wire: a data word, then an identity query, which
  // the loch answers.
  results(cmd::kForwardPairs, {0, 0x55, 1, 0xF1, 0, 58});
  clock.sleepMs(10);
  results(cmd::kForwardPairs, {0, 0x66});
  clock.sleepMs(10);
  const decltype(traffic) expected = {{box_frame::kTrafficData, {0x55}},
                                      {box_frame::kTrafficFirstCommand, {0xF1, 58, 12, 18, 60}},
                                      {box_frame::kTrafficData, {0x66}}};
  EXPECT_EQ(traffic, expected);
}

TEST_F(QuietBoatTest, PointToPointSendsTheValuesAsDataWords) {
  EXPECT_EQ(ask(cmd::kForwardValues, {0x55})->at(0), 0);                  // only in mode 4
  EXPECT_EQ(ask(cmd::kSetMode, {UsbBoxModel::kPointToPoint})->at(0), 0);  // needs the address
  results(cmd::kSetMode, {UsbBoxModel::kPointToPoint, 99});
  EXPECT_EQ(box.pointToPointAddress(), 99);
  results(cmd::kForwardValues, {0x55, 0x12});
  clock.sleepMs(10);
  // The instrument asked into its boot loader first.
  EXPECT_EQ(wire, (std::vector<BusWord>{BusWord::command(0xF2), BusWord::data(99),
                                        BusWord::data(0x55), BusWord::data(0x12)}));
}

TEST_F(QuietBoatTest, AsBusMasterTheBoxRunsTheCycleAndGivesItselfAnAddress) {
  results(cmd::kSetMode, {UsbBoxModel::kBusMaster});
  results(cmd::kRequestListCreation);
  ASSERT_TRUE(runUntil([&] { return flags() == 0; }, 10000));
  EXPECT_EQ(results(cmd::kGetSlaveAddress), Bytes{2});
  EXPECT_EQ(results(cmd::kReqChannelID, {58}), (Bytes{12, 18, 60}));
  EXPECT_EQ(box.master().assignedDisplays(), std::vector<int>{2});
  EXPECT_FALSE(forwarded().empty());

  results(cmd::kSetMode, {UsbBoxModel::kBusSlave});
  EXPECT_FALSE(box.master().running());
  clock.sleepMs(10);
  const std::size_t symbols = wire.size();
  clock.sleepMs(500);
  EXPECT_EQ(wire.size(), symbols);
}

TEST_F(UsbBoxModelTest, TalksForChannelsItIsGiven) {
  joinAsSlave();
  results(cmd::kSetChannelData, {150, 0x01, 0x23});
  results(cmd::kSetChannelState, {150, 1});
  ASSERT_TRUE(runUntil([&] { return boat.master().channelValue(150) == 0x0123; }, 1000));
  // New data reach the armed slot without arming it again.
  results(cmd::kSetChannelData, {150, 0x04, 0x56});
  ASSERT_TRUE(runUntil([&] { return boat.master().channelValue(150) == 0x0456; }, 1000));
  EXPECT_EQ(ask(cmd::kSetChannelState, {5, 1})->at(0), 0);  // a display's slot holds requests
  EXPECT_EQ(ask(cmd::kSetChannelSub, {150, 40, 0, 1})->at(0), 0);
}

TEST_F(UsbBoxModelTest, RefusesWhatItsModeDoesNotAllow) {
  const struct {
    const char* what;
    std::uint8_t code;
    Bytes data;
  } cases[] = {
      {"boot loader without its guard", cmd::kSetMode, {UsbBoxModel::kBootLoader}},
      {"boot loader with another guard", cmd::kSetMode, {UsbBoxModel::kBootLoader, 0x5A}},
      {"no such mode", cmd::kSetMode, {7}},
      {"bus request off the bus", cmd::kReadSubChannel, {58, 0}},
      {"list creation off the bus", cmd::kRequestListCreation, {}},
      {"flash outside the boot loader", cmd::kEraseFlash, {}},
      {"unknown code", 3, {}},
  };
  for (const auto& c : cases) {
    const auto reply = ask(c.code, c.data);
    ASSERT_TRUE(reply) << c.what;
    EXPECT_EQ(*reply, Bytes{0}) << c.what;
  }
  EXPECT_EQ(box.mode(), UsbBoxModel::kIdle);

  results(cmd::kSetMode, {UsbBoxModel::kBusSlave});
  EXPECT_EQ(ask(cmd::kReqChannelID, {58})->at(0), 0);  // no address yet
  EXPECT_EQ(ask(cmd::kSetBusSpeed, {3})->at(0), 0);
  results(cmd::kSetBusSpeed, {4});
  EXPECT_EQ(box.uart().baud(), 38400u);
}

TEST_F(UsbBoxModelTest, BootLoaderWritesTheFlashImage) {
  results(cmd::kSetMode, {UsbBoxModel::kBootLoader, box_boot::kModeGuard});
  EXPECT_EQ(results(cmd::kGetMode), Bytes{UsbBoxModel::kBootLoader});
  EXPECT_EQ(ask(cmd::kWriteFlashBlock, flashBlock(0xE0000, {0xAA}))->at(0), 0);  // not erased
  EXPECT_EQ(results(cmd::kGetUploadStatus), (Bytes{UsbBoxModel::kUploadWriteRefused, 0}));

  results(cmd::kEraseFlash);
  EXPECT_EQ(results(cmd::kGetUploadStatus), (Bytes{0, 0}));
  results(cmd::kWriteFlashBlock, flashBlock(0xE0000, {0x7E, 0x7D, 0x01}));
  results(cmd::kWriteFlashBlock, flashBlock(0xE0003, {0x02}));
  EXPECT_EQ(ask(cmd::kWriteFlashBlock, flashBlock(0xE0002, {0x00}))->at(0), 0);  // written
  const std::map<std::uint32_t, std::uint8_t> image = {
      {0xE0000, 0x7E}, {0xE0001, 0x7D}, {0xE0002, 0x01}, {0xE0003, 0x02}};
  EXPECT_EQ(box.flash(), image);

  // Restarted before the upload was finished, the box stays in its boot loader.
  box.onHostBytes(box_frame::encode(cmd::kRestartInterface | box_frame::kReplyWanted, {}));
  EXPECT_EQ(results(cmd::kGetMode), Bytes{UsbBoxModel::kBootLoader});
  results(cmd::kFinishFlash);
  EXPECT_EQ(ask(cmd::kFinishFlash)->at(0), 0);  // nothing left to finish
  box.onHostBytes(box_frame::encode(cmd::kRestartInterface | box_frame::kReplyWanted, {}));
  EXPECT_EQ(results(cmd::kGetMode), Bytes{UsbBoxModel::kIdle});
  EXPECT_EQ(box.flash(), image);
}

TEST_F(UsbBoxModelTest, RepliesCarryTheSupplyVoltage) {
  EXPECT_EQ(results(cmd::kGetIdentity), (Bytes{45, 29, 60}));
  EXPECT_EQ(results(cmd::kGetVersion), (Bytes{2, 9}));
  box.setLowVoltage(true);
  EXPECT_EQ(ask(cmd::kGetIdentity), (Bytes{kAccepted | kLowVoltage, 45, 29, 60}));
  EXPECT_EQ(ask(cmd::kEraseFlash), Bytes{kLowVoltage});
  box.setLowVoltage(false);
  EXPECT_EQ(ask(cmd::kGetMode), (Bytes{kAccepted, 0}));
}

TEST_F(UsbBoxModelTest, TakesFramesInAnyChunksAndIgnoresTheRest) {
  // The keep-alive and a damaged frame get no answer.
  box.onHostBytes(box_frame::encode(cmd::kGetInterfaceFlags, {}));
  Bytes damaged = box_frame::encode(cmd::kGetMode | box_frame::kReplyWanted, {});
  ++damaged.back();
  box.onHostBytes(damaged);
  clock.sleepMs(10);
  EXPECT_TRUE(replies.empty());

  // Byte by byte, escapes included, after some noise; a flag restarts a broken frame.
  results(cmd::kSetMode, {UsbBoxModel::kBootLoader, box_boot::kModeGuard});
  results(cmd::kEraseFlash);
  Bytes bytes = {0x12, 0x7E, 0x05};
  const Bytes frame =
      box_frame::encode(cmd::kWriteFlashBlock | box_frame::kReplyWanted, flashBlock(0x7E, {0x7D}));
  bytes.insert(bytes.end(), frame.begin(), frame.end());
  replies.clear();
  for (const std::uint8_t byte : bytes) box.onHostBytes(std::span(&byte, 1));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0], (std::pair<std::uint8_t, Bytes>{cmd::kWriteFlashBlock, {kAccepted}}));
  EXPECT_EQ(box.flash(), (std::map<std::uint32_t, std::uint8_t>{{0x7E, 0x7D}}));
}

}  // namespace
}  // namespace zelbus::sim
