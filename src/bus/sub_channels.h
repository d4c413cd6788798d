#pragma once

#include <cstdint>
#include <optional>

namespace zelbus {

// The 40 sub-channels beside a channel's data word: programs address them by index 0..39, the
// bus carries them as codes. Index 22 is the memory pointer and index 23 the memory value.
namespace sub_channel {

inline constexpr int kCount = 40;
inline constexpr int kMemoryPointer = 22;
inline constexpr int kMemoryValue = 23;
inline constexpr std::uint16_t kUnknown = 0xFFFF;

// The code of an index 0..39, or nothing.
std::optional<std::uint8_t> codeOf(int index);
// The index of a code, or nothing.
std::optional<int> indexOf(std::uint8_t code);

// Whether sub-channel `index` of `channel` may be read or written. Display addresses (below
// 21) have every sub-channel readable and writable; an index outside 0..39 is neither.
bool readable(int channel, int index);
bool writable(int channel, int index);

}  // namespace sub_channel
}  // namespace zelbus
