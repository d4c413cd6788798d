#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How an upload cuts a program into the blocks of its ECR frames.
namespace zelbus::upload_plan {

struct Block {
  std::uint32_t address = 0;
  std::vector<std::uint8_t> data;
  // The progress count when the block goes: the bytes of the program passed so far.
  std::uint32_t progress = 0;

  bool operator==(const Block&) const = default;
};

// Sorts the program lines by record type, then address, compared as text: Intel HEX (`format`
// other than 0) by positions 8-9 then 4-7, S2 by position 2 then 5-10.
void SortProgramLines(std::vector<std::string>& lines, int format);
// The address of the last data record of sorted lines (type "00", or a line starting with
// "S2"); none when there is no such record.
std::optional<std::uint32_t> HighestAddress(const std::vector<std::string>& lines, int format);

// Whole-program mode: the lines' payloads joined into runs of consecutive addresses, cut to the
// zone first..last, cut into blocks of `blockSize` bytes. Erased bytes (0xFF) at the start of a
// block are passed over and at its end not sent; the progress count runs on over them. `progress`
// carries the count from one call to the next.
std::vector<Block> UploadRuns(const std::vector<std::string>& lines, int format,
                              std::uint32_t first, std::uint32_t last, std::size_t blockSize,
                              std::uint32_t& progress);

// A sector's image written back from `first`: pieces of `blockSize` bytes cut at `end`, an odd
// piece made even with one 0xFF; every piece goes, erased or not. A block's progress is the bytes
// sent once it has gone.
std::vector<Block> SectorImageBlocks(const std::vector<std::uint8_t>& image, std::uint32_t first,
                                     std::uint32_t end, std::size_t blockSize);

}  // namespace zelbus::upload_plan
