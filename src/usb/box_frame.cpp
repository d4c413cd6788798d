/*
 * Builds outgoing box frames and parses incoming ones. encode lays out the plain frame, sums it
 * for the checksum, then escapes every byte after the leading flag. The decoder passes each
 * received byte through the Unescaper, then through a state machine in state_ (flag, length,
 * command, body) that fills frame_ until its size equals the length byte. The next byte is then
 * the checksum, and complete hands the frame to exactly one handler or drops it.
 */
#include "usb/box_frame.h"

#include <fmt/format.h>

#include <numeric>

namespace zelbus {

namespace box_frame {

std::vector<std::uint8_t> encode(std::uint8_t command, std::span<const std::uint8_t> data) {
  // The length counts flag, length byte, command and data, but not the checksum: command 0x01 with
  // data {0x10} has length 4.
  std::vector<std::uint8_t> plain = {kFlag, static_cast<std::uint8_t>(data.size() + 3), command};
  plain.insert(plain.end(), data.begin(), data.end());
  // The checksum is the sum from the flag through the last data byte, kept to 8 bits by the cast.
  // For that example: 0x7E+0x04+0x01+0x10 = 0x93.
  plain.push_back(static_cast<std::uint8_t>(std::accumulate(plain.begin(), plain.end(), 0u)));
  std::vector<std::uint8_t> frame = {kFlag};
  // Starting at 1 leaves the leading flag raw; the length, the command and the checksum are
  // escaped like the data.
  for (std::size_t i = 1; i < plain.size(); ++i) {
    if (plain[i] == kFlag || plain[i] == kEscape) {
      frame.push_back(kEscape);
      frame.push_back(plain[i] ^ 0x20);
    } else {
      frame.push_back(plain[i]);
    }
  }
  return frame;
}

// Example: command 0x20 with {0xA1, 0x05} gives A1 01 05 00. Under 0x21 every kind byte is 0.
std::vector<std::uint8_t> trafficWords(std::uint8_t command, std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> words;
  words.reserve(2 * data.size());
  for (std::size_t i = 0; i < data.size(); ++i) {
    words.push_back(data[i]);
    words.push_back(i == 0 && command == kTrafficFirstCommand ? 1 : 0);
  }
  return words;
}

}  // namespace box_frame

void BoxFrameDecoder::reset() {
  state_ = 0;
  // Clearing the unescaper too keeps an escape left pending from the old stream from altering the
  // next byte.
  unescaper_.reset();
  frame_.clear();
}

void BoxFrameDecoder::feed(std::span<const std::uint8_t> chunk) {
  for (std::uint8_t byte : chunk)
    if (const auto plain = unescaper_.take(byte)) decode(*plain);
}

void BoxFrameDecoder::decode(std::uint8_t byte) {
  switch (state_) {
    case 0:
      // Bytes are skipped only while waiting for a frame. A 0x7E arriving mid-frame is stored as
      // data, not taken as a restart.
      if (byte != box_frame::kFlag) return;
      frame_.assign(1, byte);
      state_ = 1;
      return;
    case 1:
      length_ = byte;
      frame_.push_back(byte);
      state_ = 2;
      return;
    case 2:
      command_ = byte;
      frame_.push_back(byte);
      state_ = 3;
      return;
    default:
      // frame_ already holds flag, length, command and the data so far. For length 4, after 7E 04
      // 01 10 the next byte is the checksum.
      if (frame_.size() == length_) {
        complete(byte);
      } else if (frame_.size() < box_frame::kMaxFrame) {
        frame_.push_back(byte);
      } else {
        // Also where a length below 3 never lets the frame complete.
        state_ = 0;
        if (handlers_.dropped)
          handlers_.dropped(fmt::format("Trame ignorée : taille limite dépassée ({})", command_),
                            true);
      }
      return;
  }
}

void BoxFrameDecoder::complete(std::uint8_t checksum) {
  state_ = 0;
  const auto sum = static_cast<std::uint8_t>(std::accumulate(frame_.begin(), frame_.end(), 0u));
  if (sum != checksum) {
    if (handlers_.dropped) handlers_.dropped("Trame ignorée : Erreur de CHK", false);
    return;
  }
  // The data starts after flag, length and command; in a reply its first byte is the status.
  const std::span<const std::uint8_t> data(frame_.data() + 3, frame_.size() - 3);
  if (command_ & box_frame::kReplyBit) {
    // Every reply carries its status byte first; one without is handled as damaged.
    if (data.empty()) {
      if (handlers_.dropped) handlers_.dropped("Trame ignorée : réponse sans octet d'état", false);
      return;
    }
    // The reply bit is cleared before the handler sees the code: 0x85 arrives as 0x05.
    if (handlers_.reply) handlers_.reply(command_ & ~box_frame::kReplyBit, data);
  } else if (command_ == box_frame::kTrafficFirstCommand || command_ == box_frame::kTrafficData) {
    if (handlers_.traffic) handlers_.traffic(command_, data);
  } else if (handlers_.dropped) {
    // An unknown command with bit 0x40 (kReplyWanted) set counts as refused; without it, as
    // damaged.
    handlers_.dropped(fmt::format("Trame ignorée : le code CMD {} est inconnu", command_),
                      (command_ & 0x40) != 0);
  }
}

}  // namespace zelbus
