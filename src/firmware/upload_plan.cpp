/*
 * Plans how an upload cuts a program into addressed blocks. SortProgramLines orders lines by text
 * keys, and HighestAddress reads the last data record of sorted lines. UploadRuns decodes payloads
 * into runs of consecutive addresses, cuts them to a zone, then into blocks, skipping erased
 * bytes. SectorImageBlocks cuts a memory image into blocks that are all sent. Each block carries
 * the progress count at which it goes, and UploadRuns carries that count through its reference
 * argument.
 */
#include "firmware/upload_plan.h"

#include <algorithm>

#include "firmware/file_s2.h"
#include "firmware/upload_payload.h"

namespace zelbus::upload_plan {

namespace {

std::string sortKey(const std::string& line, int format) {
  const auto part = [&line](std::size_t at, std::size_t count) {
    // A start past the line's end gives an empty part, and a count past the end is cut by substr,
    // so short lines still get a key.
    return at < line.size() ? line.substr(at, count) : std::string();
  };
  // Positions count from 0. A HEX key is the type characters 7-8 then the address 3-6, so
  // ":10010000…" gives "000100". An S2 key is the type character 1 then the address 4-9.
  return format != 0 ? part(7, 2) + part(3, 4) : part(1, 1) + part(4, 6);
}

UploadPayload decode(const std::string& line, int format) {
  return format != 0 ? DecodeHexRecord(line) : DecodeS2Record(line);
}

struct Run {
  std::uint32_t address = 0;
  std::vector<std::uint8_t> data;
};

}  // namespace

void SortProgramLines(std::vector<std::string>& lines, int format) {
  // A stable sort keeps lines with equal keys, such as two records of the same type and address,
  // in their original order.
  std::stable_sort(lines.begin(), lines.end(),
                   [format](const std::string& a, const std::string& b) {
                     return sortKey(a, format) < sortKey(b, format);
                   });
}

std::optional<std::uint32_t> HighestAddress(const std::vector<std::string>& lines, int format) {
  // The scan runs backwards because the lines are sorted: the first usable data record from the
  // end is the answer.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    // Taking the start as min(7, size) keeps substr from throwing on a line shorter than 7
    // characters.
    const bool data = format != 0 ? line->substr(std::min<std::size_t>(7, line->size()), 2) == "00"
                                  : line->starts_with("S2");
    if (!data) continue;
    if (format != 0) {
      const UploadPayload payload = DecodeHexRecord(*line);
      // A HEX line whose checksum fails decodes empty and is passed over, so the scan moves on to
      // earlier lines.
      if (!payload.empty()) return PayloadAddress(payload);
    } else if (const auto address = TFileS2::RecordAddress(*line)) {
      return address;
    }
  }
  return std::nullopt;
}

std::vector<Block> UploadRuns(const std::vector<std::string>& lines, int format,
                              std::uint32_t first, std::uint32_t last, std::size_t blockSize,
                              std::uint32_t& progress) {
  std::vector<Block> blocks;
  std::size_t next = 0;
  while (next < lines.size()) {
    // One run: payloads of consecutive addresses; lines without payload are passed over.
    Run run;
    bool started = false;
    // next is not advanced on a break, so the line that ended one run starts the next.
    for (; next < lines.size(); ++next) {
      const UploadPayload payload = decode(lines[next], format);
      if (payload.empty()) continue;
      const auto data = PayloadData(payload);
      const std::uint32_t address = PayloadAddress(payload);
      if (!started) {
        run.address = address;
        started = true;
      } else if (address != run.address + run.data.size()) {
        break;
      }
      run.data.insert(run.data.end(), data.begin(), data.end());
    }
    // No payload was left, so every line has been used.
    if (!started) break;
    // Cut to the zone.
    if (run.address < first) {
      // below is capped at the run's size, so a run lying wholly below first ends up empty.
      const std::size_t below = std::min<std::size_t>(first - run.address, run.data.size());
      run.data.erase(run.data.begin(), run.data.begin() + static_cast<std::ptrdiff_t>(below));
      run.address += static_cast<std::uint32_t>(below);
    }
    // last is inclusive. For example, a run at 0x100 of 0x20 bytes with last 0x10F keeps 0x10
    // bytes, and a run starting after last keeps none.
    if (!run.data.empty() && run.address + run.data.size() - 1 > last)
      run.data.resize(last >= run.address ? last - run.address + 1 : 0);
    std::size_t at = 0;
    while (at < run.data.size()) {
      // Each erased byte skipped at a block's start still adds one to progress.
      while (at < run.data.size() && run.data[at] == 0xFF) {
        ++at;
        ++progress;
      }
      if (at == run.data.size()) break;
      Block block;
      block.address = run.address + static_cast<std::uint32_t>(at);
      // A block records the count as it stands before its own bytes.
      block.progress = progress;
      const std::size_t end = std::min(at + blockSize, run.data.size());
      block.data.assign(run.data.begin() + static_cast<std::ptrdiff_t>(at),
                        run.data.begin() + static_cast<std::ptrdiff_t>(end));
      while (!block.data.empty() && block.data.back() == 0xFF) block.data.pop_back();
      blocks.push_back(std::move(block));
      at += blockSize;
      progress += static_cast<std::uint32_t>(blockSize);
    }
  }
  return blocks;
}

std::vector<Block> SectorImageBlocks(const std::vector<std::uint8_t>& image, std::uint32_t first,
                                     std::uint32_t end, std::size_t blockSize) {
  std::vector<Block> blocks;
  std::uint32_t address = first;
  std::size_t at = 0;
  std::uint32_t sent = 0;
  // Cutting stops at the image's end or at end, whichever comes first.
  while (at < image.size() && address < end) {
    std::size_t size = std::min(blockSize, image.size() - at);
    size = std::min<std::size_t>(size, end - address);
    Block block;
    block.address = address;
    block.data.assign(image.begin() + static_cast<std::ptrdiff_t>(at),
                      image.begin() + static_cast<std::ptrdiff_t>(at + size));
    // The pad byte is not counted: address, at and sent advance only by size.
    if (block.data.size() % 2) block.data.push_back(0xFF);
    at += size;
    address += static_cast<std::uint32_t>(size);
    sent += static_cast<std::uint32_t>(size);
    // Here progress includes this block, unlike in UploadRuns, where it is the count before the
    // block.
    block.progress = sent;
    blocks.push_back(std::move(block));
  }
  return blocks;
}

}  // namespace zelbus::upload_plan
