#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "driver/control_block.h"

namespace zelbus {

class TZelbusComm;

// A replayed network that takes the place of both transports of an engine: it takes the
// request streams, answers the transport queries and the control-block reads with the same
// meanings as the serial port, and delivers bus words.
class TransportPlayer {
 public:
  using ReceiveCallback = std::function<void(const std::uint8_t* buffer, std::size_t length)>;

  virtual ~TransportPlayer() = default;
  virtual void setEngine(TZelbusComm* engine) = 0;
  virtual void setReceiveCallback(ReceiveCallback callback) = 0;
  virtual bool open() = 0;
  virtual void close() = 0;
  virtual void sendRequest(std::span<const std::uint8_t> stream) = 0;
  // One step of the replay: the body of every wait loop.
  virtual void step() = 0;
  virtual int transportQuery(int code) = 0;
  virtual bool readControlBlock(ControlBlock& block) = 0;
  virtual bool writeControlBlock(const ControlBlock& block) = 0;
};

}  // namespace zelbus
