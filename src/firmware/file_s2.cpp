/*
 * Builds the byte image of one address zone from S2 record lines and computes sums and CRCs over
 * it. AllocateImage sets the image up before LoadRecords places each record at its address minus
 * ZoneStart, possibly growing it. ImageChecksum then reads the image, repeating the last byte for
 * addresses past its end. A faulty record stops the load with a FirmwareError.
 */
#include "firmware/file_s2.h"

#include <fmt/format.h>

#include <algorithm>

#include "firmware/firmware_error.h"
#include "firmware/hex_digits.h"
#include "platform/text_format.h"
#include "platform/texts.h"

namespace zelbus {

namespace {

// The data bytes of an S2 line (from position 11 to the checksum); nothing when the line is too
// short for an address and a checksum or its digits are not all hexadecimal pairs.
std::optional<std::vector<std::uint8_t>> recordData(std::string_view line) {
  // Fewer than 12 digits leave no room for "S2", count, three address bytes and checksum, and an
  // odd length cannot be split into digit pairs.
  if (line.size() < 12 || line.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> data;
  // Data starts after "S2", the count and the address (10 characters) and stops before the last
  // two digits: a 14-character line yields one data byte, from digits 10 and 11.
  for (std::size_t i = 10; i + 2 < line.size(); i += 2) {
    const auto byte = hex::ByteAt(line, i);
    if (!byte) return std::nullopt;
    data.push_back(*byte);
  }
  return data;
}

// The byte enters the low end and the register shifts right, taking in the polynomial whenever a 1
// bit falls out.
std::uint16_t crc16Arc(std::uint16_t crc, std::uint8_t byte) {
  crc ^= byte;
  for (int bit = 0; bit < 8; ++bit)
    crc = static_cast<std::uint16_t>(crc & 1 ? crc >> 1 ^ 0xA001 : crc >> 1);
  return crc;
}

std::uint16_t crc16CcittFalse(std::uint16_t crc, std::uint8_t byte) {
  // The byte enters the high eight bits and the register shifts left, taking in the polynomial
  // whenever the top bit shifts out.
  crc ^= static_cast<std::uint16_t>(byte << 8);
  for (int bit = 0; bit < 8; ++bit)
    crc = static_cast<std::uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
  return crc;
}

std::uint32_t crc32(std::uint32_t crc, std::uint8_t byte) {
  crc ^= byte;
  for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? crc >> 1 ^ 0xEDB88320u : crc >> 1;
  return crc;
}

}  // namespace

void TFileS2::AllocateImage() {
  // Bytes that no record writes keep 0xFF.
  Image.assign(ZoneEnd > ZoneStart ? ZoneEnd - ZoneStart : 0, 0xFF);
}

std::optional<std::uint32_t> TFileS2::RecordAddress(std::string_view line) {
  std::uint32_t address = 0;
  for (std::size_t i = 4; i < 10; i += 2) {
    const auto byte = hex::ByteAt(line, i);
    if (!byte) return std::nullopt;
    // Most significant byte first: the digits "012345" give 0x012345.
    address = address << 8 | *byte;
  }
  return address;
}

std::string TFileS2::RecordChecksum(std::string_view line) {
  const auto count = hex::ByteAt(line, 2);
  if (!count) return {};
  std::uint8_t sum = *count;
  // The count covers address, data and checksum, so count - 1 bytes come before the checksum: a
  // count of 5 sums the count and the four bytes after it.
  for (std::size_t k = 1; k < *count; ++k) {
    const auto byte = hex::ByteAt(line, 2 + 2 * k);
    if (!byte) return {};
    sum = static_cast<std::uint8_t>(sum + *byte);
  }
  return fmt::format("{:02X}", static_cast<std::uint8_t>(~sum));
}

void TFileS2::LoadRecords(const std::vector<std::string>& lines, std::uint32_t low,
                          std::uint32_t high) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!line.starts_with("S2")) continue;
    const std::optional<std::uint32_t> address = RecordAddress(line);
    // The range test runs before the checksum test, so a faulty record outside low..high is
    // skipped, not reported, while a line whose address cannot be read is never skipped here.
    if ((low != 0 || high != 0) && address && (*address < low || *address > high)) continue;
    const std::string checksum = RecordChecksum(line);
    const auto data = recordData(line);
    // The checksum compares as text: lower-case digits count as wrong.
    if (!address || !data || checksum.empty() || !line.ends_with(checksum))
      throw FirmwareError(
          formatText(ZT("Le CHK à la ligne %d est incorrect ! chargement du fichier stoppé"),
                     {static_cast<std::int64_t>(i)}));
    const std::int64_t offset = static_cast<std::int64_t>(*address) - ZoneStart;
    // An offset equal to the image size passes, so a record may start exactly at the end.
    if (offset < 0 || offset > static_cast<std::int64_t>(Image.size()))
      throw FirmwareError(ZT("tentative d'écriture hors de la zone"));
    const auto at = static_cast<std::size_t>(offset);
    // The image may grow past ZoneEnd - ZoneStart, and later checksums see the extra bytes.
    if (at + data->size() > Image.size()) Image.resize(at + data->size());
    std::ranges::copy(*data, Image.begin() + static_cast<std::ptrdiff_t>(at));
  }
}

std::uint32_t TFileS2::ImageChecksum(int kind, std::uint32_t first, std::uint32_t end) const {
  if (first < ZoneStart)
    throw FirmwareError(
        formatText(ZT("L'adresse %s n'est pas accessible"), {fmt::format("{:06X}h", first)}));
  // Only the CRC-32 kind checks the range against the image size; the other kinds read past the
  // end through byteAt.
  const bool crc32Kind = kind < 1 || kind > 4;
  if (crc32Kind && static_cast<std::int64_t>(end) - first > static_cast<std::int64_t>(Image.size()))
    throw FirmwareError(ZT("La zone spécifiée depasse la taille accessible"));
  std::uint8_t last = 0;
  const auto byteAt = [&](std::uint64_t address) {
    const std::uint64_t offset = address - ZoneStart;
    // first >= ZoneStart was checked, so the subtraction cannot wrap; past the image the previous
    // byte is returned again.
    if (offset < Image.size()) last = Image[offset];
    return last;
  };
  // Sums stop before the end address; the CRCs take the byte at it too.
  const std::uint64_t stop = kind == 1 || kind == 2 ? end : std::uint64_t{end} + 1;
  switch (kind) {
    case 1: {
      std::uint16_t sum = 0;
      for (std::uint64_t a = first; a < stop; ++a)
        sum = static_cast<std::uint16_t>(sum + byteAt(a));
      // The two bytes of the sum are swapped: 0x1234 comes out as 0x3412.
      return static_cast<std::uint16_t>(sum << 8 | sum >> 8);
    }
    case 2: {
      std::uint32_t sum = 0;
      for (std::uint64_t a = first; a < stop; ++a) sum += byteAt(a);
      return sum;
    }
    case 3: {
      std::uint16_t crc = 0;
      for (std::uint64_t a = first; a < stop; ++a) crc = crc16Arc(crc, byteAt(a));
      return crc;
    }
    case 4: {
      std::uint16_t crc = 0xFFFF;
      for (std::uint64_t a = first; a < stop; ++a) crc = crc16CcittFalse(crc, byteAt(a));
      return crc;
    }
    default: {
      std::uint32_t crc = 0xFFFFFFFFu;
      for (std::uint64_t a = first; a < stop; ++a) crc = crc32(crc, byteAt(a));
      return ~crc;
    }
  }
}

}  // namespace zelbus
