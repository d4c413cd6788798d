/*
 * Maps the engine's transport calls onto a TMyComm32 port holding the PC's bus station. Most
 * queries become station escape functions, and reply flags are read from the control block's
 * characters. Writes are retried while the dispatcher runs, and speed changes travel in a control
 * block.
 */
#include "link/serial_transport.h"

#include <stdexcept>

#include "driver/uart.h"

namespace zelbus {

namespace {
constexpr std::int64_t kWriteRetryMs = 1000;  // a write refused this long: the port is gone
constexpr std::uint8_t kBaudChangeXonChar = 97;
constexpr std::uint8_t kBaudChangeXoffChar = 98;
}  // namespace

ControlBlock speedChangeBlock(ControlBlock block, std::uint32_t baud) {
  block.baudRate = baud;
  block.xonLim = 0;
  block.xonChar = kBaudChangeXonChar;
  block.xoffChar = kBaudChangeXoffChar;
  return block;
}

void SerialTransport::close() {
  port_.close();
  port_.setReceiveCallback(nullptr);
}

bool SerialTransport::sendRequest(std::span<const std::uint8_t> stream) {
  // A full transmit queue drains within a few bus symbols; a port that refuses for a whole
  // second has gone away.
  const std::int64_t deadline = clock_.monotonicMs() + kWriteRetryMs;
  // Each refused write pumps the dispatcher once, so received blocks and a hang-up notice can
  // arrive; a hang-up sets lineLost and ends the loop.
  while (!port_.write(stream)) {
    if (!port_.Open() || port_.lineLost() || clock_.monotonicMs() >= deadline) return false;
    dispatcher_.PumpOnce();
  }
  return true;
}

int SerialTransport::query(int code) {
  ControlBlock block;
  switch (code) {
    case query::kRaiseRts:
    case query::kDropRts:
    case query::kRaiseDtr:
    case query::kBusMode:
    case query::kPause:
    case query::kResume:
    case query::kRequestOutstanding:
    case query::kSilence:
    case query::kMarkRequestOutstanding:
    case query::kWarmedUp:
    case query::kListCreationFinished:
    // Collapsed to 0 or 1: any positive station result counts as success.
    case query::kClearListCreationFinished: return port_.escapeFunction(code) > 0 ? 1 : 0;
    // A nonzero xonChar in the station's control block means a read reply is waiting; a failed
    // getState reads as 0.
    case query::kReadReplyAvailable: return port_.getState(block) && block.xonChar != 0;
    case query::kWriteAcknowledged:
    case query::kIdentityAvailable:
    case query::kNetworkCommandAcknowledged: return port_.getState(block) && block.xoffChar != 0;
    case query::kForgetAddress:
      if (!port_.getState(block)) return 0;
      // The address is forgotten by clearing eofChar and writing the block back; the result is
      // whether setState succeeded.
      block.eofChar = 0;
      return port_.setState(block);
    default: return 0;
  }
}

void SerialTransport::setBaudRate(std::uint32_t baud, bool live) {
  if (baud == port_.BaudRate()) return;
  if (live) {
    ControlBlock block;
    if (!port_.getState(block) || !port_.setState(speedChangeBlock(block, baud)))
      throw std::runtime_error("Comm access error");
  }
  port_.setBaudRate(baud);
}

bool SerialTransport::lineLoopTest(bool linkUp) {
  if (!linkUp) return false;
  query(query::kRaiseRts);
  // The test passes only if CTS follows RTS up and then down; RTS is dropped again at the end
  // whatever the outcome.
  bool ok = port_.modemStatus() & uart::kCts;
  if (ok) {
    query(query::kDropRts);
    ok = !(port_.modemStatus() & uart::kCts);
  }
  query(query::kDropRts);
  return ok;
}

}  // namespace zelbus
