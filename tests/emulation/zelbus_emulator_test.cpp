/*
 * Tests the emulator and the snapshot player, each attached to a TZelbusComm engine or driven
 * directly. The EmulatorTest fixture holds a virtual clock, a dispatcher and simulated ports, and
 * collects each bus word that is reported into `heard`. valuesAfterPolls rebuilds a 16-bit value
 * from a poll command followed by two data words. The tests follow one order: attach, open, drive
 * with PumpOnce, Step or requests, check, close, and then detach with AttachPlayer(nullptr).
 * PlayerTest adds a snapshot built by feeding words to a recorder and saving it to a file in the
 * temp folder.
 */
#include "emulation/zelbus_emulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "emulation/zelbus_player.h"
#include "link/zelbus_comm.h"
#include "link/zelbus_socket.h"
#include "sim/virtual_boat_ports.h"
#include "support/bus_fixture.h"
#include "support/temp_folder.h"

namespace zelbus {
namespace {

using testing::words;

// The engine as the PC's bus master drives it: the emulator then only answers.
class MasterEngine final : public TZelbusComm {
 public:
  using TZelbusComm::TZelbusComm;
  // Returning true is the only change from TZelbusComm; with it, fifty pumps in the master test
  // produce no words, so each word heard there answers a request the test sent.
  bool isFlashEngine() const override { return true; }
};

class EmulatorTest : public ::testing::Test {
 protected:
  template <typename Engine>
  void listen(Engine& engine) {
    // Each word the engine logs is appended to `heard`, including the replies it receives.
    engine.OnLogData = [this](TZelbusComm&, std::uint16_t word) { heard.emplace_back(word); };
  }
  // Returns what was heard and leaves `heard` empty, so the next check sees only new traffic.
  std::vector<BusWord> takeHeard() { return std::exchange(heard, {}); }

  // The data words that followed each poll of `channel`.
  std::vector<std::uint16_t> valuesAfterPolls(int channel) const {
    std::vector<std::uint16_t> values;
    // Writing `i + 2 < size` instead of `i < size - 2` avoids unsigned wrap when fewer than three
    // words were heard. For example, a poll of 55 followed by 0x04 and 0xD2 gives 0x04D2 = 1234.
    for (std::size_t i = 0; i + 2 < heard.size(); ++i)
      if (heard[i] == BusWord::command(static_cast<std::uint8_t>(channel)) &&
          heard[i + 1].isData() && heard[i + 2].isData())
        values.push_back(
            static_cast<std::uint16_t>(heard[i + 1].value() << 8 | heard[i + 2].value()));
    return values;
  }

  test::TempFolder folder;
  // The clock is declared before the dispatcher and ports because both are constructed from it,
  // and members are built in declaration order.
  VirtualClock clock;
  Dispatcher dispatcher{clock};
  sim::VirtualBoatPorts ports{clock};
  std::vector<BusWord> heard;
};

TEST_F(EmulatorTest, PlainEmulatorUnderTheEngine) {
  TZelbusEmulator emulator(clock, dispatcher);
  TZelbusComm engine(clock, dispatcher, ports);
  listen(engine);
  engine.AttachPlayer(&emulator);
  ASSERT_TRUE(engine.OpenLink());
  EXPECT_EQ(engine.DisplayChannel(), 2);
  EXPECT_EQ(engine.DispChannels(), (ChannelList{{"001", 1}, {"002", 2}}));
  EXPECT_TRUE(engine.LinkAlive());

  TZelbusListener demo;
  demo.SetChannel(55);
  demo.ReadOnce = false;
  demo.setZelbusComm(&engine);
  engine.RaiseSubErrors = true;
  // Sub-channel 5 of channel 55 is its data word as well.
  demo.WriteSub(5, 1234);
  // Writing sub-channel 5 lands in the channel's Data, which the next check reads back through a
  // poll.
  EXPECT_EQ(emulator.findChannel(55)->Data, 1234);
  takeHeard();
  // Twenty pumps let the engine poll 55 again; back() takes the latest poll, so values from before
  // the write do not count.
  for (int i = 0; i < 20; ++i) engine.PumpOnce();
  EXPECT_EQ(valuesAfterPolls(55).back(), 1234);

  // Memory words through sub-channels 22 and 23: absent, then written, then present.
  emulator.findChannel(55)->setMemoryWord("300", 9);
  EXPECT_EQ(demo.ReadMemory(300, "zone"), 9);
  // A memory word that has never been set reads 65535.
  EXPECT_EQ(demo.ReadMemory(301, "zone"), 65535);
  demo.WriteMemory(301, 42, "zone");
  EXPECT_EQ(demo.ReadMemory(301, "zone"), 42);

  // A request for a channel nobody plays is not answered, and does not pass for the last one.
  TZelbusListener nobody;
  nobody.SetChannel(58);
  nobody.ReadOnce = false;
  nobody.setZelbusComm(&engine);
  // Channel 58 is not played here, so with RaiseSubErrors set the read throws instead of returning
  // the reply that 55 gave last.
  EXPECT_THROW(nobody.ReadSub(0), SubException);
  Identity identity;
  EXPECT_EQ(engine.GetZelbusID(58, identity), 1);
  nobody.setZelbusComm(nullptr);
  demo.setZelbusComm(nullptr);

  engine.CloseLink();
  // Closing the link deactivates the emulator and empties its channels, unlike the player, which
  // keeps its channels across a reopen.
  EXPECT_FALSE(emulator.Active());
  EXPECT_TRUE(emulator.Channels().empty());
  engine.AttachPlayer(nullptr);
}

TEST_F(EmulatorTest, DataHandlerChangesTheWordAtEachPoll) {
  TZelbusEmulator emulator(clock, dispatcher);
  emulator.setReceiveCallback([this](const std::uint8_t* bytes, std::size_t length) {
    // Bytes come in pairs, one pair per word; an odd trailing byte is dropped.
    for (std::size_t i = 0; i + 1 < length; i += 2)
      heard.push_back(BusWord::fromBytes(bytes[i], bytes[i + 1]));
  });
  ASSERT_TRUE(emulator.open());
  emulator.findChannel(55)->OnGetData = [](TChannelEmulator&, std::uint16_t& data) { ++data; };
  for (int i = 0; i < 30; ++i) emulator.Step();
  // Draining delivers the receive callbacks queued during the steps; without it, `heard` would
  // still be empty.
  dispatcher.drain();
  // OnGetData runs before each reply to a poll, so thirty steps give five polls of 55, each one
  // higher than the last. Channel 56 is polled just as often.
  EXPECT_EQ(valuesAfterPolls(55), (std::vector<std::uint16_t>{76, 77, 78, 79, 80}));
  EXPECT_EQ(valuesAfterPolls(56).size(), 5u);
  emulator.close();
}

TEST_F(EmulatorTest, TalkerRegisteredThroughTheRequestStream) {
  TZelbusEmulator emulator(clock, dispatcher);
  ASSERT_TRUE(emulator.open());
  std::array<std::uint16_t, RequestStream::kTalkerSubChannels> subChannels{};
  subChannels[3] = 0x0102;
  // The registration creates channel 110 with data 185 and the given sub-channels; the removal
  // below deletes it again.
  emulator.sendRequest(RequestStream::talkerRegistration(110, 185, subChannels).bytes());
  const TChannelEmulator* talker = emulator.findChannel(110);
  ASSERT_NE(talker, nullptr);
  EXPECT_EQ(talker->Data, 185);
  EXPECT_EQ(talker->subChannels()[3], 0x0102);
  emulator.sendRequest(RequestStream::talkerRemoval(110).bytes());
  EXPECT_EQ(emulator.findChannel(110), nullptr);
  emulator.close();
}

class PlayerTest : public EmulatorTest {
 protected:
  // A snapshot taken at address 5: display 3, channels 58, 60 and 110, identities of the
  // master display and of 58 and 60, and a memory word of 58.
  std::string slaveSnapshot() {
    TZelbusRecorder recorder;
    recorder.OwnAddress = 5;
    for (const std::uint16_t word :
         {0x103, 0x00,  0x01, 0x13A, 0x04, 0x1F,  0x13C, 0x00, 0x08,  0x16E, 0x00,  0xB9,
          0x1F1, 0x01,  1,    23,    64,   0x1F1, 0x3A,  12,   18,    60,    0x1F1, 0x3C,
          52,    21,    60,   0x1F4, 0x3A, 0x51,  0x01,  0x00, 0x1FC, 0x3A,  0x52,  0x03,
          0xFC,  0x1F4, 0x3A, 0x10,  0x00, 0x05,  0x105, 0x00, 0x00})
      recorder.ObserveWord(BusWord(word));
    const std::string path = folder.file("slave.tss");
    recorder.SaveToFile(path);
    return path;
  }
};

// The player takes the recorded own address, so the engine opens at 5 and not at 2.
TEST_F(PlayerTest, SlaveSnapshotReplaysListCreationAndEnumeration) {
  TZelbusPlayer player(clock, dispatcher);
  EXPECT_EQ(player.LoadSnapshot(slaveSnapshot()), 5);
  TZelbusComm engine(clock, dispatcher, ports);
  listen(engine);
  engine.AttachPlayer(&player);
  ASSERT_TRUE(engine.OpenLink());
  EXPECT_EQ(engine.DisplayChannel(), 5);

  // The recorded address assigned, then the enumeration: every address polled once, and only
  // the recorded ones answer.
  const auto start = std::ranges::find(heard, BusWord::command(0));
  ASSERT_NE(start, heard.end());
  EXPECT_TRUE(
      std::equal(start, start + 10,
                 words({0x100, 0x00, 0xFF, 0xF4, 0x00, 0x00, 0x05, 0x05, 0x05, 0x1F0}).begin()));
  std::vector<int> polled, answered;
  // Counting stops after 237 polls, the addresses 2 through 238 inclusive. An address counts as
  // answered when a data word follows its command.
  for (auto at = start + 10; at != heard.end() && polled.size() < 237; ++at) {
    if (!at->isCommand()) continue;
    polled.push_back(at->value());
    if (at + 1 != heard.end() && at[1].isData()) answered.push_back(at->value());
  }
  ASSERT_EQ(polled.size(), 237u);
  EXPECT_EQ(polled.front(), 2);
  EXPECT_EQ(polled.back(), 238);
  EXPECT_EQ(answered, (std::vector<int>{3, 5, 58, 60, 110}));
  EXPECT_EQ(engine.DispChannels(), (ChannelList{{"001", 1}, {"003", 3}, {"005", 5}}));
  EXPECT_EQ(engine.ChannelValues(),
            (ChannelList{{"058", 0x041F}, {"060", 0x0008}, {"110", 0x00B9}}));

  engine.BuildFlashSlaves();
  std::map<int, Identity> identities;
  for (const auto& [key, slave] : engine.FlashSlaves()) identities[slave.address] = slave.identity;
  EXPECT_EQ(identities,
            (std::map<int, Identity>{{1, {1, 23, 64}}, {58, {12, 18, 60}}, {60, {52, 21, 60}}}));

  TZelbusListener speed;
  speed.SetChannel(58);
  speed.setZelbusComm(&engine);
  // The memory word at 256 is 1020, that is 0x03FC. Sub-channel 3 holds the 5 recorded for it.
  EXPECT_EQ(speed.ReadMemory(256, "zone"), 1020);
  EXPECT_EQ(speed.ReadSub(3), 5);
  speed.setZelbusComm(nullptr);

  // Closing keeps the snapshot's channels for the next opening.
  engine.CloseLink();
  ASSERT_TRUE(engine.OpenLink());
  EXPECT_EQ(engine.ChannelValues().size(), 3u);
  engine.CloseLink();
  engine.AttachPlayer(nullptr);
}

TEST_F(PlayerTest, MasterSnapshotAnswersTheMasterEngine) {
  TZelbusRecorder recorder;
  recorder.OwnAddress = 1;
  for (const std::uint16_t word : {0x103, 0x00, 0x01, 0x13A, 0x04, 0x1F, 0x1F1, 0x3A, 12, 18, 60,
                                   0x1F4, 0x3A, 0x10, 0x00, 0x05})
    recorder.ObserveWord(BusWord(word));
  const std::string path = folder.file("master.tss");
  recorder.SaveToFile(path);

  TZelbusPlayer player(clock, dispatcher);
  ASSERT_EQ(player.LoadSnapshot(path), 1);
  MasterEngine engine(clock, dispatcher, ports);
  listen(engine);
  engine.AttachPlayer(&player);
  ASSERT_TRUE(engine.OpenMaster());
  EXPECT_EQ(player.findChannel(0), nullptr);
  // A word with a nonzero high byte is sent as a command and any other as data. Draining delivers
  // the replies, and the return holds everything heard, the echoed request included.
  const auto send = [&](std::initializer_list<std::uint16_t> raws) {
    RequestStream stream;
    for (const std::uint16_t raw : raws)
      stream.add(static_cast<std::uint8_t>(raw),
                 raw >> 8 ? RequestCode::kSendCommand : RequestCode::kSendData);
    engine.SendRequest(stream);
    dispatcher.drain();
    return takeHeard();
  };
  // Exposes three control-block fields in which the player shows its reply state, so the test can
  // check it between requests.
  const auto controlBlock = [&] {
    ControlBlock block;
    player.readControlBlock(block);
    return std::tuple(block.xonChar, block.xonLim, block.xoffChar);
  };

  // The emulator runs no bus of its own.
  for (int i = 0; i < 50; ++i) engine.PumpOnce();
  EXPECT_TRUE(takeHeard().empty());

  EXPECT_EQ(send({0x13A}), words({0x13A, 0x04, 0x1F}));
  EXPECT_EQ(send({0x1F1, 0x3A}), words({0x1F1, 0x3A, 12, 18, 60}));
  // After the identity request the fields hold 12, 18 << 8 | 60 = 4668, and 1.
  EXPECT_EQ(controlBlock(), std::tuple(12, 18 << 8 | 60, 1));
  EXPECT_EQ(send({0x1FC, 0x3A, 0x10}), words({0x1FC, 0x3A, 0x10, 0x00, 0x05}));
  EXPECT_EQ(controlBlock(), std::tuple(58, 5, 0));
  send({0x1F4, 0x3A, 0x10, 0x01, 0x02});
  // The data words 0x01 and 0x02 combine high byte first into 258, stored in sub-channel 3.
  EXPECT_EQ(player.findChannel(58)->subChannels()[3], 258);
  // An unknown channel or a code it does not answer: nothing, and no stale reply.
  EXPECT_EQ(send({0x1FC, 0x3B, 0x10}), words({0x1FC, 0x3B, 0x10}));
  EXPECT_EQ(send({0x1FC, 0x3A, 0x1E}), words({0x1FC, 0x3A, 0x1E}));
  // After the unanswered requests the first field is back to 0, so no earlier reply can be reused.
  EXPECT_EQ(std::get<0>(controlBlock()), 0);
  // A command word starts afresh: here a poll, not a code.
  EXPECT_EQ(send({0x1FC, 0x13A}), words({0x1FC, 0x13A, 0x04, 0x1F}));
  // After an enumeration start each display answers one poll.
  EXPECT_EQ(send({0x103}), words({0x103}));
  send({0x1F0});
  EXPECT_EQ(send({0x103}), words({0x103, 0x00, 0x00}));
  EXPECT_EQ(send({0x103}), words({0x103}));

  // The link is closed before the player is detached, the same order as in the other tests.
  engine.CloseLink();
  engine.AttachPlayer(nullptr);
}

}  // namespace
}  // namespace zelbus
