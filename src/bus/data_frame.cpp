/*
 * Builds the firmware-exchange frames. FrameCRC computes the 16-bit check, and ScrambleBytes masks
 * the payload with a key stepped from a seed. BuildFrame and BuildReply put header, scrambled
 * payload and CRC together; the CRC covers the header and the already scrambled bytes, so it is
 * appended last.
 */
#include "bus/data_frame.h"

#include "platform/scrambling.h"

namespace zelbus::data_frame {

// Bitwise reflected CRC: each byte is XORed into the low bits, then eight right shifts, each
// adding the polynomial when the dropped bit was 1.
std::uint16_t FrameCRC(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408) : crc >> 1;
  }
  return crc;
}

std::vector<std::uint8_t> ScrambleBytes(std::span<const std::uint8_t> bytes, std::uint8_t seed) {
  std::vector<std::uint8_t> out;
  out.reserve(bytes.size());
  std::uint8_t key = seed;
  for (const std::uint8_t byte : bytes) {
    // The key is stepped before it is used, so even the first byte is masked with the stepped
    // seed, never the seed itself.
    const bool carry = (key & 0x80) != 0;
    key = static_cast<std::uint8_t>(key << 1);
    if (carry) key ^= scrambling::kFrameFeedback;
    out.push_back(byte ^ key);
  }
  return out;
}

namespace {
void appendCrc(std::vector<std::uint8_t>& frame) {
  // Computed over every byte so far, then appended high byte first.
  const std::uint16_t crc = FrameCRC(frame);
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
}
}  // namespace

std::vector<std::uint8_t> BuildFrame(std::uint8_t code, std::uint8_t al, std::uint8_t am,
                                     std::uint8_t ah, std::uint8_t id,
                                     std::span<const std::uint8_t> data) {
  // This byte, with its high bit set, also seeds the scrambling.
  const auto first = static_cast<std::uint8_t>(code | 0x80);
  std::vector<std::uint8_t> frame = {first, al, am, ah, id, static_cast<std::uint8_t>(data.size())};
  const std::vector<std::uint8_t> scrambled = ScrambleBytes(data, first);
  frame.insert(frame.end(), scrambled.begin(), scrambled.end());
  appendCrc(frame);
  return frame;
}

std::vector<std::uint8_t> BuildReply(std::uint8_t code, std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> frame = {code, static_cast<std::uint8_t>(data.size())};
  const std::vector<std::uint8_t> scrambled = ScrambleBytes(data, code);
  frame.insert(frame.end(), scrambled.begin(), scrambled.end());
  appendCrc(frame);
  return frame;
}

std::string CodeName(std::uint8_t code) {
  // The high bit is masked off, so a frame's code | 0x80 and a reply's plain code get the same
  // name.
  switch (code & 0x7F) {
    case kWrite: return "ECR";
    case kUploadPartial: return "UPP";
    case kUploadTotal: return "UPT";
    case kRestart: return "RST";
    case kUploadSector: return "UPS";
    default: return "x";
  }
}

}  // namespace zelbus::data_frame
