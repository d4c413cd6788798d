#pragma once

#include <cstdint>

namespace zelbus {

// ID, Version and BufferSize that an instrument reports for a channel or address (the answer
// to 0x1F1 and its channel).
struct Identity {
  std::uint8_t id = 0;
  std::uint8_t version = 0;
  std::uint8_t bufferSize = 0;

  bool operator==(const Identity&) const = default;
};

// A record of the firmware slave list: an address or channel and its identity.
struct FlashSlave {
  int address = 0;
  Identity identity;
  bool operator==(const FlashSlave&) const = default;
};

}  // namespace zelbus
