/*
 * Holds one emulated channel: its data word, sub-channel words, memory words keyed by decimal
 * address text, and its registration with a TZelbusEmulator. Sub-channels 22 and 23 act as a
 * pointer and a window into that memory.
 */
#include "emulation/channel_emulator.h"

#include <algorithm>
#include <stdexcept>

#include "emulation/zelbus_emulator.h"
#include "platform/text_format.h"
#include "platform/texts.h"

namespace zelbus {

const char* TChannelEmulator::valueNotAllowed() {
  return ZT("Erreur. Valeur %d non autorisée");
}

TChannelEmulator::TChannelEmulator(int channel) {
  setChannel(channel);
}

TChannelEmulator::~TChannelEmulator() {
  // Unregisters so the emulator keeps no pointer to a destroyed channel.
  if (emulator_) emulator_->removeChannel(this);
}

void TChannelEmulator::setChannel(int channel) {
  // Checked before the assignment, so an out-of-range number leaves the channel unchanged.
  if (channel < 0 || channel > address::kLastChannel)
    throw std::out_of_range(formatText(valueNotAllowed(), {std::int64_t{channel}}));
  channel_ = channel;
  if (emulator_) emulator_->channelRenumbered(this);
}

void TChannelEmulator::setEmulator(TZelbusEmulator* emulator) {
  if (emulator == emulator_) return;
  // Leaves the old emulator before joining the new one.
  if (emulator_) emulator_->removeChannel(this);
  if (emulator) emulator->addChannel(this);
}

std::uint16_t TChannelEmulator::ReadSubChannel(int index) {
  if (index == sub_channel::kMemoryValue) {
    const std::string address = std::to_string(sub_[sub_channel::kMemoryPointer]);
    const auto entry = std::ranges::find(memory_, address, &Memory::value_type::first);
    // Found by linear search on the decimal text of sub-channel 22; a missing address gives
    // kUnknown.
    sub_[index] = entry == memory_.end() ? sub_channel::kUnknown : entry->second;
  }
  return sub_.at(index);
}

void TChannelEmulator::WriteSubChannel(int index, std::uint16_t value) {
  sub_.at(index) = value;
  if (index == sub_channel::kMemoryValue)
    setMemoryWord(std::to_string(sub_[sub_channel::kMemoryPointer]), value);
}

void TChannelEmulator::setMemoryWord(const std::string& address, std::uint16_t word) {
  const auto entry = std::ranges::find(memory_, address, &Memory::value_type::first);
  if (entry == memory_.end())
    memory_.emplace_back(address, word);
  else
    entry->second = word;
}

void TChannelEmulator::setTalkerByte(int position, std::uint8_t byte) {
  if (position < 0 || position >= kTalkerBlockSize) return;
  // Positions 0 and 1 fill the data word, then two per sub-channel, even positions the high byte.
  // Example: position 5 sets the low byte of sub-channel 1.
  std::uint16_t& word = position < 2 ? Data : sub_[(position - 2) / 2];
  word = position % 2 == 0 ? static_cast<std::uint16_t>(byte << 8 | (word & 0xFF))
                           : static_cast<std::uint16_t>((word & 0xFF00) | byte);
}

}  // namespace zelbus
