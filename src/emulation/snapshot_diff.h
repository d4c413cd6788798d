#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "emulation/zelbus_recorder.h"

namespace zelbus {

// One thing that differs between two snapshots; a value missing on one side is absent there.
struct SnapshotDifference {
  enum Kind { kOwnAddress, kChannel, kData, kIdentity, kSubChannel, kMemory };
  Kind kind;
  int channel = 0;
  // The sub-channel index, or the memory address as the snapshot holds it.
  std::string item;
  // An identity packs ID, version and buffer size as 0xIIVVBB.
  std::optional<std::uint32_t> before;
  std::optional<std::uint32_t> after;

  bool operator==(const SnapshotDifference&) const = default;
};

// What changed from `before` to `after`, channel by channel in ascending order: presence,
// data word, identity, sub-channels, memory words. `withData` false leaves the data words out,
// which move all the time on a live boat.
std::vector<SnapshotDifference> DiffSnapshots(const TZelbusRecorder& before,
                                              const TZelbusRecorder& after, bool withData = true);

}  // namespace zelbus
