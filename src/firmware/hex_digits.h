#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Reading the hexadecimal digits of record lines.
namespace zelbus::hex {

inline std::optional<std::uint8_t> Digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  return std::nullopt;
}

// The byte written by the two digits at `index` (from 0), if the text holds two digits there.
inline std::optional<std::uint8_t> ByteAt(std::string_view text, std::size_t index) {
  if (index + 2 > text.size()) return std::nullopt;
  const auto high = Digit(text[index]);
  const auto low = Digit(text[index + 1]);
  if (!high || !low) return std::nullopt;
  return static_cast<std::uint8_t>(*high << 4 | *low);
}

}  // namespace zelbus::hex
