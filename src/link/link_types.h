#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include <fmt/format.h>

#include "bus/identity.h"

namespace zelbus {

enum class TZelbusState { tsClosed, tsOpening, tsCreatingList, tsOpened, tsPaused };
enum class TZelbusMode { ttSlave, ttMaster };

// A bus address 0..238: 0 the list-creation slot and the master's identity, 2..20 display
// addresses, 21..238 data channels.
using TZelbusChannel = std::uint8_t;

// The sorted lists of the network picture: "%3.3d" of an address or channel -> a number.
// Keys are unique: adding an existing one changes nothing.
using ChannelList = std::map<std::string, int>;

inline std::string channelKey(int channel) {
  return fmt::format("{:03d}", channel);
}
inline void addChannel(ChannelList& list, int channel, int value) {
  list.emplace(channelKey(channel), value);
}

struct IdCacheEntry {
  bool valid = false;
  Identity identity;
};
using IdCache = std::array<IdCacheEntry, 257>;

}  // namespace zelbus
