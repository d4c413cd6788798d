#pragma once

#include <array>
#include <cstddef>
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

// numerator / denominator rounded to the nearest, halves to even, as progress texts show it.
inline int roundHalfEven(std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t quotient = numerator / denominator;
  const std::int64_t twiceRemainder = 2 * (numerator % denominator);
  if (twiceRemainder > denominator || (twiceRemainder == denominator && quotient % 2 == 1))
    return static_cast<int>(quotient + 1);
  return static_cast<int>(quotient);
}

// The progress after the i-th of n items, in percent.
inline int progressPercent(std::size_t i, std::size_t n) {
  return roundHalfEven(static_cast<std::int64_t>(i + 1) * 100, static_cast<std::int64_t>(n));
}

struct IdCacheEntry {
  bool valid = false;
  Identity identity;
};
using IdCache = std::array<IdCacheEntry, 257>;

}  // namespace zelbus
