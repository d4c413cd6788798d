/*
 * Maps sub-channel indices 0..39 to bus codes through a fixed table, and answers whether a
 * channel's sub-channel may be read or written. Access is held as per-channel read and write bits,
 * built once on first use. Every channel from 21 to 238 gets indices 22, 23 and 25..39 for both
 * reading and writing, and the listed channels then gain further indices. Channels below 21 allow
 * every valid index, and channels above 238 allow none.
 */
#include "bus/sub_channels.h"

#include <array>
#include <initializer_list>

namespace zelbus::sub_channel {

namespace {

constexpr std::array<std::uint8_t, kCount> kCodes = {
    0,  1,  5,  16, 17, 32, 64, 65, 66, 67, 18, 19, 20,  21,  22,  23,  24, 25, 26, 27,
    28, 29, 81, 82, 68, 96, 97, 83, 84, 33, 69, 70, 112, 113, 114, 115, 30, 31, 34, 71};

constexpr std::uint8_t kRead = 0x01;
constexpr std::uint8_t kWrite = 0x10;
constexpr std::uint8_t kReadWrite = kRead | kWrite;

constexpr int kFirstChannel = 21;
constexpr int kLastChannel = 238;

struct Availability {
  std::array<std::array<std::uint8_t, kCount>, kLastChannel + 1> bits{};

  // Ors the access bits into each listed channel's row, so a grant adds to the defaults and never
  // clears a bit.
  void grant(std::initializer_list<int> channels, std::initializer_list<int> indices,
             std::uint8_t access = kReadWrite) {
    for (int channel : channels)
      for (int index : indices) bits[channel][index] |= access;
  }
};

// Indices 22, 23 and 25..39 of every channel, then the further indices by channel.
Availability buildAvailability() {
  Availability a;
  for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) {
    a.bits[channel][22] = a.bits[channel][23] = kReadWrite;
    for (int index = 25; index < kCount; ++index) a.bits[channel][index] = kReadWrite;
  }
  a.grant({22, 48, 49, 50}, {0, 3, 4});
  a.grant({26, 33, 55, 62}, {5});
  a.grant({30, 72}, {0, 2, 3, 4});
  a.grant({31, 83}, {0, 1, 2, 3, 4});
  a.grant({32, 44, 57}, {0});
  a.grant({37, 38, 52}, {3, 4});
  a.grant({41, 93, 97, 177, 181}, {1});
  a.grant({42}, {0, 1, 3, 4});
  a.grant({43}, {0, 2, 5});
  a.grant({51}, {0, 4});
  a.grant({56}, {5}, kWrite);
  a.grant({58, 60, 79, 94, 98, 178, 182}, {0, 1, 2, 3, 4, 5});
  a.grant({59}, {1, 2, 3, 4, 5});
  a.grant({61}, {0, 2, 3, 4, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21});
  a.grant({78}, {0, 1, 2, 3});
  a.grant({80, 81}, {0, 1});
  a.grant({84}, {0, 1, 2});
  a.grant({85, 92, 96, 176, 180}, {3});
  a.grant({109, 213, 216, 219, 220, 223}, {0, 1, 5});
  a.grant({111, 112, 113, 114}, {0, 1, 3});
  a.grant({119}, {0, 2, 3, 4, 5});
  return a;
}

const Availability& availability() {
  // The static local builds the table on the first call only, and every later call shares it.
  static const Availability table = buildAvailability();
  return table;
}

bool allows(int channel, int index, std::uint8_t access) {
  if (index < 0 || index >= kCount) return false;
  if (channel < kFirstChannel) return true;
  if (channel > kLastChannel) return false;
  // Only the bit asked for counts: channel 56 index 5 holds only the write bit, so it is writable
  // but not readable.
  return availability().bits[channel][index] & access;
}

}  // namespace

std::optional<std::uint8_t> codeOf(int index) {
  if (index < 0 || index >= kCount) return std::nullopt;
  return kCodes[index];
}

// Scans the 40 codes in order and returns the first index whose code matches.
std::optional<int> indexOf(std::uint8_t code) {
  for (int index = 0; index < kCount; ++index)
    if (kCodes[index] == code) return index;
  return std::nullopt;
}

bool readable(int channel, int index) {
  return allows(channel, index, kRead);
}
bool writable(int channel, int index) {
  return allows(channel, index, kWrite);
}

}  // namespace zelbus::sub_channel
