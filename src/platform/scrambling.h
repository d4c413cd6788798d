#pragma once

#include <cstdint>

// The constants of our scrambled formats, in one place: the writers, the readers and the virtual
// boat use these values.
namespace zelbus::scrambling {

// ".ctc" trace files: each byte is XORed with the double, in GF(2^8), of the previous plain byte;
// the first byte's predecessor is the start value.
inline constexpr std::uint8_t kTraceStart = 0x5A;
// The low byte of the reduction polynomial x^8 + x^4 + x^3 + x + 1.
inline constexpr std::uint8_t kTracePolynomial = 0x1B;

// Addressed data frames: the feedback constant of the key byte's doubling in GF(2^8).
inline constexpr std::uint8_t kFrameFeedback = 0x1D;
// The USB box's firmware pieces: the same scrambling as frames, from this seed.
inline constexpr std::uint8_t kBoxFlashSeed = 0x6B;

// Firmware containers (".ozm"): the program lines are XORed with key bytes drawn from a 32-bit
// shift register set to the seed before the first line. When a 1 leaves the register, the
// feedback mask is XORed into it: the register then multiplies by x modulo
// x^32 + x^7 + x^5 + x^3 + x^2 + x + 1, a primitive polynomial, so it runs through every non-zero
// value and a key byte is always found.
inline constexpr std::uint32_t kContainerSeed = 0x7A3C5E91;
inline constexpr std::uint8_t kContainerFeedback = 0xAF;

}  // namespace zelbus::scrambling
