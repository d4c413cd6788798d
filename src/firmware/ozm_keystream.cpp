/*
 * Draws key bytes from a 32-bit shift register and XORs them into text, one byte per character, so
 * each line moves the register on for the next.
 */
#include "firmware/ozm_keystream.h"

#include <stdexcept>

namespace zelbus {

std::uint8_t OzmKeystream::NextKeyByte(std::uint8_t limit) {
  if (limit < 3) throw std::invalid_argument("key byte limit below 3");
  const auto previous = static_cast<std::uint8_t>(register_);
  for (;;) {
    const bool out = (register_ & 0x80000000u) != 0;
    register_ <<= 1;
    if (out) register_ ^= scrambling::kContainerFeedback;
    const auto candidate = static_cast<std::uint8_t>(register_);
    // Rejected values still advance the register, so a key byte may take several steps.
    if (candidate != 0 && candidate < limit && candidate != previous) return candidate;
  }
}

std::string OzmKeystream::XorLine(std::string_view line) {
  std::string result(line);
  for (char& c : result) c = static_cast<char>(static_cast<std::uint8_t>(c) ^ NextKeyByte(32));
  return result;
}

}  // namespace zelbus
