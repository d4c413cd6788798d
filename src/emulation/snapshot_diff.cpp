/*
 * Compares two recorded snapshots and lists each value that differs, as flat records.
 * DiffSnapshots checks the own address, then walks the union of channel numbers in ascending
 * order. A channel found on only one side yields a single presence record. A channel found on both
 * sides goes to diffChannel, which compares data, identity, sub-channels and memory words and
 * records only the values that differ.
 */
#include "emulation/snapshot_diff.h"

#include <set>

namespace zelbus {

namespace {

std::optional<std::uint32_t> identityOf(const TChannelEmulator& channel) {
  if (!channel.HasID) return std::nullopt;
  // Packs the three identity bytes into one comparable value, e.g. ID 3, version 2, buffer size 16
  // give 0x030210; a channel without identity compares as absent.
  return static_cast<std::uint32_t>(channel.ID << 16 | channel.Ver << 8 | channel.BufSize);
}

std::optional<std::uint32_t> memoryWord(const TChannelEmulator& channel,
                                        const std::string& address) {
  // Linear search; an address missing on this side yields nullopt, so a word present on one side
  // only still shows as a difference.
  for (const auto& [at, word] : channel.memory())
    if (at == address) return word;
  return std::nullopt;
}

// Memory addresses in the order of their numbers when they are numbers.
struct AddressOrder {
  bool operator()(const std::string& a, const std::string& b) const {
    // Shorter strings sort first, so "9" precedes "10", which plain string order would reverse;
    // this holds only for addresses written without leading zeros.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  }
};

void diffChannel(const TChannelEmulator& before, const TChannelEmulator& after, bool withData,
                 std::vector<SnapshotDifference>& out) {
  const int channel = before.Channel();
  const auto add = [&](SnapshotDifference::Kind kind, std::string item,
                       std::optional<std::uint32_t> a, std::optional<std::uint32_t> b) {
    // Equal values, including absent on both sides, record nothing.
    if (a != b) out.push_back({kind, channel, std::move(item), a, b});
  };
  if (withData) add(SnapshotDifference::kData, "", before.Data, after.Data);
  add(SnapshotDifference::kIdentity, "", identityOf(before), identityOf(after));
  for (int index = 0; index < sub_channel::kCount; ++index)
    add(SnapshotDifference::kSubChannel, std::to_string(index), before.subChannels()[index],
        after.subChannels()[index]);
  // The union of both sides' addresses, so a word removed or added is reported with nullopt on the
  // side that lacks it.
  std::set<std::string, AddressOrder> addresses;
  for (const auto& [address, word] : before.memory()) addresses.insert(address);
  for (const auto& [address, word] : after.memory()) addresses.insert(address);
  for (const auto& address : addresses)
    add(SnapshotDifference::kMemory, address, memoryWord(before, address),
        memoryWord(after, address));
}

}  // namespace

std::vector<SnapshotDifference> DiffSnapshots(const TZelbusRecorder& before,
                                              const TZelbusRecorder& after, bool withData) {
  std::vector<SnapshotDifference> out;
  if (before.OwnAddress != after.OwnAddress)
    out.push_back({SnapshotDifference::kOwnAddress, 0, "",
                   static_cast<std::uint32_t>(before.OwnAddress),
                   static_cast<std::uint32_t>(after.OwnAddress)});
  // A std::set both removes duplicates and gives the ascending channel order of the result.
  std::set<int> channels;
  for (const auto& [key, channel] : before.snapshot()) channels.insert(channel->Channel());
  for (const auto& [key, channel] : after.snapshot()) channels.insert(channel->Channel());
  for (const int channel : channels) {
    const TChannelEmulator* a = before.findChannel(channel);
    const TChannelEmulator* b = after.findChannel(channel);
    if (a && b) {
      diffChannel(*a, *b, withData, out);
    } else {
      // Exactly one side is non-null here, because each number in the set came from at least one
      // snapshot.
      const TChannelEmulator* present = a ? a : b;
      const auto data = std::optional<std::uint32_t>(present->Data);
      out.push_back({SnapshotDifference::kChannel, channel, "", a ? data : std::nullopt,
                     b ? data : std::nullopt});
    }
  }
  return out;
}

}  // namespace zelbus
