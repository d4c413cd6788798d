#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "firmware/file_s2.h"

namespace zelbus::sim {

// The version (in tenths) a program declares in its identification text,
// "ZELBUS <name> <major>.<minor>" ended by a zero byte; none when there is no such text.
std::optional<std::uint8_t> ProgramVersion(std::span<const std::uint8_t> flash);

// The boot loader of a simulated instrument in download mode: the firmware messages it
// answers, over a flash image of its program zone. Faults can be set for tests.
class BootLoader {
 public:
  static constexpr std::uint8_t kVersion = 0;       // VER
  static constexpr std::uint8_t kSpeed = 6;         // MSP
  static constexpr std::uint8_t kSectorMark = 'i';  // VER's byte 3 for a sector instrument

  struct Config {
    // The program zone, first to last address inclusive.
    std::uint32_t zoneFirst = 0x000000;
    std::uint32_t zoneLast = 0x01FFFF;
    // 0 for an instrument written whole; else the zone splits into this many sectors.
    std::uint32_t sectorCount = 0;
    int checksumKind = 2;
  };

  // What goes wrong on purpose: each count is used up by the messages it hits.
  struct Faults {
    int lostReplies = 0;
    int badCrcReplies = 0;
    int refusedWrites = 0;
    // The status of every reply while set (255: the boot loader is damaged).
    std::optional<std::uint8_t> status;
  };

  // A message's answer.
  struct Answer {
    std::uint8_t code = 0;
    std::vector<std::uint8_t> data;  // the status byte first
    bool badCrc = false;
  };

  explicit BootLoader(Config config);

  // The answer to a frame of the PC's (code without 0x80), none when it is lost.
  std::optional<Answer> Handle(std::uint8_t code, std::uint32_t address,
                               std::span<const std::uint8_t> data);

  // The flash of the program zone, erased bytes 0xFF.
  const std::vector<std::uint8_t>& flash() const { return flash_.Image; }
  // The speed MSP asked for (a multiple of 9600), none until then.
  std::optional<std::uint32_t> requestedBaud() const { return requestedBaud_; }
  // RST came: the instrument restarts on its flash.
  bool restarted() const { return restarted_; }
  std::optional<std::uint8_t> programVersion() const { return ProgramVersion(flash_.Image); }
  std::uint32_t sectorSize() const;
  // Writes ECR counted so far, for tests of the sectors left alone.
  int writes() const { return writes_; }
  std::size_t longestWrite() const { return longestWrite_; }
  // Every message handled: its code and address, in order.
  struct Message {
    std::uint8_t code;
    std::uint32_t address;
    bool operator==(const Message&) const = default;
  };
  const std::vector<Message>& messages() const { return messages_; }

  Faults faults;

 private:
  std::vector<std::uint8_t> reply(std::initializer_list<std::uint8_t> bytes) const;
  static void append24(std::vector<std::uint8_t>& out, std::uint32_t value);

  Config config_;
  TFileS2 flash_;
  std::optional<std::uint32_t> requestedBaud_;
  bool restarted_ = false;
  int writes_ = 0;
  std::size_t longestWrite_ = 0;
  std::vector<Message> messages_;
};

}  // namespace zelbus::sim
