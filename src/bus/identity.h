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

}  // namespace zelbus
