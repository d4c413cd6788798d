#pragma once

#include <array>
#include <cstdint>

#include "bus/sub_channels.h"

namespace zelbus {

// The station's memory of the bus: one slot per bus address and the steps and marks of its
// two machines. Cleared at every port open.
struct BusArea {
  static constexpr int kSlotCount = 256;
  static constexpr int kSlotSize = 48;
  static constexpr int kSlotContents = kSlotSize - 1;  // byte 0 is the armed mark
  // Talker slots: bytes 1, 2 the data word, then sub-channels of index 0..21 as (high, low).
  static constexpr int kTalkerSubChannels = 22;

  using Slot = std::array<std::uint8_t, kSlotSize>;

  std::array<Slot, kSlotCount> slots{};
  std::uint8_t selectedSlot = 0;
  std::uint8_t byteCount = 0;  // also counts the parameter bytes of codes 5 and 6
  std::uint8_t requestStep = 0;
  std::uint8_t requestSlot = 0;
  std::uint8_t talkerStep = 0;
  std::uint8_t talkerChannel = 0;
  std::uint8_t observedChannel = 0;
  std::uint8_t observedCode = 0;
  std::uint8_t address = 0;  // offered by the master during address acquisition
  std::uint8_t commandSum = 0;
  bool busMode = false;
  std::uint32_t silenceTimeout = 0;   // ms
  std::uint32_t lastCommandTime = 0;  // ms
  bool requestOutstanding = false;
  bool enumerationPending = false;
  std::uint32_t busModeStart = 0;  // ms
  bool warmedUp = false;
  std::uint32_t warmUpTime = 0;  // ms
  bool addressAssigned = false;

  bool armed(int slot) const { return slots[slot][0] != 0; }
};

// The talker slot's index of a sub-channel code: 0..21, or -1 for codes the slot does not hold.
inline int talkerSubChannelIndex(std::uint8_t code) {
  const auto index = sub_channel::indexOf(code);
  return index && *index < BusArea::kTalkerSubChannels ? *index : -1;
}

}  // namespace zelbus
