#pragma once

#include <cstdint>
#include <string>

namespace zelbus {

// What an upload did, success or failure: what the user is told once it is over, and what the
// update history keeps.
struct UploadReport {
  // The speed the program went at; 0 until the link speed is settled, and for the USB box's own
  // flash, which is written over USB rather than the bus.
  std::uint32_t speed = 0;
  // The instrument's sectors; 0 when it takes its program whole.
  int sectorCount = 0;
  int sectorsRewritten = 0;     // sectors written (erased and programmed)
  int sectorsLeftAlone = 0;     // sectors whose checksum matched the file's
  std::uint64_t bytesSent = 0;  // program bytes sent in write frames
  // From the start of the procedure to its end, the network's wake-up time included.
  std::int64_t durationMs = 0;
  // What the write frames take on the wire at `speed`, every symbol of them counted: the least
  // the program can take, against which the duration shows what the replies and waits cost.
  std::int64_t wireMs = 0;
  bool succeeded = false;
  // Stopped on the caller's request, or the total update declined at its question.
  bool cancelled = false;
  // The network was put to sleep; it then always had its wake-up time.
  bool busTouched = false;
  // Empty on success: the step that failed, or was running when the upload was stopped.
  std::string failedStep;
  // The link was returned to 9600 baud once the upload ended.
  bool backTo9600 = false;
};

// The time `symbols` bus words take at `speed` baud: 11 bits each, the start bit, nine data
// bits and the stop bit.
inline std::int64_t WireTimeMs(std::uint64_t symbols, std::uint32_t speed) {
  constexpr std::uint64_t kBitsPerSymbol = 11;
  return speed ? static_cast<std::int64_t>(symbols * kBitsPerSymbol * 1000 / speed) : 0;
}

}  // namespace zelbus
