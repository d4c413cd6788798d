#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelbus {

// The memory image of one address zone, built from S2 record lines, with the checksums an
// instrument computes over its memory.
class TFileS2 {
 public:
  // Image := ZoneEnd - ZoneStart bytes of 0xFF (none when the zone is empty).
  void AllocateImage();
  // Writes the data of the S2 lines into the image at their address - ZoneStart; other lines are
  // skipped, and so are records whose address lies outside low..high unless both are 0. A record
  // may start at the image's end and make it grow. Throws FirmwareError on a record whose
  // checksum is wrong or that the line cannot hold, and on a record outside the image.
  void LoadRecords(const std::vector<std::string>& lines, std::uint32_t low, std::uint32_t high);

  // The 24-bit address of an S2 line; nothing when its address digits are not hexadecimal.
  static std::optional<std::uint32_t> RecordAddress(std::string_view line);
  // The checksum the line should end with, in upper-case digits: the one's complement of the sum
  // of the count byte and the count - 1 bytes after it. Empty when the line is shorter than its
  // count says or those digits are not hexadecimal.
  static std::string RecordChecksum(std::string_view line);

  // Kind 1: 16-bit sum of first..end-1, its bytes swapped; 2: 32-bit sum of first..end-1;
  // 3: CRC-16/ARC, 4: CRC-16/CCITT-FALSE, any other: CRC-32, of first..end inclusive. A byte past
  // the image's end counts as the last byte read before it (0 when none was). Throws
  // FirmwareError for a first address below ZoneStart and, for the CRC-32, a range longer than
  // the image.
  std::uint32_t ImageChecksum(int kind, std::uint32_t first, std::uint32_t end) const;

  std::uint32_t ZoneStart = 0;
  std::uint32_t ZoneEnd = 0;
  std::vector<std::uint8_t> Image;
};

}  // namespace zelbus
