/*
 * Tests TZelbusFlash, the engine that takes the bus as master to enumerate, poll, read
 * sub-channels and upload firmware on simulated demo boats. The FlashEngine fixture shares one
 * virtual clock among the dispatcher, the simulated ports and the engine. boat() can tap a boat's
 * wire so that every symbol is recorded in wire as a BusWord, which lets tests check the exact
 * words sent. Results are compared with what a plain TZelbusComm sees as slave of the same boat,
 * or checked against a FakePlayer that plays back chosen replies.
 */
#include "link/zelbus_flash.h"

#include <gtest/gtest.h>

#include "firmware/image_file.h"
#include "firmware/ozm_flash_file.h"
#include "firmware/ozm_writer.h"
#include "firmware/program_image.h"
#include "link/zelbus_socket.h"
#include "sim/boat_file.h"
#include "sim/virtual_boat_ports.h"
#include "support/error_of.h"
#include "support/fake_player.h"
#include "support/temp_folder.h"

namespace zelbus {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::errorOf;

// The demo boat, its master display running or not, or one that no burst silences.
sim::BoatDescription demoBoat(bool masterRunning, bool silenceable = true) {
  // Parsed afresh on each call, so each test changes only its own copy.
  sim::BoatDescription boat = sim::parseBoat(sim::demoBoatJson());
  boat.masterRunning = masterRunning;
  boat.master.silenceable = silenceable;
  return boat;
}

// Returns, as a sorted set, the keys of the map that are not in left; left lets a comparison drop
// addresses that differ between two engines.
std::set<std::string> keysWithout(const auto& map, std::set<std::string> left) {
  std::set<std::string> keys;
  for (const auto& [key, value] : map)
    if (!left.contains(key)) keys.insert(key);
  return keys;
}

class FlashEngine : public ::testing::Test {
 protected:
  // A boat on the ports; the words on its wire go into `wire` when `tapped`.
  sim::VirtualBoat& boat(const std::string& name, const sim::BoatDescription& description,
                         bool tapped = true) {
    sim::VirtualBoat& added = ports.add(name, description);
    if (tapped)
      added.wire().addTap([this](std::int64_t, const sim::WireSymbol& symbol) {
        wire.push_back(BusWord::symbol(symbol.value, symbol.parityBit));
      });
    return added;
  }

  VirtualClock clock;
  Dispatcher dispatcher{clock};
  sim::VirtualBoatPorts ports{clock};
  TZelbusFlash engine{clock, dispatcher, ports};
  std::vector<BusWord> wire;
};

TEST_F(FlashEngine, ListsWhatASlaveSeesOfTheSameBoat) {
  // The reference picture comes from a slave engine on a boat with a running master; that boat is
  // untapped, so its traffic stays out of wire.
  boat("sim:with-master", demoBoat(true), false);
  TZelbusComm slave(clock, dispatcher, ports);
  slave.SetCommPort("sim:with-master");
  ASSERT_TRUE(slave.OpenLink());
  slave.BuildFlashSlaves();
  slave.CloseLink();

  boat("sim:without-master", demoBoat(false));
  std::vector<std::string> progress;
  engine.OnEnum = [&](TZelbusComm&, const std::string& text) { progress.push_back(text); };
  engine.SetCommPort("sim:without-master");
  ASSERT_TRUE(engine.OpenLink());
  EXPECT_EQ(engine.State(), TZelbusState::tsOpened);
  EXPECT_EQ(engine.ZelbusMode(), TZelbusMode::ttMaster);
  // As master, the PC takes display address 1.
  EXPECT_EQ(engine.DisplayChannel(), 1);

  EXPECT_EQ(keysWithout(engine.Channels(), {}), keysWithout(slave.Channels(), {}));
  // Displays other than the master and the PC, which is the master here.
  EXPECT_EQ(keysWithout(engine.DispChannels(), {"001"}),
            keysWithout(slave.DispChannels(), {"001", "002"}));
  std::vector<std::string> channels, slaveChannels;
  for (const auto& [key, value] : engine.Channels()) channels.push_back(key);
  for (const auto& [key, value] : slave.Channels()) slaveChannels.push_back(key);
  EXPECT_EQ(TZelbusComm::InstrumentList(channels), TZelbusComm::InstrumentList(slaveChannels));
  // The slave's flash slave list also holds entries 1 and 2, which are left out for the
  // comparison.
  EXPECT_EQ(keysWithout(engine.FlashSlaves(), {}), keysWithout(slave.FlashSlaves(), {"1", "2"}));
  EXPECT_EQ(engine.FlashSlaves().at("58").identity, slave.FlashSlaves().at("58").identity);

  // The enumeration: its progress from 0, the channels it never polls, the closing 0x100.
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), "Enumération des canaux 00%");
  // Progress messages run from 00% at index 0 to 100% at index 236.
  EXPECT_EQ(progress[236], "Enumération des canaux 100%");
  // The enumeration on the wire lies between command 0xF0 and the next command 0x00, and each
  // command word in between counts as a polled channel.
  const auto start = std::find(wire.begin(), wire.end(), BusWord::command(0xF0));
  ASSERT_NE(start, wire.end());
  const auto end = std::find(start, wire.end(), BusWord::command(0x00));
  ASSERT_NE(end, wire.end());
  std::set<int> polled;
  for (auto it = start + 1; it != end; ++it)
    if (it->isCommand()) polled.insert(it->value());
  for (const int never :
       {26, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 46, 53, 54, 55, 56, 57, 73, 74, 185, 186, 187})
    EXPECT_FALSE(polled.contains(never)) << never;
  // Polling reaches from channel 2 to 238, and no flash slave 0 is listed.
  EXPECT_TRUE(polled.contains(2) && polled.contains(25) && polled.contains(238));
  EXPECT_EQ(engine.FlashSlaves().count("0"), 0u);
  engine.CloseLink();
}

TEST_F(FlashEngine, SilencesADisplayMaster) {
  sim::VirtualBoat& demo = boat("sim:", demoBoat(true));
  engine.SetCommPort("sim:");
  ASSERT_TRUE(engine.OpenLink());
  // The opening silences the running master and still completes its enumeration.
  EXPECT_TRUE(demo.master().silenced());
  EXPECT_TRUE(engine.Channels().contains("058"));
  engine.CloseLink();
}

TEST_F(FlashEngine, AMasterThatStaysFailsTheOpening) {
  // A master with silenceable false ignores the burst, so the opening throws.
  boat("sim:", demoBoat(true, false));
  engine.SetCommPort("sim:");
  try {
    engine.OpenLink();
    ADD_FAILURE() << "the master went on";
  } catch (const ECommsError& e) {
    EXPECT_STREQ(e.what(), "Le maitre n'a pas été neutralisé");
  }
  // CloseLink is still called after the failed opening.
  engine.CloseLink();
}

// Left alone, an active display master makes the PC's enumeration meaningless: refused.
TEST_F(FlashEngine, NoKillMasterSendsNoBurstAndRefusesAnActiveMaster) {
  sim::VirtualBoat& demo = boat("sim:", demoBoat(true));
  engine.NoKillMaster = true;
  engine.NoBuildListOnOpen = false;
  engine.SetCommPort("sim:");
  // With NoKillMaster set, the opening is refused with ErrMasterActive.
  EXPECT_EQ(errorOf([&] { engine.OpenLink(); }), engine.ErrMasterActive);
  int zeros = 0, longest = 0;
  // Measures the longest run of consecutive zero data words on the wire; staying under 16 shows no
  // burst went out, and the master stays active.
  for (const BusWord& word : wire) {
    zeros = word == BusWord::data(0) ? zeros + 1 : 0;
    longest = std::max(longest, zeros);
  }
  EXPECT_LT(longest, 16);
  EXPECT_FALSE(demo.master().silenced());
  engine.CloseLink();
}

// The echoed channel of an identity reply: 0 (a boot loader) and 2..237 are good.
TEST_F(FlashEngine, IdentityReplyEchoes) {
  testing::FakePlayer player(clock);
  // The player supplies the bus replies instead of a boat, and NoBuildListOnOpen keeps the opening
  // from enumerating.
  engine.AttachPlayer(&player);
  engine.NoBuildListOnOpen = true;
  ASSERT_TRUE(engine.OpenLink());
  for (const auto& [echo, answered] : std::vector<std::pair<std::uint16_t, bool>>{
           {0, true}, {1, false}, {2, true}, {237, true}, {238, false}}) {
    // Each queued reply is 0x1F1, then the echo, then 12, 18 and 60; GetZelbusID returns 0 and
    // yields those three as the identity when the echo is accepted.
    player.hear({0x1F1, echo, 12, 18, 60});
    Identity identity;
    EXPECT_EQ(engine.GetZelbusID(echo, identity) == 0, answered) << echo;
    if (answered) {
      EXPECT_EQ(identity, (Identity{12, 18, 60})) << echo;
    }
  }
  // No reply at all: a failure after 100 ms.
  Identity identity;
  const std::int64_t start = clock.monotonicMs();
  // With no reply queued, GetZelbusID returns 1 after waiting at least 100 ms of virtual time.
  EXPECT_EQ(engine.GetZelbusID(58, identity), 1);
  EXPECT_GE(clock.monotonicMs() - start, 100);
  engine.CloseLink();
  // Detached before the local player goes out of scope.
  engine.AttachPlayer(nullptr);
}

TEST_F(FlashEngine, SubChannelsAndMemoryAsMaster) {
  boat("sim:without-master", demoBoat(false));
  engine.NoBuildListOnOpen = true;
  engine.SetCommPort("sim:without-master");
  ASSERT_TRUE(engine.OpenLink());
  TZelbusListener compass;
  compass.SetChannel(61);
  compass.setZelbusComm(&engine);
  // The memory word at 0101h of the wind instrument, through pointer and value.
  TZelbusListener wind;
  wind.SetChannel(60);
  wind.setZelbusComm(&engine);
  EXPECT_EQ(wind.ReadMemory(0x0101, "test"), 180);

  // Nobody answers on channel 200: 0xFFFF stored, or the exception when asked for.
  TZelbusListener nobody;
  nobody.SetChannel(200);
  nobody.setZelbusComm(&engine);
  // GetSch returns false and stores 0xFFFF in sub-channel 5; with RaiseSubErrors set it throws
  // SubException instead, also when given a null endpoint.
  EXPECT_FALSE(engine.GetSch(&nobody, 5));
  EXPECT_EQ(nobody.subChannel(5), 0xFFFF);
  engine.RaiseSubErrors = true;
  EXPECT_THROW(engine.GetSch(&nobody, 5), SubException);
  EXPECT_THROW(engine.GetSch(nullptr, 5), SubException);
  engine.RaiseSubErrors = false;

  // The network command goes out with its checksum and no acknowledgement.
  wire.clear();
  // Worked: data 5, 25 and 3 follow command 0xF3, then the checksum 5 + 25 + 3 = 33; twenty pumps
  // let the whole frame reach the wire.
  EXPECT_TRUE(engine.SendNetworkCommand(5, 25, 3));
  for (int i = 0; i < 20; ++i) engine.PumpOnce();
  EXPECT_EQ(wire, (std::vector<BusWord>{BusWord::command(0xF3), BusWord::data(5), BusWord::data(25),
                                        BusWord::data(3), BusWord::data(33)}));
  // All three endpoints are detached before CloseLink.
  for (TZelbusListener* endpoint : {&compass, &wind, &nobody}) endpoint->setZelbusComm(nullptr);
  engine.CloseLink();
}

TEST_F(FlashEngine, PollingCycleAndCreateListDuringAnUpload) {
  sim::BoatDescription description = demoBoat(false);
  boat("sim:without-master", description);
  engine.SetCommPort("sim:without-master");
  ASSERT_TRUE(engine.OpenLink());
  TZelbusTalker talker;
  talker.SetChannel(150);
  talker.setZelbusComm(&engine);
  talker.SetData(0x1234);
  wire.clear();
  // One poll cycle: the talker's channel 150 with its data 0x1234 sent as bytes 0x12 and 0x34,
  // then display 3, then the first five listened channels.
  engine.PollListenerIDs();
  // One talker, two displays (the PC's own address left out), five channels.
  std::vector<int> polls;
  for (std::size_t i = 0; i < wire.size(); ++i)
    if (wire[i].isCommand()) polls.push_back(wire[i].value());
  ASSERT_GE(polls.size(), 7u);
  EXPECT_EQ(polls[0], 150);
  EXPECT_EQ(wire[1], BusWord::data(0x12));
  EXPECT_EQ(wire[2], BusWord::data(0x34));
  EXPECT_EQ(polls[1], 3);
  EXPECT_EQ(std::vector<int>(polls.begin() + 2, polls.begin() + 7),
            (std::vector<int>{21, 22, 24, 25, 27}));
  wire.clear();
  // The next cycle starts again with the talker.
  engine.PollListenerIDs();
  EXPECT_EQ(wire.front(), BusWord::command(150));
  talker.setZelbusComm(nullptr);

  // A new list, then the end-of-list event once the engine's messages run.
  int ends = 0;
  engine.OnEndCreateList = [&](TZelbusComm&) { ++ends; };
  // CreateList returns with the engine opened and the channels listed, but OnEndCreateList fires
  // only after a few dispatched messages.
  engine.CreateList();
  EXPECT_EQ(engine.State(), TZelbusState::tsOpened);
  EXPECT_TRUE(engine.Channels().contains("058"));
  for (int i = 0; i < 5; ++i) engine.PumpOnce();
  EXPECT_EQ(ends, 1);
  engine.CloseLink();
}

// The uploads of the plain engine, through the master engine on a boat without master.
TEST_F(FlashEngine, UploadsAsMaster) {
  sim::VirtualBoat& demo = boat("sim:without-master", demoBoat(false));
  engine.SetCommPort("sim:without-master");
  ASSERT_TRUE(engine.OpenLink());
  ProgramImage image;
  // 300 bytes of 0x5A at 0x10000, written into an OZM file and loaded back as the upload source.
  image.Add(0x10000, Bytes(300, 0x5A));
  test::TempFolder folder;
  OzmHeader header;
  header.Identifier = 12;
  header.Version = "2.0";
  WriteOzmFile(folder.file("speedo.ozm"), header, MakeRecordLines(image, 0));
  TOZMFlashFile file;
  file.LoadProgram(folder.file("speedo.ozm"));
  // Instrument 58 is given a boot loader covering 0x10000 to 0x107FF, which the upload writes
  // into.
  sim::BootLoader& flash = demo.instrument(58)->setBootLoader({0x10000, 0x107FF, 0, 2});
  int lists = 0;
  engine.OnChangeState = [&](TZelbusComm&, TZelbusState state) {
    lists += state == TZelbusState::tsCreatingList;
  };
  // CreateList called from the upload progress callback must have no effect; lists counts every
  // tsCreatingList state and stays at 0.
  engine.OnUploadProgress = [&](TZelbusComm& sender, int, int, int, int) {
    sender.CreateList();  // stopped while it uploads: nothing happens
  };
  ASSERT_TRUE(engine.UploadFirmware(engine.FlashSlaves().at("58"), file, 115200, false, true, 5));
  EXPECT_EQ(lists, 0);
  // The first 300 bytes of the simulated flash match the image.
  EXPECT_TRUE(
      std::equal(flash.flash().begin(), flash.flash().begin() + 300, Bytes(300, 0x5A).begin()));
  engine.CloseLink();
}

}  // namespace
}  // namespace zelbus
