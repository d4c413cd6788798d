/*
 * Converts between record text and ProgramImage. Reading picks S-records or Intel HEX from the
 * first non-blank line and checks each line's count and checksum through ReadSRecordLine or
 * ReadHexRecordLine. It then adds the data records to the image at their addresses, while a binary
 * file given a base goes in whole at that address. Writing cuts each run of the image into records
 * that stay inside 16-byte boundaries, formats them as S2 or Intel HEX and ends with an end
 * record. Each failure is a FirmwareError with the user's text.
 */
#include "firmware/image_file.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "firmware/firmware_error.h"
#include "firmware/hex_digits.h"
#include "firmware/text_lines.h"
#include "platform/texts.h"

namespace zelbus {

namespace {


constexpr std::size_t kRecordBytes = 16;

// The bytes written by a line from `index` to its end, in pairs of hexadecimal digits.
std::optional<std::vector<std::uint8_t>> bytesFrom(std::string_view line, std::size_t index) {
  // What follows the index must be an even number of digits; an index equal to the length yields
  // no bytes.
  if (index > line.size() || (line.size() - index) % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (; index < line.size(); index += 2) {
    const auto byte = hex::ByteAt(line, index);
    if (!byte) return std::nullopt;
    bytes.push_back(*byte);
  }
  return bytes;
}

std::string_view trimEnd(std::string_view line) {
  while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.remove_suffix(1);
  return line;
}

std::uint8_t sumOf(std::span<const std::uint8_t> bytes) {
  std::uint8_t sum = 0;
  for (const std::uint8_t byte : bytes) sum = static_cast<std::uint8_t>(sum + byte);
  return sum;
}

[[noreturn]] void badLine(std::size_t index, std::string_view what) {
  // The message counts lines from 1, hence index + 1.
  throw FirmwareError(fmt::format(fmt::runtime(ZT("Image, ligne {} : {}")), index + 1, what));
}

ProgramImage readSRecords(const std::vector<std::string>& lines) {
  ProgramImage image;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = trimEnd(lines[i]);
    if (line.empty()) continue;
    const auto record = ReadSRecordLine(line);
    if (!record) badLine(i, ZT("enregistrement S incorrect"));
    // S0 and S5 to S9 records pass the checks but add nothing.
    if (record->Type >= 1 && record->Type <= 3) image.Add(record->Address, record->Data);
  }
  return image;
}

ProgramImage readHexRecords(const std::vector<std::string>& lines) {
  ProgramImage image;
  std::uint32_t base = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = trimEnd(lines[i]);
    if (line.empty()) continue;
    const auto record = ReadHexRecordLine(line);
    if (!record) badLine(i, ZT("enregistrement Intel HEX incorrect"));
    switch (record->Type) {
      case 0: image.Add(base + record->Address, record->Data); break;
      // Lines after the end record are not read.
      case 1: return image;
      case 2:
      case 4: {
        if (record->Data.size() != 2) badLine(i, ZT("adresse étendue incorrecte"));
        // The two data bytes form a big-endian value. Type 2 shifts it by 4 bits and type 4 by 16:
        // data 00 01 of type 4 gives base 0x10000, so a data record at 0x0010 lands at 0x10010.
        const std::uint32_t value = record->Data[0] << 8 | record->Data[1];
        base = record->Type == 2 ? value << 4 : value << 16;
        break;
      }
      case 3:
      case 5: break;
      default:
        badLine(
            i, fmt::format(fmt::runtime(ZT("type d'enregistrement {:02X} inconnu")), record->Type));
    }
  }
  return image;
}

std::string hexDigits(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (const std::uint8_t byte : bytes) text += fmt::format("{:02X}", byte);
  return text;
}

std::string s2Line(std::uint32_t address, std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> bytes{
      static_cast<std::uint8_t>(data.size() + 4), static_cast<std::uint8_t>(address >> 16),
      static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
  bytes.insert(bytes.end(), data.begin(), data.end());
  // The count is data bytes + 3 address bytes + checksum, and the checksum complements the sum of
  // count, address and data: one data byte 00 at address 0 gives S20500000000FA.
  bytes.push_back(static_cast<std::uint8_t>(~sumOf(bytes)));
  return "S2" + hexDigits(bytes);
}

std::string hexLine(std::uint32_t address, std::uint8_t type, std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(data.size()),
                                  static_cast<std::uint8_t>(address >> 8),
                                  static_cast<std::uint8_t>(address), type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  // The two's complement makes all bytes sum to 0: the end record hexLine(0, 1, {}) sums to 1 and
  // gets FF, giving ":00000001FF".
  bytes.push_back(static_cast<std::uint8_t>(0 - sumOf(bytes)));
  return ":" + hexDigits(bytes);
}

}  // namespace

std::optional<ImageRecord> ReadSRecordLine(std::string_view line) {
  static constexpr int kAddressBytes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
  if (line.size() < 4 || line[0] != 'S' || line[1] < '0' || line[1] > '9') return std::nullopt;
  const int type = line[1] - '0';
  const auto bytes = bytesFrom(line, 2);
  // The type digit indexes the address sizes; type 4 has none and is refused.
  if (!bytes || kAddressBytes[type] == 0) return std::nullopt;
  const std::size_t addressBytes = static_cast<std::size_t>(kAddressBytes[type]);
  // The count must equal the number of bytes after it. All bytes including the checksum must sum
  // to 0xFF, since the checksum complements the rest.
  if ((*bytes)[0] + 1u != bytes->size() || bytes->size() < addressBytes + 2 ||
      sumOf(*bytes) != 0xFF)
    return std::nullopt;
  ImageRecord record{type, 0, {}};
  for (std::size_t i = 1; i <= addressBytes; ++i)
    record.Address = record.Address << 8 | (*bytes)[i];
  record.Data.assign(bytes->begin() + static_cast<std::ptrdiff_t>(addressBytes + 1),
                     bytes->end() - 1);
  return record;
}

std::optional<ImageRecord> ReadHexRecordLine(std::string_view line) {
  if (line.empty() || line[0] != ':') return std::nullopt;
  const auto bytes = bytesFrom(line, 1);
  // The count plus five: the count, two address bytes, the type and the checksum.
  if (!bytes || bytes->size() < 5 || (*bytes)[0] + 5u != bytes->size() || sumOf(*bytes) != 0)
    return std::nullopt;
  return ImageRecord{(*bytes)[3], static_cast<std::uint32_t>((*bytes)[1] << 8 | (*bytes)[2]),
                     std::vector<std::uint8_t>(bytes->begin() + 4, bytes->end() - 1)};
}

ProgramImage ReadImageText(std::string_view text) {
  const std::vector<std::string> lines = SplitLines(text);
  for (const std::string& line : lines) {
    if (trimEnd(line).empty()) continue;
    // Only the first non-blank line decides; any other first character, or text with no non-blank
    // line, ends in the error below.
    if (line[0] == 'S') return readSRecords(lines);
    if (line[0] == ':') return readHexRecords(lines);
    break;
  }
  throw FirmwareError(
      ZT("Format d'image inconnu : fichier S-record ou Intel HEX attendu, ou binaire avec une "
         "adresse de base"));
}

ProgramImage LoadImageFile(const std::string& path, std::optional<std::uint32_t> base) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw FirmwareError(fmt::format(fmt::runtime(ZT("Impossible d'ouvrir le fichier {}. {}")),
                                    quoted(path), std::strerror(errno)));
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!base) {
    try {
      return ReadImageText(bytes);
    } catch (const FirmwareError& e) {
      throw FirmwareError(fmt::format(fmt::runtime(ZT("{} : {}")), path, e.what()));
    }
  }
  ProgramImage image;
  // With a base, the file's bytes, whatever they hold, become one run starting there.
  image.Add(*base, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  return image;
}

std::vector<std::string> MakeRecordLines(const ProgramImage& image, std::int32_t format) {
  if (image.Empty()) throw FirmwareError(ZT("L'image ne contient aucune donnée"));
  const bool s2 = format == 0;
  // The Intel HEX lines written here carry no extended address records, so only 16-bit addresses
  // fit.
  const std::uint64_t limit = s2 ? 0x1000000 : 0x10000;
  if (image.End() > limit)
    throw FirmwareError(fmt::format(
        fmt::runtime(
            ZT("Le format {} s'arrête à l'adresse {:06X}h ; l'image va jusqu'à l'adresse {:06X}h")),
        s2 ? "S2" : "Intel HEX", limit - 1, image.End() - 1));
  std::vector<std::string> lines;
  for (const auto& [start, bytes] : image.Runs()) {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
      const std::uint32_t address = start + static_cast<std::uint32_t>(offset);
      const std::size_t count =
          std::min(kRecordBytes - address % kRecordBytes, bytes.size() - offset);
      const std::span<const std::uint8_t> data(bytes.data() + offset, count);
      lines.push_back(s2 ? s2Line(address, data) : hexLine(address, 0, data));
      offset += count;
    }
  }
  // The end record: S8 (start address 0) after S2 records, type 01 in Intel HEX.
  lines.push_back(s2 ? "S804000000FB" : hexLine(0, 1, {}));
  return lines;
}

}  // namespace zelbus
