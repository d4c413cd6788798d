// A network recorded from the virtual boat and played back answers as the boat did.
#include <gtest/gtest.h>

#include <map>

#include "emulation/zelbus_player.h"
#include "link/zelbus_comm.h"
#include "link/zelbus_socket.h"
#include "sim/virtual_boat_ports.h"
#include "support/temp_folder.h"

namespace zelbus {
namespace {

// What a scan and the memory reads show.
struct Picture {
  int address = 0;
  ChannelList displays;
  ChannelList channels;
  std::map<int, Identity> identities;
  std::map<std::pair<int, int>, std::uint16_t> memory;
};

// Memory words of the instruments of the demo boat, by channel and address: some present in
// the boat file, some not.
const std::pair<int, int> kZones[] = {{58, 0x100}, {58, 0x101}, {58, 0x200}, {58, 0x300},
                                      {60, 0x000}, {60, 0x101}, {92, 0x010}};

Picture look(TZelbusComm& engine) {
  Picture picture;
  engine.OpenLink();
  picture.address = engine.DisplayChannel();
  picture.displays = engine.DispChannels();
  picture.channels = engine.Channels();
  engine.BuildFlashSlaves();
  for (const auto& [key, slave] : engine.FlashSlaves())
    picture.identities[slave.address] = slave.identity;
  engine.RaiseSubErrors = true;
  for (const auto& [channel, address] : kZones) {
    TZelbusListener listener;
    listener.SetChannel(channel);
    listener.ReadOnce = false;
    listener.setZelbusComm(&engine);
    picture.memory[{channel, address}] =
        listener.ReadMemory(static_cast<std::uint16_t>(address), "zone");
    listener.setZelbusComm(nullptr);
  }
  return picture;
}

TEST(ReplayTest, ScanAndMemoryReadsThroughThePlayerGiveWhatTheBoatGave) {
  test::TempFolder folder;
  const std::string path = folder.file("boat.tss");
  VirtualClock clock;
  Dispatcher dispatcher{clock};
  sim::VirtualBoatPorts ports{clock};

  TZelbusRecorder recorder;
  TZelbusComm boatEngine(clock, dispatcher, ports);
  boatEngine.SetCommPort("sim:");
  boatEngine.AttachRecorder(&recorder);
  const Picture onBoat = look(boatEngine);
  for (int i = 0; i < 200; ++i) boatEngine.PumpOnce();
  boatEngine.CloseLink();
  EXPECT_EQ(recorder.OwnAddress, 2);
  recorder.SaveToFile(path);

  TZelbusPlayer player(clock, dispatcher);
  ASSERT_EQ(player.LoadSnapshot(path), 2);
  TZelbusComm engine(clock, dispatcher, ports);
  engine.AttachPlayer(&player);
  const Picture replayed = look(engine);
  engine.CloseLink();
  engine.AttachPlayer(nullptr);

  EXPECT_EQ(replayed.address, onBoat.address);
  EXPECT_EQ(replayed.displays, onBoat.displays);
  std::vector<std::string> boatKeys, replayedKeys;
  for (const auto& [key, channel] : onBoat.channels) boatKeys.push_back(key);
  for (const auto& [key, channel] : replayed.channels) replayedKeys.push_back(key);
  EXPECT_EQ(replayedKeys, boatKeys);
  EXPECT_EQ(replayed.identities, onBoat.identities);
  // Words the boat holds come back; an address it never wrote reads 0 on the boat and is no
  // memory word of the snapshot's.
  for (const auto& [zone, word] : onBoat.memory) {
    SCOPED_TRACE(testing::Message() << zone.first << " @" << zone.second);
    EXPECT_EQ(replayed.memory.at(zone), word);
  }
  // Each channel's data word is the last one the boat sent.
  for (const auto& [key, channel] : recorder.snapshot()) {
    const auto value = engine.ChannelValues().find(channelKey(channel->Channel()));
    if (value != engine.ChannelValues().end()) {
      EXPECT_EQ(value->second, channel->Data);
    }
  }
}

}  // namespace
}  // namespace zelbus
