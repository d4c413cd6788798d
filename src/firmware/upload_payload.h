#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zelbus {

// What an upload sends for one record line: byte 0 the address's low byte (AL), byte 1 its middle
// byte (AM), byte 2 its high byte (AH), byte 3 the number of data bytes, then the data bytes.
// Empty when the line is not a usable data record.
using UploadPayload = std::vector<std::uint8_t>;

// An S2 line: empty unless its bytes after "S2" sum to 0xFF and its type character is "2".
UploadPayload DecodeS2Record(std::string_view line);
// An Intel HEX line: empty unless its record type is 00 (data) and its bytes after ":" sum to 0.
// The address is 16 bits: AH is 0.
UploadPayload DecodeHexRecord(std::string_view line);

std::uint32_t PayloadAddress(const UploadPayload& payload);
std::span<const std::uint8_t> PayloadData(const UploadPayload& payload);

}  // namespace zelbus
