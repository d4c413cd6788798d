#pragma once

#include <cstdint>

namespace zelbus {

// The serial layer's device control block: line settings, and the fields in which the bus
// station reports its status.
struct ControlBlock {
  enum Parity : std::uint8_t { kNoParity, kOddParity, kEvenParity, kMarkParity, kSpaceParity };
  enum StopBits : std::uint8_t { kOneStopBit, kOneAndHalfStopBits, kTwoStopBits };

  std::uint32_t baudRate = 9600;
  std::uint8_t byteSize = 8;
  std::uint8_t parity = kEvenParity;
  std::uint8_t stopBits = kOneStopBit;
  // Bus status: XonLim the reply value (sub-channel value, or identity Version and
  // BufferSize), XonChar the channel of a completed read or the identity ID, XoffChar the
  // acknowledgement, EofChar the PC's assigned display address.
  std::uint16_t xonLim = 0;
  std::uint8_t xonChar = 0x11;
  std::uint8_t xoffChar = 0x13;
  std::uint8_t eofChar = 0;

  bool operator==(const ControlBlock&) const = default;
};

}  // namespace zelbus
