/*
 * Implements the PlayerTransport methods that do more than forward: speed changes go through the
 * replayed control block, and the loop test only issues queries.
 */
#include "link/player_transport.h"

#include <stdexcept>

#include "link/serial_transport.h"

namespace zelbus {

void PlayerTransport::setBaudRate(std::uint32_t baud, bool live) {
  if (baud == baudRate_) return;
  if (live) {
    ControlBlock block;
    if (!readState(block) || !writeState(speedChangeBlock(block, baud)))
      throw std::runtime_error("Comm access error");
  }
  baudRate_ = baud;
}

bool PlayerTransport::lineLoopTest(bool linkUp) {
  if (!linkUp) return false;
  query(query::kRaiseRts);
  query(query::kDropRts);
  return false;
}

}  // namespace zelbus
