#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/scrambling.h"

namespace zelbus {

// The key bytes that scramble a container's program lines: one shift register runs on across all
// the lines of a file, from the seed. XORing a line with it scrambles the line, and the same
// keystream from the same start unscrambles it.
class OzmKeystream {
 public:
  // Back to the seed, as before a file's first program line.
  void Reset() { register_ = scrambling::kContainerSeed; }
  // The next key byte between 1 and limit - 1, never equal to the register's low byte before the
  // draw; limits below 3 could leave no such byte and throw std::invalid_argument.
  std::uint8_t NextKeyByte(std::uint8_t limit);
  // Each character XORed with a key byte of limit 32: only its low five bits change.
  std::string XorLine(std::string_view line);

 private:
  std::uint32_t register_ = scrambling::kContainerSeed;
};

}  // namespace zelbus
