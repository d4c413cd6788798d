#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zelbus {

// A received byte as the tty line discipline reports it.
struct ParmrkByte {
  std::uint8_t value;
  bool flagged;  // the UART saw a parity or framing error on it

  bool operator==(const ParmrkByte&) const = default;
};

// Decodes what a tty reads with INPCK|PARMRK (IGNPAR and ISTRIP clear, IGNBRK set):
// `FF 00 X` is byte X flagged, `FF FF` a data byte 0xFF, any other byte itself. A read may
// end inside an escape; the decoder keeps that state for the next chunk.
//
// The line discipline never produces `FF Y` with Y other than 00 or FF; should it appear,
// both bytes are passed on unflagged, as the bytes that came.
class ParmrkDecoder {
 public:
  // Appends the bytes that `chunk` completes to `out`.
  void decode(std::span<const std::uint8_t> chunk, std::vector<ParmrkByte>& out);
  // Forgets a partly received escape, as when the receive buffer is flushed.
  void reset() { state_ = State::kPlain; }

 private:
  enum class State : std::uint8_t { kPlain, kAfterMark, kAfterMarkZero };

  State state_ = State::kPlain;
};

}  // namespace zelbus
