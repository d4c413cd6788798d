/*
 * Exercises the link engine TZelbusComm and the serial port component under it against simulated
 * boats. Most tests use the EngineTest fixture, whose engine, dispatcher and simulated ports all
 * share one VirtualClock. As a result, waits on the bus cost no real time, and pump() moves that
 * clock forward by dispatching work. FakeEndpoint stands in for the sockets the engine feeds and
 * counts what the engine does to them. Tests that change linkSettings() put the old values back,
 * since those settings outlive each test. The EngineOpeningErrors tests build their own rig so
 * they can use other port openers, including the system one for real device paths.
 */
#include "link/zelbus_comm.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include "sim/virtual_boat_ports.h"

namespace zelbus {
namespace {

// An endpoint as the engine sees it, recording what the engine does to it.
class FakeEndpoint final : public LinkEndpoint {
 public:
  // Listener or talker is fixed at construction; isListener is simply the opposite of isTalker.
  FakeEndpoint(int channel, bool talker) : channel_(channel), talker_(talker) {}

  int channel() const override { return channel_; }
  bool isListener() const override { return !talker_; }
  bool isTalker() const override { return talker_; }
  // Each reset the engine asks for is counted; the tests expect one per opening.
  void resetNoData() override { ++resets; }
  // The stamp is kept so that lastReceptionMs gives back exactly what the engine stored, which is
  // what its staleness check reads.
  void stampReception(std::int64_t nowMs) override { lastReception = nowMs; }
  std::int64_t lastReceptionMs() const override { return lastReception; }
  // Only the first invalidation records a time, taken from the last reception; later ones only add
  // to the count.
  void invalidate() override {
    if (!invalidatedAt) invalidatedAt = lastReception;  // marks that it happened
    ++invalidations;
  }
  bool hidden() const override { return false; }
  void subChannelSeen(bool, int, std::uint16_t) override { ++subChannelValues; }
  void parseData(BusWord) override { ++dataWords; }
  bool countsIdentity() const override { return false; }
  void identityPolled(const Identity&, bool) override {}
  void forgetEngine() override {}
  // A fixed value, so a test can find it in the engine's channel values and in the simulated
  // master's table for the talker's channel.
  std::uint16_t talkerData() const override { return 0x1234; }
  std::array<std::uint16_t, RequestStream::kTalkerSubChannels> talkerSubChannels() const override {
    return {};
  }

  // Public so that tests can read the counters and zero them between openings.
  int resets = 0;
  int invalidations = 0;
  std::optional<std::int64_t> invalidatedAt;
  int subChannelValues = 0;
  int dataWords = 0;
  std::int64_t lastReception = 0;

 private:
  int channel_;
  bool talker_;
};

class EngineTest : public ::testing::Test {
 protected:
  // The callbacks are set before the port is chosen, and the state list is cleared afterwards, so
  // each test sees only the transitions it causes.
  EngineTest() {
    engine.OnChangeState = [this](TZelbusComm&, TZelbusState state) { states.push_back(state); };
    engine.OnLinkFailure = [this](TZelbusComm&) { ++failures; };
    engine.SetCommPort("sim:");
    states.clear();
  }

  // Dispatches until the virtual clock has moved ms forward, e.g. pump(100) started at 1000 ms
  // stops at the first step at or past 1100 ms; the loop ends only because PumpOnce lets virtual
  // time advance.
  void pump(std::int64_t ms) {
    const std::int64_t deadline = clock.monotonicMs() + ms;
    while (clock.monotonicMs() < deadline) dispatcher.PumpOnce();
  }
  // The simulated boat behind the default port name.
  sim::VirtualBoat& boat() { return ports.load("sim:"); }

  // Declaration order is construction order: the clock first, then the dispatcher and ports that
  // take it, then the engine that takes all three.
  VirtualClock clock;
  Dispatcher dispatcher{clock};
  sim::VirtualBoatPorts ports{clock};
  TZelbusComm engine{clock, dispatcher, ports};
  std::vector<TZelbusState> states;
  int failures = 0;
};

TEST_F(EngineTest, OpenLinkObtainsAnAddressAndListsTheNetwork) {
  ASSERT_TRUE(engine.OpenLink());
  EXPECT_EQ(engine.State(), TZelbusState::tsOpened);
  EXPECT_TRUE(engine.Open());
  // The PC is given address 2, and the display list includes its own address along with the
  // others.
  EXPECT_EQ(engine.DisplayChannel(), 2);
  EXPECT_EQ(engine.DispChannels(), (ChannelList{{"001", 1}, {"002", 2}, {"003", 3}}));
  // Every channel of the boat file; the constant ones with their values (the others move).
  std::vector<std::string> keys;
  for (const auto& [key, channel] : engine.Channels()) keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"021", "022", "024", "025", "027", "031", "032", "049", "050",
                                      "058", "059", "060", "061", "092", "093", "110"}));
  for (const auto& [key, value] : std::map<std::string, int>{
           {"031", 124}, {"032", 1240}, {"049", 640}, {"092", 126}, {"110", 185}})
    EXPECT_EQ(engine.ChannelValues().at(key), value) << key;
  EXPECT_EQ(states, (std::vector{TZelbusState::tsOpening, TZelbusState::tsCreatingList,
                                 TZelbusState::tsOpened}));
  // The whole opening, enumeration included, takes under two seconds of virtual time.
  EXPECT_LT(clock.monotonicMs(), 2000);

  engine.CloseLink();
  EXPECT_EQ(engine.State(), TZelbusState::tsClosed);
  EXPECT_FALSE(engine.Open());
  // Closing the link also closes the serial port underneath.
  EXPECT_FALSE(engine.serialPort().Open());
}

TEST_F(EngineTest, AWaitOnTheBusKeepsRunningPostedWorkAndTheIdleStep) {
  // Without a master nobody gives the PC an address: the opening waits its whole time-out.
  sim::BoatDescription description;
  description.masterRunning = false;
  ports.add("sim:silent", description);
  engine.SetCommPort("sim:silent");
  // RequestTimeout is global, so it is saved and restored; the restore comes after EXPECT_THROW,
  // so it runs even though the opening throws.
  const auto saved = linkSettings().RequestTimeout;
  linkSettings().RequestTimeout = 2000;
  int idleSteps = 0;
  int posted = 0;
  dispatcher.setIdleStep([&] { ++idleSteps; });
  // 1.5 s into the 2 s wait a timer posts work, which must run before the time-out ends, showing
  // that the blocking wait still dispatches posted tasks.
  clock.scheduleAt(clock.monotonicNs() + 1'500'000'000,
                   [&] { dispatcher.post([&] { ++posted; }); });

  const std::int64_t start = clock.monotonicMs();
  EXPECT_THROW(engine.OpenLink(), ECommsError);
  const std::int64_t waited = clock.monotonicMs() - start;
  linkSettings().RequestTimeout = saved;

  EXPECT_GE(waited, 2000);
  EXPECT_EQ(posted, 1);
  // The front end had its turn about once a millisecond throughout the wait.
  EXPECT_GE(idleSteps, 1900);
}

TEST_F(EngineTest, EndpointsAreRegisteredResetAndFed) {
  FakeEndpoint talker(150, true), listener(22, false);
  // Endpoints registered before OpenLink are reset and stamped during the opening, and a talker's
  // channel is in place before the enumeration.
  engine.registerEndpoint(&talker);
  engine.registerEndpoint(&listener);
  ASSERT_TRUE(engine.OpenLink());
  // The talker was deposited before the listing, so the enumeration lists its channel.
  EXPECT_TRUE(engine.Channels().contains("150"));
  EXPECT_EQ(engine.ChannelValues().at("150"), 0x1234);
  EXPECT_EQ(listener.resets, 1);
  // Stamped when the opening finished; nothing has run since, so the stamp equals the current
  // virtual time.
  EXPECT_EQ(listener.lastReception, clock.monotonicMs());
  pump(100);
  EXPECT_GT(listener.dataWords, 0);  // the depth sounder answers the master's polls of 22
  EXPECT_EQ(talker.dataWords, 0);
  // The talker's fixed data has reached the simulated master's view of channel 150.
  EXPECT_EQ(boat().master().channelValue(150), 0x1234);
  engine.unregisterEndpoint(&talker);
  engine.unregisterEndpoint(&listener);
  // After both are unregistered, the engine holds no sockets.
  EXPECT_TRUE(engine.Sockets().empty());
}

TEST_F(EngineTest, ListenersGoStaleByChannelBand) {
  FakeEndpoint fast(22, false), slow(150, false);
  engine.registerEndpoint(&fast);
  engine.registerEndpoint(&slow);
  ASSERT_TRUE(engine.OpenLink());
  // Channel 22 must stay valid for 2.4 s and be invalidated by 3.1 s, while channel 150 lasts past
  // 52.9 s and goes stale by 53.6 s, so the stale time-out depends on the channel's band.
  pump(2400);
  EXPECT_EQ(fast.invalidations, 0);
  pump(700);
  EXPECT_GT(fast.invalidations, 0);
  EXPECT_EQ(slow.invalidations, 0);
  pump(49800);  // 52.9 s after the opening
  EXPECT_EQ(slow.invalidations, 0);
  pump(700);
  EXPECT_GT(slow.invalidations, 0);

  engine.CloseLink();
  // With StaleExpiry off, a full minute passes with no invalidation; the counters are zeroed first
  // so only this opening counts.
  engine.StaleExpiry = false;
  fast.invalidations = slow.invalidations = 0;
  ASSERT_TRUE(engine.OpenLink());
  pump(60000);
  EXPECT_EQ(fast.invalidations + slow.invalidations, 0);
  engine.unregisterEndpoint(&fast);
  engine.unregisterEndpoint(&slow);
}

TEST_F(EngineTest, BoatWithoutMasterGivesNoAddress) {
  sim::BoatDescription description;
  description.masterRunning = false;
  ports.add("sim:silent", description);
  engine.SetCommPort("sim:silent");
  const std::int64_t start = clock.monotonicMs();
  try {
    engine.OpenLink();
    FAIL() << "opened";
  } catch (const ECommsError& e) {
    EXPECT_STREQ(e.what(), "Obtention d'adresse afficheur impossible (Création de liste)");
  }
  EXPECT_GE(clock.monotonicMs() - start, 10000);
  EXPECT_LT(clock.monotonicMs() - start, 11000);
  EXPECT_EQ(engine.State(), TZelbusState::tsClosed);
  EXPECT_FALSE(engine.serialPort().Open());
}

TEST_F(EngineTest, LinkFailureFiresOncePerPeriodUp) {
  ASSERT_TRUE(engine.OpenLink());
  pump(1000);
  EXPECT_EQ(failures, 0);
  // Stopping the master makes the link fail within two seconds, and the event fires once rather
  // than again while the link stays down.
  boat().master().stop();
  pump(2000);
  EXPECT_EQ(failures, 1);
  pump(3000);
  EXPECT_EQ(failures, 1);

  // Pausing and then resuming starts a new period up, so the still-silent bus raises a second
  // failure.
  engine.setPaused(true);
  EXPECT_EQ(engine.State(), TZelbusState::tsPaused);
  pump(600);
  engine.setPaused(false);
  EXPECT_EQ(engine.State(), TZelbusState::tsOpened);
  pump(1000);
  EXPECT_EQ(failures, 2);

  // A fresh opening with the master back gives no failure while it runs, then a third once it
  // stops again.
  engine.CloseLink();
  boat().master().start();
  ASSERT_TRUE(engine.OpenLink());
  pump(1000);
  EXPECT_EQ(failures, 2);
  boat().master().stop();
  pump(2000);
  EXPECT_EQ(failures, 3);
}

TEST_F(EngineTest, ReceivedBlocksReachTheirConsumersInOrder) {
  std::vector<std::uint16_t> logged, spied;
  engine.OnLogData = [&](TZelbusComm&, std::uint16_t word) { logged.push_back(word); };
  engine.OnSpy = [&](TZelbusComm&, std::uint16_t word) { spied.push_back(word); };
  // An odd block loses its first byte; words of 0x200 and above reach nobody.
  const std::uint8_t block[] = {0x99, 0x05, 0x01, 0x00, 0x02, 0x34, 0x00};
  // Worked: dropping 0x99 leaves the pairs (05,01), (00,02) and (34,00), read low byte first as
  // 0x105, 0x200 and 0x034; 0x200 is discarded, which leaves the two logged words.
  engine.DataReceived(block, sizeof block);
  EXPECT_EQ(logged, (std::vector<std::uint16_t>{0x105, 0x034}));
  EXPECT_TRUE(spied.empty());  // not listening: only the log sees them

  // Once the link is open, the spy receives the same words as the log, in the same order.
  ASSERT_TRUE(engine.OpenLink());
  logged.clear();
  spied.clear();
  engine.DataReceived(block, sizeof block);
  EXPECT_EQ(logged, (std::vector<std::uint16_t>{0x105, 0x034}));
  EXPECT_EQ(spied, logged);
}

TEST_F(EngineTest, OpenLinkWhileOpenOnlyKeepsTheWatch) {
  ASSERT_TRUE(engine.OpenLink());
  states.clear();
  // A second OpenLink on an open link returns true without any state change, and the tick timer
  // stays enabled.
  EXPECT_TRUE(engine.OpenLink());
  EXPECT_TRUE(states.empty());
  EXPECT_TRUE(engine.tickTimer().Enabled());
}

TEST_F(EngineTest, CreateListEnumeratesAgain) {
  ASSERT_TRUE(engine.OpenLink());
  const auto enumerations = boat().master().enumerations();
  int warmLists = 0;
  engine.OnWarmCreateList = [&](TZelbusComm&) { ++warmLists; };
  states.clear();
  // CreateList reruns the master's enumeration once, fires the warm-list event and passes through
  // the same three states as an opening, keeping address 2 and the 16 channels.
  engine.CreateList();
  EXPECT_EQ(boat().master().enumerations(), enumerations + 1);
  EXPECT_EQ(warmLists, 1);
  EXPECT_EQ(engine.DisplayChannel(), 2);
  EXPECT_EQ(engine.Channels().size(), 16u);
  EXPECT_EQ(states, (std::vector{TZelbusState::tsOpening, TZelbusState::tsCreatingList,
                                 TZelbusState::tsOpened}));
}

TEST_F(EngineTest, OpenMasterTakesTheBusWithoutAddress) {
  // With the master stopped, OpenMaster makes the PC bus master: it has no display address and no
  // display list, but it listens.
  boat().master().stop();
  ASSERT_TRUE(engine.OpenMaster());
  EXPECT_EQ(engine.State(), TZelbusState::tsOpened);
  EXPECT_EQ(engine.ZelbusMode(), TZelbusMode::ttMaster);
  EXPECT_EQ(engine.DisplayChannel(), 0);
  EXPECT_TRUE(engine.DispChannels().empty());
  EXPECT_TRUE(engine.Listening());
  // Closing returns the engine to slave mode.
  engine.CloseLink();
  EXPECT_EQ(engine.ZelbusMode(), TZelbusMode::ttSlave);
  EXPECT_EQ(engine.State(), TZelbusState::tsClosed);
}

TEST_F(EngineTest, SpeedChangeReachesTheLine) {
  ASSERT_TRUE(engine.OpenLink());
  // The new speed is written into the line's control block, which reads back with 97 and 98 as its
  // XON and XOFF characters.
  engine.SetBaudRate(19200);
  ControlBlock block;
  ASSERT_TRUE(engine.serialPort().getState(block));
  EXPECT_EQ(block.baudRate, 19200u);
  EXPECT_EQ(block.xonChar, 97);
  EXPECT_EQ(block.xoffChar, 98);
  EXPECT_EQ(engine.serialPort().BaudRate(), 19200u);
}

TEST_F(EngineTest, LineLoopTestSeesCtsFollowRts) {
  // LineLoopTest fails while the link is closed and succeeds once it is open; afterwards CTS reads
  // low because RTS is left off.
  EXPECT_FALSE(engine.LineLoopTest());  // link not up
  ASSERT_TRUE(engine.OpenLink());
  EXPECT_TRUE(engine.LineLoopTest());
  EXPECT_FALSE(engine.serialPort().modemStatus() & uart::kCts);  // RTS left off
}

// An engine on a virtual clock over the given kind of ports.
template <typename Ports>
struct EngineRig {
  // Declaration order is construction order, so the clock exists before everything that uses it.
  VirtualClock clock;
  Dispatcher dispatcher{clock};
  Ports ports{clock};
  TZelbusComm engine{clock, dispatcher, ports};
};

// Ports whose hardware cannot carry the ninth bit.
class NineBitlessPorts final : public PortOpener {
 public:
  explicit NineBitlessPorts(VirtualClock& clock) : boats_(clock) {}
  // Opens the simulated device as usual, then marks its station as unable to carry the ninth bit,
  // which the engine must refuse.
  std::unique_ptr<PortDevice> openPort(const std::string& name) override {
    auto device = boats_.openPort(name);
    device->station().setBusCapable(false);
    return device;
  }
  // No names are offered; the tests set the port name directly.
  std::vector<std::string> portNames() override { return {}; }

 private:
  sim::VirtualBoatPorts boats_;
};

TEST(EngineOpeningErrors, PortThatIsNoBusPort) {
  EngineRig<NineBitlessPorts> rig;
  auto& engine = rig.engine;
  // Besides the error text, the test checks that the port is closed again after the refusal.
  engine.SetCommPort("sim:");
  try {
    engine.OpenLink();
    FAIL();
  } catch (const ECommsError& e) {
    EXPECT_STREQ(e.what(),
                 "Le port de communication choisi n'est pas compatible avec le protocole Zelbus");
  }
  EXPECT_EQ(engine.State(), TZelbusState::tsClosed);
  EXPECT_FALSE(engine.serialPort().Open());
}

TEST(EngineOpeningErrors, SystemPortsThatCannotBeOpened) {
  EngineRig<SystemPortOpener> rig;
  auto& engine = rig.engine;
  // One path that does not exist and one that opens but is not a serial port; each message carries
  // the system error or the reason.
  const std::pair<const char*, const char*> cases[] = {
      {"/dev/no-such-port",
       "Erreur d'ouverture du port : /dev/no-such-port : No such file or directory"},
      {"/dev/null", "Handle de port invalide : /dev/null : ce n'est pas un port série"},
  };
  for (const auto& [port, text] : cases) {
    engine.SetCommPort(port);
    try {
      engine.OpenLink();
      ADD_FAILURE() << port;
    } catch (const ECommsError& e) {
      EXPECT_STREQ(e.what(), text);
    }
    EXPECT_EQ(engine.State(), TZelbusState::tsClosed);
  }
}

TEST(EngineOpeningErrors, OlderDriverIsRefusedBeforeAnythingOpens) {
  EngineRig<sim::VirtualBoatPorts> rig;
  auto& engine = rig.engine;
  engine.SetCommPort("sim:");
  // MinDriverVersion is global, so it is restored; the check refuses before any port opens, so no
  // simulated boat exists for sim:.
  const std::string saved = linkSettings().MinDriverVersion;
  linkSettings().MinDriverVersion = "2.1";
  EXPECT_THROW(
      {
        try {
          engine.OpenLink();
        } catch (const ECommsError& e) {
          EXPECT_STREQ(e.what(), "La version de driver doit être supérieure ou égale à 2.0.1.0");
          throw;
        }
      },
      ECommsError);
  linkSettings().MinDriverVersion = saved;
  EXPECT_EQ(engine.State(), TZelbusState::tsClosed);
  EXPECT_EQ(rig.ports.boat("sim:"), nullptr);  // nothing was opened
}

TEST(EngineOpeningErrors, UsbBoxThatCannotBeOpened) {
  EngineRig<sim::VirtualBoatPorts> rig;
  auto& engine = rig.engine;
  // A name in the USB form is recognised as USB and reduced to the part after the prefix, with no
  // opening error recorded yet.
  engine.SetCommPort("Interface USB FT1234");
  EXPECT_TRUE(engine.IsUSB());
  EXPECT_EQ(engine.CommPort(), "FT1234");
  EXPECT_EQ(engine.ErrOpeningPort(), "");
  // Pointing D2xxLibrary at a missing file makes the library load fail; the message chains the
  // opening error, the interface name and the loader's own text.
  engine.D2xxLibrary = "/no/such/libftd2xx.so";
  try {
    engine.OpenLink();
    FAIL();
  } catch (const ECommsError& e) {
    EXPECT_STREQ(e.what(),
                 "Obtention d'adresse afficheur impossible (Création de liste) : Interface USB "
                 "FT1234 : Bibliothèque D2XX « /no/such/libftd2xx.so » non chargée : "
                 "/no/such/libftd2xx.so: cannot open shared object file: No such file or "
                 "directory");
  }
  EXPECT_EQ(engine.State(), TZelbusState::tsClosed);
}

TEST(SerialPortComponent, SecondOpenIsRefused) {
  VirtualClock clock;
  Dispatcher dispatcher(clock);
  sim::VirtualBoatPorts ports(clock);
  TMyComm32 port(dispatcher, ports);
  port.CommPort = "sim:";
  // A second open on an already open port throws instead of reopening it.
  ASSERT_TRUE(port.open());
  try {
    port.open();
    FAIL();
  } catch (const ECommsError& e) {
    EXPECT_STREQ(e.what(), "Liaison déjà ouverte");
  }
  std::size_t largest = 0, total = 0;
  port.setReceiveCallback([&](const std::uint8_t*, std::size_t length) {
    largest = std::max(largest, length);
    total += length;
  });
  // Bus mode is started and a default control block is set before any data is read.
  ASSERT_EQ(port.escapeFunction(escape::kStartBusMode), port_result::kDone);
  port.setState(ControlBlock{});
  // A large backlog reaches the main thread in blocks of at most 1024 bytes.
  port.escapeFunction(escape::kPause);
  clock.sleepMs(2000);
  port.escapeFunction(escape::kResume);
  for (int i = 0; i < 3000; ++i) dispatcher.PumpOnce();
  EXPECT_GT(total, 0u);
  EXPECT_LE(largest, TMyComm32::kMaxBlock);
  port.close();
  EXPECT_FALSE(port.Open());
}

TEST(SerialPortComponent, VanishedTtyIsReportedAsHangUp) {
  int master = -1, slave = -1;
  // openpty gives a real tty pair, and the port opens the slave side by its name.
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const std::string path = ttyname(slave);
  RealClock clock;
  Dispatcher dispatcher(clock);
  SystemPortOpener ports(clock);
  TMyComm32 port(dispatcher, ports);
  port.CommPort = path;
  ASSERT_TRUE(port.open());
  // The test's own slave descriptor is closed; the port opened the path itself and keeps its own
  // descriptor.
  close(slave);
  bool hungUp = false;
  port.setHangUpCallback([&] { hungUp = true; });
  close(master);  // the other end of the line goes away
  // Pumps up to 2000 times, stopping as soon as the hang-up callback fires.
  for (int i = 0; i < 2000 && !hungUp; ++i) dispatcher.PumpOnce();
  EXPECT_TRUE(hungUp);
  EXPECT_TRUE(port.lineLost());
  const std::uint8_t request[] = {0, 4, 1, 3};
  // Once the line is lost, writes fail.
  EXPECT_FALSE(port.write(request));
  port.close();
}

}  // namespace
}  // namespace zelbus
