#include "session/network_model.h"

#include <string>

#include "link/zelbus_comm.h"

namespace zelbus::session {

namespace {

// A set seen as a map, so that displays go through the same comparison as the rest.
std::map<int, bool> asMap(const std::set<int>& keys) {
  std::map<int, bool> map;
  for (int key : keys) map.emplace(key, true);
  return map;
}

}  // namespace

template <typename Map>
void NetworkModel::update(Item item, Map& current, const Map& next) {
  std::vector<std::pair<Change, int>> changes;
  for (const auto& [key, value] : current)
    if (!next.contains(key)) changes.emplace_back(Change::kRemoved, key);
  for (const auto& [key, value] : next) {
    const auto known = current.find(key);
    if (known == current.end())
      changes.emplace_back(Change::kAdded, key);
    else if (!(known->second == value))
      changes.emplace_back(Change::kChanged, key);
  }
  current = next;
  // Told once the item's new state is in place, so that an observer reads it whole.
  if (OnChange)
    for (const auto& [change, key] : changes) OnChange(item, change, key);
}

void NetworkModel::refresh(const TZelbusComm& engine) {
  std::set<int> displays;
  for (const auto& [key, address] : engine.DispChannels()) displays.insert(std::stoi(key));
  std::map<int, int> channels;
  for (const auto& [key, value] : engine.ChannelValues()) channels.emplace(std::stoi(key), value);

  std::map<int, NetworkInstrument> instruments;
  for (const auto& [channel, value] : channels) {
    const int lead = TZelbusComm::InstrumentChannel(channel);
    auto& instrument = instruments[lead];
    instrument.lead = lead;
    instrument.channels.push_back(channel);
  }
  std::map<int, Identity> identities;
  // The slave list is ordered by the decimal text of the address: the first to answer for an
  // instrument is the first in that order, unless its lead channel answered.
  for (const auto& [key, slave] : engine.FlashSlaves()) {
    identities[slave.address] = slave.identity;
    const int lead = TZelbusComm::InstrumentChannel(slave.address);
    auto& instrument = instruments[lead];
    instrument.lead = lead;
    if (!instrument.station || slave.address == lead) instrument.station = slave;
  }

  std::map<int, bool> shownDisplays = asMap(displays_);
  displays_ = std::move(displays);
  update(Item::kDisplay, shownDisplays, asMap(displays_));
  update(Item::kChannel, channels_, channels);
  update(Item::kInstrument, instruments_, instruments);
  update(Item::kIdentity, identities_, identities);
}

void NetworkModel::clear() {
  std::map<int, bool> shownDisplays = asMap(displays_);
  displays_.clear();
  update(Item::kDisplay, shownDisplays, {});
  update(Item::kChannel, channels_, {});
  update(Item::kInstrument, instruments_, {});
  update(Item::kIdentity, identities_, {});
}

}  // namespace zelbus::session
