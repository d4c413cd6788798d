#pragma once

#include <bit>
#include <cstdint>

// The ninth bit of a bus symbol travels in the parity position of an 8-bit UART frame.
namespace zelbus::nine_bit {

// P: true when the byte has an odd number of ones.
constexpr bool oddOnes(std::uint8_t value) {
  return std::popcount(value) & 1;
}

// The parity selection that makes the parity bit equal the ninth bit: even parity when P
// equals the ninth bit, odd parity otherwise.
constexpr bool evenParityFor(std::uint8_t value, bool ninthBit) {
  return oddOnes(value) == ninthBit;
}

// The parity bit a UART sends for `value` under the given selection.
constexpr bool parityBit(std::uint8_t value, bool evenSelected) {
  return evenSelected ? oddOnes(value) : !oddOnes(value);
}

// The ninth bit of a received byte, from the selection in force and the parity-error flag.
constexpr bool receivedNinthBit(std::uint8_t value, bool evenSelected, bool parityError) {
  return (evenSelected ? oddOnes(value) : !oddOnes(value)) != parityError;
}

// The parity-error flag a UART raises for a received frame.
constexpr bool parityError(std::uint8_t value, bool receivedParityBit, bool evenSelected) {
  return receivedParityBit != parityBit(value, evenSelected);
}

}  // namespace zelbus::nine_bit
