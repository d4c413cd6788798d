/*
 * Keeps program bytes in a map from each run's first address to its bytes. Add rejects bytes that
 * overlap a neighbour. It joins the new bytes to a run ending exactly at their address and to a
 * run starting exactly at their end, so neighbouring runs never touch.
 */
#include "firmware/program_image.h"

#include <fmt/format.h>

#include "firmware/firmware_error.h"
#include "platform/texts.h"

namespace zelbus {

namespace {

std::uint64_t endOf(const std::pair<const std::uint32_t, std::vector<std::uint8_t>>& run) {
  return std::uint64_t{run.first} + run.second.size();
}

}  // namespace

void ProgramImage::Add(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  // The end is taken in 64 bits so that address plus size cannot wrap. An end of exactly 2^32,
  // with the last byte at 0xFFFFFFFF, is allowed.
  const std::uint64_t end = std::uint64_t{address} + bytes.size();
  if (end > 0x100000000ull) throw FirmwareError(ZT("L'image dépasse l'espace d'adresses de 4 Go"));
  auto next = runs_.lower_bound(address);
  // next is the first run starting at or after address. If it starts before the new end, the bytes
  // overlap, and the message names that run's start.
  if (next != runs_.end() && next->first < end)
    throw FirmwareError(
        fmt::format(fmt::runtime(ZT("L'adresse {:06X}h est donnée deux fois")), next->first));
  if (next != runs_.begin()) {
    auto previous = std::prev(next);
    // The run before next starts below address, so it overlaps when its end passes address.
    if (endOf(*previous) > address)
      throw FirmwareError(
          fmt::format(fmt::runtime(ZT("L'adresse {:06X}h est donnée deux fois")), address));
    if (endOf(*previous) == address) {
      previous->second.insert(previous->second.end(), bytes.begin(), bytes.end());
      // For example, with runs at 0x10 of 4 bytes and at 0x18 of 2 bytes, adding 4 bytes at 0x14
      // leaves one run at 0x10 of 10 bytes.
      if (next != runs_.end() && next->first == end) {
        previous->second.insert(previous->second.end(), next->second.begin(), next->second.end());
        runs_.erase(next);
      }
      return;
    }
  }
  std::vector<std::uint8_t> run(bytes.begin(), bytes.end());
  if (next != runs_.end() && next->first == end) {
    run.insert(run.end(), next->second.begin(), next->second.end());
    runs_.erase(next);
  }
  runs_.emplace(address, std::move(run));
}

std::size_t ProgramImage::ByteCount() const {
  std::size_t count = 0;
  for (const auto& run : runs_) count += run.second.size();
  return count;
}

std::uint64_t ProgramImage::End() const {
  // Runs do not overlap, so the run with the highest start also has the highest end.
  return runs_.empty() ? 0 : endOf(*runs_.rbegin());
}

}  // namespace zelbus
