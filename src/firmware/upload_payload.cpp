#include "firmware/upload_payload.h"

#include <optional>

#include "firmware/hex_digits.h"

namespace zelbus {

namespace {

// The low byte of the sum of the bytes written from `index` to the end of the line; nothing when
// they are not all pairs of hexadecimal digits.
std::optional<std::uint8_t> sumFrom(std::string_view line, std::size_t index) {
  if (index > line.size() || (line.size() - index) % 2 != 0) return std::nullopt;
  std::uint8_t sum = 0;
  for (; index < line.size(); index += 2) {
    const auto byte = hex::ByteAt(line, index);
    if (!byte) return std::nullopt;
    sum = static_cast<std::uint8_t>(sum + *byte);
  }
  return sum;
}

// The payload of a line whose digits were all checked; the data run from `dataIndex` to the
// checksum. The count byte of the payload cannot say more than 255.
UploadPayload payload(std::string_view line, std::uint8_t al, std::uint8_t am, std::uint8_t ah,
                      std::size_t dataIndex) {
  const std::size_t count = (line.size() - 2 - dataIndex) / 2;
  if (count > 0xFF) return {};
  UploadPayload result{al, am, ah, static_cast<std::uint8_t>(count)};
  for (std::size_t i = 0; i < count; ++i) result.push_back(*hex::ByteAt(line, dataIndex + 2 * i));
  return result;
}

}  // namespace

UploadPayload DecodeS2Record(std::string_view line) {
  // "S2", count, three address bytes and the checksum.
  if (line.size() < 12 || sumFrom(line, 2) != 0xFF || line[1] != '2') return {};
  return payload(line, *hex::ByteAt(line, 8), *hex::ByteAt(line, 6), *hex::ByteAt(line, 4), 10);
}

UploadPayload DecodeHexRecord(std::string_view line) {
  // ":", count, two address bytes, the type and the checksum.
  if (line.size() < 11 || hex::ByteAt(line, 7) != 0 || sumFrom(line, 1) != 0) return {};
  return payload(line, *hex::ByteAt(line, 5), *hex::ByteAt(line, 3), 0, 9);
}

std::uint32_t PayloadAddress(const UploadPayload& payload) {
  return payload.size() < 4 ? 0 : payload[0] | payload[1] << 8 | payload[2] << 16;
}

std::span<const std::uint8_t> PayloadData(const UploadPayload& payload) {
  return payload.size() < 4 ? std::span<const std::uint8_t>() : std::span(payload).subspan(4);
}

}  // namespace zelbus
