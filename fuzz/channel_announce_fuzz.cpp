// Any spied bus words, as the slave link hands them over, leave the network view sound: the
// announcement watch adds each announced channel once, under a node of the tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "database/zelbus_db.h"
#include "link/zelbus_comm.h"
#include "session/channel_announce.h"
#include "session/network_tree.h"
#include "sim/virtual_boat_ports.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelbus;
  static VirtualClock clock;
  static Dispatcher dispatcher(clock);
  static sim::VirtualBoatPorts ports(clock);
  static TZelbusComm engine(clock, dispatcher, ports);
  static TZelbusDB database;
  session::NetworkTree tree(database, clock);
  session::ChannelAnnounce announce;
  std::set<int> added;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const auto word = static_cast<std::uint16_t>((data[i] & 1) << 8 | data[i + 1]);
    const auto channel = announce.feed(engine, word);
    if (!channel) continue;
    if (*channel < 21 || *channel > 238 || !added.insert(*channel).second) std::abort();
    if (!tree.addChannelNode(engine, tree.displayInstrument(), true, *channel)) std::abort();
  }
  return 0;
}
