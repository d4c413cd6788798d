#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zelbus {

// The frames between the PC and the USB interface box: 0x7E, the length (flag to last data
// byte), the command, the data, the checksum (sum of all bytes before it, modulo 256). Every
// byte after the flag is escaped: 0x7E as 0x7D 0x5E, 0x7D as 0x7D 0x5D.
namespace box_frame {

inline constexpr std::uint8_t kFlag = 0x7E;
inline constexpr std::uint8_t kEscape = 0x7D;
inline constexpr std::uint8_t kReplyBit = 0x80;
inline constexpr std::uint8_t kReplyWanted = 0x40;
inline constexpr std::uint8_t kTrafficFirstCommand = 0x20;  // a command word, then data words
inline constexpr std::uint8_t kTrafficData = 0x21;          // data words only
inline constexpr std::size_t kMaxFrame = 256;

std::vector<std::uint8_t> encode(std::uint8_t command, std::span<const std::uint8_t> data);

// Removes the escapes of a received byte stream, across chunks: nothing for an escape byte,
// the byte it stands for after it.
class Unescaper {
 public:
  std::optional<std::uint8_t> take(std::uint8_t byte) {
    if (pending_) {
      pending_ = false;
      if (byte == 0x5E) return kFlag;
      if (byte == 0x5D) return kEscape;
      return byte;
    }
    if (byte == kEscape) {
      pending_ = true;
      return std::nullopt;
    }
    return byte;
  }
  void reset() { pending_ = false; }

 private:
  bool pending_ = false;
};

// The forwarded bus traffic of a 0x20 or 0x21 frame as bus words (value, kind) pairs.
std::vector<std::uint8_t> trafficWords(std::uint8_t command, std::span<const std::uint8_t> data);

}  // namespace box_frame

// Takes the bytes the box sends, in chunks of any size, and hands over whole frames: replies
// (the command without its reply bit, the data from the status byte on) and forwarded
// traffic. Frames that cannot be right are dropped with a reason, and the decoder waits for
// the next flag.
class BoxFrameDecoder {
 public:
  struct Handlers {
    std::function<void(std::uint8_t code, std::span<const std::uint8_t> data)> reply;
    std::function<void(std::uint8_t command, std::span<const std::uint8_t> data)> traffic;
    // `refused`: the frame was refused (oversize, unknown code) rather than damaged.
    std::function<void(const std::string& reason, bool refused)> dropped;
  };

  explicit BoxFrameDecoder(Handlers handlers) : handlers_(std::move(handlers)) {}

  void feed(std::span<const std::uint8_t> chunk);
  void reset();

 private:
  void decode(std::uint8_t byte);
  void complete(std::uint8_t checksum);

  Handlers handlers_;
  int state_ = 0;
  box_frame::Unescaper unescaper_;
  std::uint8_t length_ = 0;
  std::uint8_t command_ = 0;
  std::vector<std::uint8_t> frame_;
};

}  // namespace zelbus
