/*
 * Checks LinkSession, which picks the carrier, engine and clock from the port name. "sim:" gives a
 * virtual boat, "play:" a recorded snapshot, a /dev path a serial port, and any other name a USB
 * box. Further tests cover the errors each carrier raises, the port list, instrument lookup by
 * node number, the upload rules for risky updates and speed positions, and the NetworkModel events
 * raised as channels appear, change and go on the virtual boat.
 */
#include "session/link_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <tuple>
#include <vector>

#include "database/database_json.h"
#include "emulation/zelbus_recorder.h"
#include "session/instrument_record.h"
#include "session/snapshot_capture.h"
#include "session/upload_rules.h"
#include "support/error_of.h"
#include "support/temp_folder.h"

namespace zelbus::session {
namespace {

// True when the session's clock is a VirtualClock; the dynamic_cast gives null for any other clock
// type.
bool onVirtualClock(LinkSession& session) {
  return dynamic_cast<VirtualClock*>(&session.clock()) != nullptr;
}

TZelbusDB demoDatabase() {
  // Reads the whole demo database JSON from the source tree into a string before parsing it.
  std::ifstream file(std::string(MAINTIX_SOURCE_DIR) + "/data/database/demo.json");
  std::stringstream json;
  json << file.rdbuf();
  return DatabaseFromJson(json.str());
}

TEST(LinkSessionTest, EachKindOfPortNameGetsItsCarrierEngineAndClock) {
  test::TempFolder folder;
  // A snapshot taken with the PC as the bus master, to play back.
  const std::string masterSnapshot = folder.file("master.tss");
  {
    // Scoped so that the recording session is destroyed before the file is played below.
    LinkSession boat("sim:", false, Role::kMaster);
    TZelbusRecorder recorder;
    // Records what the master-role boat carries, then saves it as the .tss file that a later case
    // plays.
    captureSnapshot(boat, recorder, nullptr, {});
    recorder.SaveToFile(masterSnapshot);
  }
  const std::string source = MAINTIX_SOURCE_DIR;
  struct Case {
    std::string port;
    Role role;
    Carrier carrier;
    bool virtualClock;
    bool master;
  };
  // Only simulated and played carriers run on the virtual clock. master() exists for the master
  // role, and for a snapshot recorded as master even when slave was asked.
  const Case cases[] = {
      {"sim:", Role::kSlave, Carrier::kVirtualBoat, true, false},
      {"sim:", Role::kMaster, Carrier::kVirtualBoat, true, true},
      {"sim:" + source + "/tests/cli/boats/boot_loader_waiting.json", Role::kSlave,
       Carrier::kVirtualBoat, true, false},
      {"play:" + source + "/data/snapshot/demo.tss", Role::kSlave, Carrier::kSnapshot, true, false},
      // Recorded as master, it plays through the master engine whatever was asked.
      {"play:" + masterSnapshot, Role::kSlave, Carrier::kSnapshot, true, true},
      {"/dev/ttyS0", Role::kSlave, Carrier::kSerial, false, false},
      {"Interface USB SIM00001", Role::kSlave, Carrier::kUsb, false, false},
      {"Box ozm SIM00003", Role::kMaster, Carrier::kUsb, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    LinkSession session(c.port, false, c.role);
    EXPECT_EQ(session.carrier(), c.carrier);
    EXPECT_EQ(onVirtualClock(session), c.virtualClock);
    EXPECT_EQ(session.master() != nullptr, c.master);
    // boat() and player() exist only for their own carrier.
    EXPECT_EQ(session.boat() != nullptr, c.carrier == Carrier::kVirtualBoat);
    EXPECT_EQ(session.player() != nullptr, c.carrier == Carrier::kSnapshot);
    // The dispatcher uses the session's own clock object, which the test checks by address.
    EXPECT_EQ(&session.dispatcher().clock(), &session.clock());
    // The shared link settings keep a SilenceTimeout of 1000, whichever session was made.
    EXPECT_EQ(linkSettings().SilenceTimeout, 1000u);
  }

  LinkSession boat("sim:", false, Role::kMaster);
  // notes gives the boat's name and speed, then the role.
  EXPECT_EQ(boat.notes(), (std::vector<std::string>{"bateau : Bateau de démonstration (9600 bauds)",
                                                    "PC maître du bus"}));
}

TEST(LinkSessionTest, PortsThatCannotServeRaiseTheirOwnTexts) {
  LinkSession device("/dev/ttyNOPE", false);
  // Opening a device that does not exist throws the engine's open-port text, then the path and the
  // system error.
  EXPECT_EQ(test::errorOf([&] { device.open(); }),
            device.engine().ErrOpeningPort() + " : /dev/ttyNOPE : No such file or directory");

  // Any other name is a USB box, and the engine says why it did not open.
  LinkSession unknown("bogus", false);
  // With the D2XX library path pointing nowhere, the USB open fails at list creation and names the
  // port.
  unknown.engine().D2xxLibrary = "/no/such/libftd2xx.so";
  EXPECT_TRUE(test::errorOf([&] {
                unknown.open();
              }).starts_with(unknown.engine().ErrNotOpened + " (Création de liste) : bogus : "));

  EXPECT_TRUE(test::errorOf([] {
                // A boat file that cannot be read fails in the constructor, before any open, and
                // the error names the file.
                LinkSession("sim:/no/such/boat.json", false);
              }).find("/no/such/boat.json") != std::string::npos);
}

TEST(LinkSessionTest, PortListEndsWithTheVirtualBoat) {
  // The bad library path is set only for the listing, then set back so later tests are not
  // affected.
  setD2xxLibrary("/no/such/libftd2xx.so");
  const PortList list = listPorts();
  setD2xxLibrary("");
  // A D2XX load failure does not throw and does not empty the list: the virtual boat still comes
  // last, and the failure text goes to d2xxError.
  ASSERT_FALSE(list.ports.empty());
  EXPECT_EQ(list.ports.back().name, "sim:");
  EXPECT_EQ(list.ports.back().kind, PortEntry::Kind::kVirtualBoat);
  EXPECT_TRUE(list.d2xxError.find("/no/such/libftd2xx.so") != std::string::npos);
}

TEST(LinkSessionTest, InstrumentRecordsFoundByIdentityOrChannel) {
  const TZelbusDB database = demoDatabase();
  LinkSession session("sim:", false);
  session.open();
  TDBInstrument speedo;
  // Node 58 answers on the demo boat, so the record found carries that node number and the
  // identity read from the bus.
  findInstrument(session.engine(), database, 58, speedo);
  EXPECT_EQ(speedo.NodeNumber, 58);
  ASSERT_TRUE(speedo.BusNode);
  EXPECT_EQ(speedo.BusNode->identity.id, speedo.ID);
  EXPECT_EQ(wakeUpTime(database, speedo.BusNode->identity), speedo.WakeUpTime);

  TDBInstrument nobody;
  EXPECT_EQ(test::errorOf([&] { findInstrument(session.engine(), database, 200, nobody); }),
            "nœud 200 : aucun instrument ne répond");
  EXPECT_EQ(test::errorOf([&] { findInstrument(session.engine(), TZelbusDB{}, 58, nobody); }),
            "nœud 058 : l'instrument ID 12, version 1.8 n'est pas dans la base de données");
  // With an empty database, wakeUpTime falls back to the WakeUpTime of a default record.
  EXPECT_EQ(wakeUpTime(TZelbusDB{}, speedo.BusNode->identity), TDBInstrument{}.WakeUpTime);
}

TEST(UploadRulesTest, RiskyUpdatesAreTheFirstDisplaysAndInstrument29) {
  // Risky updates are ID 1 at versions 10 through 19 and ID 29 at versions 10 and 11. ID 1 at 9 or
  // 20, ID 29 at 12 and ID 12 are not risky. The third field is 0 in every case.
  const std::tuple<int, int, bool> cases[] = {{1, 9, false},   {1, 10, true},  {1, 19, true},
                                              {1, 20, false},  {29, 10, true}, {29, 11, true},
                                              {29, 12, false}, {12, 10, false}};
  for (const auto& [id, version, risky] : cases)
    EXPECT_EQ(riskyUpdate({static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(version), 0}),
              risky)
        << id << " " << version;
}

TEST(UploadRulesTest, TheSpeedChoiceFollowsTheInstrumentAndTheNetwork) {
  // A position maps to a baud rate: 0 gives 9600 and 4 gives 115200, and the out-of-range
  // positions 5 and -1 fall back to 9600.
  EXPECT_EQ(speedOfPosition(0), 9600u);
  EXPECT_EQ(speedOfPosition(4), 115200u);
  EXPECT_EQ(speedOfPosition(5), 9600u);
  EXPECT_EQ(speedOfPosition(-1), 9600u);
  // A known speed gives its own position only when both flags are true: 57600 gives 3, but 0 if
  // either flag is false. An unlisted speed such as 12345 gives 0.
  const std::tuple<std::int32_t, bool, bool, int> cases[] = {
      {9600, true, true, 0},   {19200, true, true, 1},  {57600, true, true, 3},
      {115200, true, true, 4}, {57600, true, false, 0}, {57600, false, true, 0},
      {12345, true, true, 0}};
  for (const auto& [speed, loop, sleepable, position] : cases)
    EXPECT_EQ(highestSpeedPosition(speed, loop, sleepable), position) << speed;
}

using Item = NetworkModel::Item;
using Change = NetworkModel::Change;
using Event = std::tuple<Item, Change, int>;

bool contains(const std::vector<Event>& events, const Event& event) {
  return std::find(events.begin(), events.end(), event) != events.end();
}

TEST(NetworkModelTest, ChannelsAppearChangeAndGoOnTheVirtualBoat) {
  // The PC drives the bus, so that it can still talk while the instruments sleep.
  LinkSession session("sim:", false, Role::kMaster);
  std::vector<Event> events;
  // Collects every event as an (item, change, key) tuple, so that later checks can search for any
  // single one.
  session.network().OnChange = [&](Item item, Change change, int key) {
    events.emplace_back(item, change, key);
  };
  session.open();
  session.listNetwork();
  const NetworkModel& network = session.network();
  // Everything is new; the speedo's channels group under 58, which answered its identity.
  EXPECT_TRUE(contains(events, {Item::kChannel, Change::kAdded, 58}));
  EXPECT_TRUE(contains(events, {Item::kDisplay, Change::kAdded, 1}));
  EXPECT_TRUE(contains(events, {Item::kIdentity, Change::kAdded, 58}));
  ASSERT_TRUE(network.instruments().contains(58));
  const NetworkInstrument& speedo = network.instruments().at(58);
  // The speedo's first channel is 21, and its station answered at address 58.
  EXPECT_EQ(speedo.channels.front(), 21);
  ASSERT_TRUE(speedo.station);
  EXPECT_EQ(speedo.station->address, 58);
  // Counts the events whose change, projected out of each tuple, is kAdded; every event must be
  // one.
  EXPECT_EQ(
      std::ranges::count(events, Change::kAdded, [](const Event& e) { return std::get<1>(e); }),
      static_cast<long>(events.size()));

  TZelbusComm& engine = session.engine();
  // Clears the events, has the engine list again, and refreshes the model from it, so events hold
  // only the changes of one listing.
  const auto relist = [&] {
    events.clear();
    engine.CreateList();
    session.network().refresh(engine);
  };
  // A constant value that moves, seen at the next list.
  session.boat()->instrument(31)->setValue(31, 0x1234);
  relist();
  EXPECT_TRUE(contains(events, {Item::kChannel, Change::kChanged, 31}));
  EXPECT_EQ(network.channels().at(31), 0x1234);
  // The new value is reported on its channel only, not as a change of instrument 58.
  EXPECT_FALSE(contains(events, {Item::kInstrument, Change::kChanged, 58}));

  // A standby aimed at the WiFi box puts every other instrument to sleep: their channels and
  // identities go, and so do the instruments.
  constexpr std::uint8_t kWifiBox = 27;
  engine.SendNetworkCommand(kWifiBox, sim::SimInstrument::kStandby, 60);
  relist();
  // The sleeping instruments' channels and instrument 58 are removed, while the WiFi box, which
  // got the standby, keeps its channel.
  EXPECT_TRUE(contains(events, {Item::kChannel, Change::kRemoved, 31}));
  EXPECT_TRUE(contains(events, {Item::kInstrument, Change::kRemoved, 58}));
  EXPECT_FALSE(network.channels().contains(31));
  EXPECT_TRUE(network.channels().contains(kWifiBox));

  // A standby of no time wakes them: the channels come back.
  ASSERT_TRUE(engine.SendNetworkCommand(kWifiBox, sim::SimInstrument::kStandby, 0));
  relist();
  EXPECT_TRUE(contains(events, {Item::kChannel, Change::kAdded, 31}));
  // The value set before the sleep is seen again after waking.
  EXPECT_EQ(network.channels().at(31), 0x1234);

  engine.CloseLink();
  events.clear();
  // After the link closes, clear() reports the removal of what the model held and empties its
  // channels.
  session.network().clear();
  EXPECT_TRUE(contains(events, {Item::kIdentity, Change::kRemoved, 58}));
  EXPECT_TRUE(network.channels().empty());
}

}  // namespace
}  // namespace zelbus::session
