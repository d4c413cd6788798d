#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bus/bus_word.h"
#include "bus/sub_channels.h"

namespace zelbus {

class TZelbusEmulator;

// One channel or slot of an emulated network: its data word, identity, sub-channels and the
// memory words seen through sub-channels 22 and 23, and the request the PC deposited in it.
class TChannelEmulator {
 public:
  static constexpr int kDefaultChannel = 21;
  // Data word then the 40 sub-channel words, each high byte first.
  static constexpr int kTalkerBlockSize = 2 + 2 * sub_channel::kCount;
  // The text of a channel number or sub-channel code out of range, with a %d for it.
  static const char* valueNotAllowed();

  using Memory = std::vector<std::pair<std::string, std::uint16_t>>;

  explicit TChannelEmulator(int channel = kDefaultChannel);
  // Leaves the emulator it is registered with.
  ~TChannelEmulator();

  TChannelEmulator(const TChannelEmulator&) = delete;
  TChannelEmulator& operator=(const TChannelEmulator&) = delete;

  int Channel() const { return channel_; }
  // 0..238; anything else raises valueNotAllowed().
  void setChannel(int channel);

  // The emulator it is registered with; setting registers it there unless the number is
  // already taken, in which case it stays unregistered.
  TZelbusEmulator* Emulator() const { return emulator_; }
  void setEmulator(TZelbusEmulator* emulator);

  // Reading index 23 first fetches the memory word at the address held by index 22 (65535
  // when there is none); writing index 23 also stores it there.
  std::uint16_t ReadSubChannel(int index);
  void WriteSubChannel(int index, std::uint16_t value);
  const std::array<std::uint16_t, sub_channel::kCount>& subChannels() const { return sub_; }

  const Memory& memory() const { return memory_; }
  // Adds the entry when the address is missing.
  void setMemoryWord(const std::string& address, std::uint16_t word);

  // Byte `position` of the talker block a talker registration deposits; beyond it, nothing.
  void setTalkerByte(int position, std::uint8_t byte);

  std::uint16_t Data = 0;
  bool HasID = false;
  std::uint8_t ID = 0;
  std::uint8_t Ver = 0;
  std::uint8_t BufSize = 0;
  // Called at each poll of the emulated master, before the data word goes out.
  std::function<void(TChannelEmulator& sender, std::uint16_t& data)> OnGetData;
  // Owes one answer to a display poll after an enumeration start (master-mode answers).
  bool WakeUp = false;
  // The request deposited in a display slot, or the list-creation request of slot 0.
  std::vector<BusWord> SlotRequest;
  // Belongs to a snapshot: closing the emulator empties its slot request instead of freeing it.
  bool External = false;

 private:
  friend class TZelbusEmulator;
  friend class TZelbusRecorder;

  int channel_ = kDefaultChannel;
  TZelbusEmulator* emulator_ = nullptr;
  std::array<std::uint16_t, sub_channel::kCount> sub_{};
  Memory memory_;
};

}  // namespace zelbus
