#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Addressed data frames: the firmware messages between the PC and an instrument in download
// mode, sent as raw data words. The PC's frame carries a code, a 24-bit address and an Id; the
// instrument's reply a code; both carry scrambled data and a CRC.
namespace zelbus::data_frame {

// The message codes of the firmware exchange.
inline constexpr std::uint8_t kWrite = 1;          // ECR
inline constexpr std::uint8_t kUploadPartial = 3;  // UPP
inline constexpr std::uint8_t kUploadTotal = 4;    // UPT
inline constexpr std::uint8_t kRestart = 5;        // RST
inline constexpr std::uint8_t kUploadSector = 11;  // UPS
// Reply codes are at most this; a larger data word before a reply is other traffic.
inline constexpr std::uint8_t kLastReplyCode = 11;

// CRC-16/KERMIT: reflected polynomial 0x8408, initial value 0, no final XOR.
std::uint16_t FrameCRC(std::span<const std::uint8_t> bytes);
// XORs each byte with a key that doubles in GF(2^8) before each byte, starting from `seed`;
// the same call undoes it.
std::vector<std::uint8_t> ScrambleBytes(std::span<const std::uint8_t> bytes, std::uint8_t seed);

// The PC's frame: code | 0x80, AL, AM, AH, Id, n, the data scrambled, the CRC high byte first.
// Its bytes around the data:
inline constexpr std::size_t kFrameOverhead = 8;
std::vector<std::uint8_t> BuildFrame(std::uint8_t code, std::uint8_t al, std::uint8_t am,
                                     std::uint8_t ah, std::uint8_t id,
                                     std::span<const std::uint8_t> data);
// An instrument's reply: code, n, the data scrambled with the code as seed, the CRC.
std::vector<std::uint8_t> BuildReply(std::uint8_t code, std::span<const std::uint8_t> data);

// The short name of a code in the upload trace: "ECR", "UPP", "UPT", "RST", "UPS" or "x".
std::string CodeName(std::uint8_t code);

}  // namespace zelbus::data_frame
