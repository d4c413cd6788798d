#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace zelbus {

// Program bytes at their addresses, kept as runs of consecutive addresses.
class ProgramImage {
 public:
  // Throws FirmwareError when an address already holds a byte or the bytes pass 4 GB.
  void Add(std::uint32_t address, std::span<const std::uint8_t> bytes);

  // Each run's first address and bytes, in address order; runs never touch.
  const std::map<std::uint32_t, std::vector<std::uint8_t>>& Runs() const { return runs_; }
  bool Empty() const { return runs_.empty(); }
  std::size_t ByteCount() const;
  // One past the highest address.
  std::uint64_t End() const;

 private:
  std::map<std::uint32_t, std::vector<std::uint8_t>> runs_;
};

}  // namespace zelbus
