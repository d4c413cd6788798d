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

}  // namespace zelbus::scrambling
