#include <gtest/gtest.h>

#include "link/zelbus_comm.h"
#include "link/zelbus_socket.h"
#include "platform/virtual_clock.h"
#include "sim/virtual_boat_ports.h"
#include "support/fake_player.h"
#include "support/scripted_box.h"
#include "support/sim_traffic.h"

namespace zelbus {
namespace {

using testing::ScriptedBox;
using Bytes = std::vector<std::uint8_t>;

// The engine on a simulated USB box that the test scripts, on the virtual clock.
class EngineUsbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installed.emplace(ZELFTD2XX_SIM_PATH, box);
    ASSERT_TRUE(installed->installed());
    ASSERT_TRUE(traffic.loaded());
    // Simulated time goes on only once the box has answered what was written to it and the
    // frames it sends on its own at this time have come through.
    dispatcher.setIdleStep([this] {
      if (!engine) return;
      const TFTDIPort& port = engine->usbTransport().port();
      traffic.waitQuiet(port);
      box.sendDue(clock.monotonicMs());
      traffic.waitQuiet(port);
    });
    engine = std::make_unique<TZelbusComm>(clock, dispatcher, ports);
    engine->D2xxLibrary = ZELFTD2XX_SIM_PATH;
    engine->SetCommPort("Interface USB SIM00001");
  }
  void TearDown() override {
    engine.reset();
    installed.reset();
  }
  // A box that accepts everything, answers `mode` to GetMode and `address` as its slave
  // address, with `extra` answers by code.
  void script(std::uint8_t mode, std::uint8_t address, std::map<int, Bytes> extra = {}) {
    std::lock_guard lock(box.mutex);
    box.answer = [=, this](int code, const Bytes& data) -> std::optional<Bytes> {
      if (auto it = extra.find(code); it != extra.end()) return it->second;
      if (code == 11 && !data.empty() && data[0] == refusedMode) return Bytes{0x00};
      if (code == 20) return std::nullopt;  // a restarting box answers nothing
      if (code == 12) return Bytes{0x01, mode};
      if (code == 17) return Bytes{0x01, address};
      return Bytes{0x01};
    };
  }

  VirtualClock clock;
  Dispatcher dispatcher{clock};
  SystemPortOpener ports{clock};
  ScriptedBox::Script box;
  testing::SimTraffic traffic{ZELFTD2XX_SIM_PATH};
  int refusedMode = -1;
  std::optional<testing::InstalledScriptedBox> installed;
  std::unique_ptr<TZelbusComm> engine;
};

TEST_F(EngineUsbTest, OpenLinkTakesTheBoxsAddressAndFollowsTheListing) {
  script(0, 2);
  // The box forwards an enumeration once it has its address.
  {
    std::lock_guard lock(box.mutex);
    box.after[17] = {
        50,
        {box_frame::encode(0x20, Bytes{0xF0}), box_frame::encode(0x20, Bytes{0x02, 0x00, 0x00}),
         box_frame::encode(0x20, Bytes{0x3A, 0x03, 0xE8}), box_frame::encode(0x20, Bytes{0xEE})}};
  }
  ASSERT_TRUE(engine->OpenLink());
  EXPECT_EQ(engine->State(), TZelbusState::tsOpened);
  EXPECT_EQ(engine->DisplayChannel(), 2);
  EXPECT_EQ(engine->DispChannels(), (ChannelList{{"001", 1}, {"002", 2}}));
  EXPECT_EQ(engine->ChannelValues(), (ChannelList{{"058", 0x03E8}}));
  EXPECT_TRUE(engine->LinkAlive());
  // Pausing asks the box nothing and leaves the link as it was.
  engine->setPaused(true);
  EXPECT_FALSE(engine->Paused());
  EXPECT_EQ(engine->State(), TZelbusState::tsOpened);
  engine->CloseLink();
  std::lock_guard lock(box.mutex);
  // Mode 1, then 3 (slave), at the opening; mode 0 at the close.
  std::vector<Bytes> modes;
  for (const auto& [command, data] : box.requests)
    if ((command & 0x3F) == 11) modes.push_back(data);
  EXPECT_EQ(modes, (std::vector<Bytes>{{1}, {3}, {0}}));
}

TEST_F(EngineUsbTest, BoxRefusingSlaveModeClosesTheLink) {
  refusedMode = 3;
  script(0, 2);
  try {
    engine->OpenLink();
    FAIL();
  } catch (const ECommsError& e) {
    EXPECT_STREQ(e.what(), "Impossible de basculer l'Interface USB en mode esclave");
  }
  EXPECT_EQ(engine->State(), TZelbusState::tsClosed);
  EXPECT_FALSE(engine->usbTransport().Open());
}

TEST_F(EngineUsbTest, BoxInItsBootLoaderIsTheOneSlaveForTheMaster) {
  script(5, 0, {{31, Bytes{0x01, 45, 29, 60}}});
  ASSERT_TRUE(engine->OpenMaster());
  EXPECT_TRUE(engine->IsUSBInBoot());
  EXPECT_EQ(engine->ZelbusMode(), TZelbusMode::ttMaster);
  ASSERT_EQ(engine->FlashSlaves().size(), 1u);
  EXPECT_EQ(engine->FlashSlaves().at("0"), (FlashSlave{0, {45, 29, 60}}));
  engine->CloseLink();
}

TEST_F(EngineUsbTest, IdentitiesAndSubChannelsGoThroughTheBox) {
  script(0, 2,
         {{18, Bytes{0x01, 45, 18, 60}}, {7, Bytes{0x01, 0x03, 0xFC}}, {16, Bytes{0x01, 0x00}}});
  {
    std::lock_guard lock(box.mutex);
    box.after[17] = {50,
                     {box_frame::encode(0x20, Bytes{0xF0}), box_frame::encode(0x20, Bytes{0xEE})}};
  }
  ASSERT_TRUE(engine->OpenLink());
  Identity identity;
  ASSERT_EQ(engine->GetZelbusID(58, identity), 0);
  EXPECT_EQ(identity, (Identity{45, 18, 60}));
  TZelbusListener listener;
  listener.SetChannel(58);
  listener.setZelbusComm(engine.get());
  EXPECT_EQ(listener.ReadSub(0), 1020);
  listener.WriteSub(0, 7);
  EXPECT_EQ(listener.subChannel(0), 7);
  listener.setZelbusComm(nullptr);
  std::lock_guard lock(box.mutex);
  bool wrote = false;
  for (const auto& [command, data] : box.requests)
    if ((command & 0x3F) == 6) wrote = data == Bytes{58, 0, 0, 7};
  EXPECT_TRUE(wrote);
}

// The engine with its chosen transport in view.
class ProbedEngine final : public TZelbusComm {
 public:
  using TZelbusComm::box;
  using TZelbusComm::transport;
  using TZelbusComm::TZelbusComm;
};

struct VirtualRig {
  VirtualClock clock;
  Dispatcher dispatcher{clock};
  sim::VirtualBoatPorts ports{clock};
  ProbedEngine engine{clock, dispatcher, ports};
};

TEST(EngineTransport, EachPortNameAndPlayerPickTheirTransport) {
  VirtualRig rig;
  auto& engine = rig.engine;
  struct Case {
    const char* port;
    bool box;
  };
  for (const Case c :
       {Case{"sim:", false}, Case{"Interface USB SIM00001", true}, Case{"/dev/ttyS0", false},
        Case{"Box ozm SIM00003", true}, Case{"XYZ", true}, Case{"", false}}) {
    engine.SetCommPort(c.port);
    EXPECT_EQ(engine.box(), c.box ? &engine.usbTransport() : nullptr) << c.port;
    // Only the serial port has a bus station of the PC's own.
    EXPECT_EQ(engine.transport().ownStation(), !c.box) << c.port;
    EXPECT_EQ(engine.DriverVersion(), "2.0.1.0") << c.port;
  }
  // A player stands in for either transport until it is detached, whatever the port.
  testing::FakePlayer player(rig.clock);
  engine.SetCommPort("Interface USB SIM00001");
  engine.AttachPlayer(&player);
  EXPECT_TRUE(engine.Playing());
  EXPECT_FALSE(engine.IsUSB());
  EXPECT_EQ(engine.box(), nullptr);
  EXPECT_FALSE(engine.transport().ownStation());
  engine.SendRequest(RequestStream::listCreation());
  ASSERT_EQ(player.streams.size(), 1u);
  engine.AttachPlayer(nullptr);
  EXPECT_FALSE(engine.Playing());
  EXPECT_TRUE(engine.transport().ownStation());
  engine.SetCommPort("Interface USB SIM00001");
  engine.AttachPlayer(nullptr);
  EXPECT_EQ(engine.box(), &engine.usbTransport());
}

TEST(EngineTransport, PortsListTheSerialPortsThenTheBoxesOfTheLibrary) {
  VirtualRig rig;
  rig.engine.D2xxLibrary = ZELFTD2XX_SIM_PATH;
  EXPECT_EQ(rig.engine.Ports(),
            (std::vector<std::string>{"sim:", "Interface USB SIM00001", "Interface USB SIM00002",
                                      "Box ozm SIM00003"}));
  // A library that cannot be bound lists no box; the serial ports all the same.
  rig.engine.D2xxLibrary = "/no/such/libftd2xx.so";
  EXPECT_EQ(rig.engine.Ports(), std::vector<std::string>{"sim:"});
}

}  // namespace
}  // namespace zelbus
