#pragma once

#include <cstdint>

namespace zelbus {

// One 9-bit bus symbol as a transport hands it to the engine: a 16-bit little-endian word,
// low byte the value, high byte the kind. Kinds 2 and above are transport status words, not
// bus symbols, and no consumer interprets them.
class BusWord {
 public:
  enum Kind : std::uint8_t { kData = 0, kCommand = 1, kFirstStatus = 2 };

  constexpr BusWord() = default;
  constexpr explicit BusWord(std::uint16_t raw) : raw_(raw) {}

  static constexpr BusWord data(std::uint8_t value) { return BusWord(value); }
  static constexpr BusWord command(std::uint8_t value) {
    return BusWord(static_cast<std::uint16_t>(0x100 | value));
  }
  // The symbol with the ninth bit given apart.
  static constexpr BusWord symbol(std::uint8_t value, bool ninthBit) {
    return ninthBit ? command(value) : data(value);
  }
  static constexpr BusWord fromBytes(std::uint8_t low, std::uint8_t high) {
    return BusWord(static_cast<std::uint16_t>(low | high << 8));
  }

  constexpr std::uint16_t raw() const { return raw_; }
  constexpr std::uint8_t value() const { return raw_ & 0xFF; }
  constexpr std::uint8_t kind() const { return raw_ >> 8; }
  constexpr bool isData() const { return kind() == kData; }
  constexpr bool isCommand() const { return kind() == kCommand; }
  constexpr bool isStatus() const { return raw_ >= 0x200; }
  constexpr bool isCommand(std::uint8_t value) const { return raw_ == (0x100 | value); }
  constexpr bool isData(std::uint8_t value) const { return raw_ == value; }

  constexpr bool operator==(const BusWord&) const = default;

 private:
  std::uint16_t raw_ = 0;
};

// Command words that the bus gives a meaning to.
namespace command {
inline constexpr std::uint8_t kEnumerationEnd = 0xEE;
inline constexpr std::uint8_t kEnumerationStart = 0xF0;
inline constexpr std::uint8_t kIdentity = 0xF1;
inline constexpr std::uint8_t kBusy = 0xF2;
inline constexpr std::uint8_t kNetworkCommand = 0xF3;
inline constexpr std::uint8_t kSubChannelWrite = 0xF4;
inline constexpr std::uint8_t kSubChannelRead = 0xFC;
}  // namespace command

// Bus addresses: 0 the list-creation slot, 1 the master display, 2..20 displays, 21..238 data
// channels.
namespace address {
inline constexpr int kListCreation = 0;
inline constexpr int kMaster = 1;
inline constexpr int kFirstDisplay = 2;
inline constexpr int kLastDisplay = 20;
inline constexpr int kFirstChannel = 21;
inline constexpr int kLastChannel = 238;
constexpr bool isDisplay(int a) {
  return a >= kFirstDisplay && a <= kLastDisplay;
}
constexpr bool isChannel(int a) {
  return a >= kFirstChannel && a <= kLastChannel;
}
}  // namespace address

}  // namespace zelbus
