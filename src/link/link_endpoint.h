#pragma once

#include <array>
#include <cstdint>

#include "bus/bus_word.h"
#include "bus/request_stream.h"

namespace zelbus {

// What the link engine needs of a channel endpoint registered with it (listener, talker or
// display): the engine feeds their parsers, registers talkers in the transport, and watches
// listeners for staleness.
class LinkEndpoint {
 public:
  virtual ~LinkEndpoint() = default;

  virtual int channel() const = 0;
  virtual bool isListener() const = 0;
  virtual bool isTalker() const = 0;

  // Listeners: back to "no data" when a link opens; the time of the last reception; the
  // invalid value 0xFFFF with notification when the channel went silent.
  virtual void resetNoData() = 0;
  virtual void stampReception(std::int64_t nowMs) = 0;
  virtual std::int64_t lastReceptionMs() const = 0;
  virtual void invalidate() = 0;

  // Every bus word, once the link is up: the sub-channel parser, and for listeners the data
  // parser.
  virtual void parseSubChannel(BusWord word) = 0;
  virtual void parseData(BusWord word) = 0;

  // Talkers: what the transport answers for the channel.
  virtual std::uint16_t talkerData() const = 0;
  virtual std::array<std::uint16_t, RequestStream::kTalkerSubChannels> talkerSubChannels()
      const = 0;
};

}  // namespace zelbus
