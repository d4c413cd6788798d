/*
 * Builds byte strings of (value, request code) pairs. add appends one pair, and every other
 * builder is made of add calls, so bytes_ always holds an even count and pair(i) reads bytes 2i
 * and 2i+1. Slot requests all take one shape: select a slot, append its contents, then arm it with
 * 1 or disarm it with 0. Parameter streams select the list-creation slot and give a 32-bit value
 * as four bytes. Raw bus streams use only kSendCommand and kSendData, and append joins streams
 * from several builders.
 */
#include "bus/request_stream.h"

#include "bus/bus_word.h"

namespace zelbus {

RequestStream& RequestStream::add(std::uint8_t value, RequestCode code) {
  bytes_.push_back(value);
  bytes_.push_back(static_cast<std::uint8_t>(code));
  return *this;
}

// Splits the word high byte first under one code: 0x1234 gives (0x12, code) then (0x34, code).
RequestStream& RequestStream::addWord(std::uint16_t word, RequestCode code) {
  return add(word >> 8, code).add(word & 0xFF, code);
}

// The select pair comes before the contents so the appends land in this slot, and the closing arm
// value is always 1.
RequestStream& RequestStream::addSlotRequest(std::uint8_t slot,
                                             std::initializer_list<std::uint8_t> contents) {
  add(slot, RequestCode::kSelectSlot);
  for (auto byte : contents) add(byte, RequestCode::kAppendToSlot);
  return add(1, RequestCode::kArmSlot);
}

namespace {

// Selects the list-creation slot, then gives the value least significant byte first: 1000 ms
// (0x000003E8) yields E8, 03, 00, 00, each under the given code.
RequestStream fourBytes(std::uint32_t value, RequestCode code) {
  RequestStream stream;
  stream.add(RequestStream::kListCreationSlot, RequestCode::kSelectSlot);
  for (int i = 0; i < 4; ++i) stream.add(static_cast<std::uint8_t>(value >> (8 * i)), code);
  return stream;
}

}  // namespace

RequestStream RequestStream::listCreation() {
  return RequestStream()
      .add(kListCreationSlot, RequestCode::kSelectSlot)
      .add(1, RequestCode::kArmSlot);
}

RequestStream RequestStream::silenceTimeout(std::uint32_t ms) {
  return fourBytes(ms, RequestCode::kSilenceTimeoutByte);
}

RequestStream RequestStream::warmUpTime(std::uint32_t ms) {
  return fourBytes(ms, RequestCode::kWarmUpTimeByte);
}

RequestStream RequestStream::identityQuery(std::uint8_t ownAddress, std::uint8_t channel) {
  return RequestStream().addSlotRequest(ownAddress, {command::kIdentity, channel});
}

RequestStream RequestStream::subChannelRead(std::uint8_t ownAddress, std::uint8_t channel,
                                            std::uint8_t code) {
  return RequestStream().addSlotRequest(ownAddress, {command::kSubChannelRead, channel, code});
}

RequestStream RequestStream::subChannelWrite(std::uint8_t ownAddress, std::uint8_t channel,
                                             std::uint8_t code, std::uint16_t value) {
  return RequestStream().addSlotRequest(
      ownAddress, {command::kSubChannelWrite, channel, code, static_cast<std::uint8_t>(value >> 8),
                   static_cast<std::uint8_t>(value & 0xFF)});
}

RequestStream RequestStream::networkCommand(std::uint8_t ownAddress, std::uint8_t p1,
                                            std::uint8_t p2, std::uint8_t p3) {
  return RequestStream().addSlotRequest(ownAddress, {command::kNetworkCommand, p1, p2, p3});
}

// The slot number is the channel, and the data word and then the 40 sub-channel words follow in
// array order, each high byte first. No arm pair is added here.
RequestStream RequestStream::talkerData(
    std::uint8_t channel, std::uint16_t data,
    const std::array<std::uint16_t, kTalkerSubChannels>& subChannels) {
  RequestStream stream;
  stream.add(channel, RequestCode::kSelectSlot).addWord(data, RequestCode::kAppendToSlot);
  for (auto word : subChannels) stream.addWord(word, RequestCode::kAppendToSlot);
  return stream;
}

RequestStream RequestStream::talkerRegistration(
    std::uint8_t channel, std::uint16_t data,
    const std::array<std::uint16_t, kTalkerSubChannels>& subChannels) {
  return talkerData(channel, data, subChannels).add(1, RequestCode::kArmSlot);
}

// Both streams hold whole pairs, so the joined bytes stay pair-aligned.
RequestStream& RequestStream::append(const RequestStream& other) {
  bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
  return *this;
}

// Selecting the channel's slot and arming it with 0 disarms it.
RequestStream RequestStream::talkerRemoval(std::uint8_t channel) {
  return RequestStream().add(channel, RequestCode::kSelectSlot).add(0, RequestCode::kArmSlot);
}

RequestStream RequestStream::dataBytes(std::span<const std::uint8_t> bytes) {
  RequestStream stream;
  for (auto byte : bytes) stream.add(byte, RequestCode::kSendData);
  return stream;
}

RequestStream RequestStream::busWords(std::uint8_t command,
                                      std::initializer_list<std::uint8_t> data) {
  RequestStream stream;
  stream.add(command, RequestCode::kSendCommand);
  for (auto byte : data) stream.add(byte, RequestCode::kSendData);
  return stream;
}

RequestStream RequestStream::busNetworkCommand(std::uint8_t p1, std::uint8_t p2, std::uint8_t p3) {
  // The fourth data word is the sum of the three parameters kept to 8 bits: 0x80 + 0x90 + 0x10 =
  // 0x120 gives 0x20.
  return busWords(command::kNetworkCommand, {p1, p2, p3, static_cast<std::uint8_t>(p1 + p2 + p3)});
}

}  // namespace zelbus
