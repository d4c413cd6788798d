#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zelbus {

// What a request-stream pair asks of the transport.
enum class RequestCode : std::uint8_t {
  kSendData = 0,            // send the value on the bus at once as a data word
  kSendCommand = 1,         // send the value on the bus at once as a command word
  kAppendToSlot = 2,        // append the value to the selected slot (at most 47 bytes)
  kArmSlot = 3,             // 1 arms the selected slot, 0 disarms it
  kSelectSlot = 4,          // select slot number = value and restart its byte count
  kSilenceTimeoutByte = 5,  // next byte, least significant first, of the silence time-out (ms)
  kWarmUpTimeByte = 6,      // next byte, least significant first, of the warm-up time (ms)
};

struct RequestPair {
  std::uint8_t value;
  std::uint8_t code;  // a RequestCode, or any other byte a damaged stream may hold
};

// The byte string of (value, request code) pairs with which the engine deposits requests,
// talker data and parameters in its transport, or sends raw bus bytes.
class RequestStream {
 public:
  static constexpr int kTalkerSubChannels = 40;
  static constexpr std::uint8_t kListCreationSlot = 0;

  RequestStream() = default;

  RequestStream& add(std::uint8_t value, RequestCode code);

  static RequestStream listCreation();
  static RequestStream silenceTimeout(std::uint32_t ms);
  static RequestStream warmUpTime(std::uint32_t ms);
  static RequestStream identityQuery(std::uint8_t ownAddress, std::uint8_t channel);
  static RequestStream subChannelRead(std::uint8_t ownAddress, std::uint8_t channel,
                                      std::uint8_t code);
  static RequestStream subChannelWrite(std::uint8_t ownAddress, std::uint8_t channel,
                                       std::uint8_t code, std::uint16_t value);
  static RequestStream networkCommand(std::uint8_t ownAddress, std::uint8_t p1, std::uint8_t p2,
                                      std::uint8_t p3);
  // The talker's slot contents; with arming, the slot comes into service.
  static RequestStream talkerData(std::uint8_t channel, std::uint16_t data,
                                  const std::array<std::uint16_t, kTalkerSubChannels>& subChannels);
  static RequestStream talkerRegistration(
      std::uint8_t channel, std::uint16_t data,
      const std::array<std::uint16_t, kTalkerSubChannels>& subChannels);
  RequestStream& append(const RequestStream& other);
  static RequestStream talkerRemoval(std::uint8_t channel);
  // Raw bus bytes, all sent as data words (the bytes of an addressed data frame).
  static RequestStream dataBytes(std::span<const std::uint8_t> bytes);
  // Words sent on the bus at once, as the bus master sends them: a command word, then data
  // words.
  static RequestStream busWords(std::uint8_t command,
                                std::initializer_list<std::uint8_t> data = {});
  // A network command sent at once, with its checksum word.
  static RequestStream busNetworkCommand(std::uint8_t p1, std::uint8_t p2, std::uint8_t p3);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::size_t pairCount() const { return bytes_.size() / 2; }
  RequestPair pair(std::size_t index) const { return {bytes_[2 * index], bytes_[2 * index + 1]}; }

  bool operator==(const RequestStream&) const = default;

 private:
  RequestStream& addSlotRequest(std::uint8_t slot, std::initializer_list<std::uint8_t> contents);
  RequestStream& addWord(std::uint16_t word, RequestCode code);

  std::vector<std::uint8_t> bytes_;
};

}  // namespace zelbus
