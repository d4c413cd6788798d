/*
 * Checks that MasterTalkers, built on a session's master engine, puts a configuration value and a
 * display version on their own bus channels. Two listeners tuned to those channels read what any
 * station would hear after a few poll rounds and some pumped time. The test also checks that a new
 * display version reaches the bus.
 */
#include "session/master_talkers.h"

#include <gtest/gtest.h>

#include <fstream>

#include "session/link_session.h"
#include "support/temp_folder.h"

namespace zelbus::session {
namespace {

// A boat whose master display is off: the PC drives the bus.
constexpr char kSilentBoat[] = R"({
  "master": {"running": false},
  "instruments": [{"name": "Loch", "channels": [
    {"channel": 58, "identity": {"id": 12, "version": 18, "bufferSize": 60}, "value": 100}]}]})";

TEST(MasterTalkersTest, TheMasterSpeaksItsConfigurationAndDisplayVersionOnTheBus) {
  test::TempFolder folder;
  const std::string boat = folder.file("silencieux.json");
  std::ofstream(boat) << kSilentBoat;
  LinkSession session("sim:" + boat, false, Role::kMaster);
  session.setNoKillMaster(true);
  session.open();
  TZelbusFlash& master = *session.master();
  // What the bus carries on the two channels, as any station hears it.
  TZelbusListener config, version;
  config.SetChannel(MasterTalkers::kConfigChannel);
  version.SetChannel(MasterTalkers::kDisplayVersionChannel);
  config.setZelbusComm(&master);
  version.setZelbusComm(&master);
  const auto cycle = [&] {
    // Two poll rounds, then 100 units of dispatcher time, so the talkers answer and the listeners
    // receive.
    for (int turn = 0; turn < 2; ++turn) master.PollListenerIDs();
    session.dispatcher().PumpFor(100);
  };
  {
    // The talkers exist only in this scope. 1234 is the first display version they send.
    MasterTalkers talkers(master, 1234);
    cycle();
    EXPECT_EQ(config.Data(), MasterTalkers::kConfigValue);
    EXPECT_EQ(version.Data(), 1234);
    // The new version is heard only after the next cycle.
    talkers.setDisplayVersion(42);
    cycle();
    EXPECT_EQ(version.Data(), 42);
  }
  // Detaches both listeners from the master before the session is destroyed.
  config.setZelbusComm(nullptr);
  version.setZelbusComm(nullptr);
}

}  // namespace
}  // namespace zelbus::session
