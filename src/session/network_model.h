#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "bus/identity.h"

namespace zelbus {
class TZelbusComm;
}

namespace zelbus::session {

// An instrument of the network: the channels it talks on, grouped under its lead channel, and
// the identity of the station that speaks for it (the one at the lead channel when it answered
// there, else the first that did).
struct NetworkInstrument {
  int lead = 0;
  std::vector<int> channels;
  std::optional<FlashSlave> station;

  bool operator==(const NetworkInstrument&) const = default;
};

// What the network view shows: the displays, the channels with their last values, the
// instruments grouped by lead channel and the identities of the stations. It is brought up to
// the engine's picture by refresh, which tells its observer each item added, removed or
// changed, so that a view redraws only what moved.
class NetworkModel {
 public:
  enum class Item { kDisplay, kChannel, kInstrument, kIdentity };
  enum class Change { kAdded, kRemoved, kChanged };
  // The item's key is its address, channel or lead channel.
  using Observer = std::function<void(Item item, Change change, int key)>;

  const std::set<int>& displays() const { return displays_; }
  const std::map<int, int>& channels() const { return channels_; }
  const std::map<int, NetworkInstrument>& instruments() const { return instruments_; }
  const std::map<int, Identity>& identities() const { return identities_; }

  Observer OnChange;

  // Takes the engine's picture: its displays, the channels and values of its last list, and its
  // firmware slave list.
  void refresh(const TZelbusComm& engine);
  // Forgets everything, as when the link closes; each item goes as removed.
  void clear();

 private:
  template <typename Map>
  void update(Item item, Map& current, const Map& next);

  std::set<int> displays_;
  std::map<int, int> channels_;
  std::map<int, NetworkInstrument> instruments_;
  std::map<int, Identity> identities_;
};

}  // namespace zelbus::session
