#pragma once

#include <array>
#include <cstdint>

#include "bus/bus_word.h"
#include "bus/identity.h"
#include "bus/request_stream.h"

namespace zelbus {

// What the link engine needs of a channel endpoint registered with it (listener, talker or
// display): the engine hands them the bus traffic of their channel, registers talkers in the
// transport, and watches listeners for staleness.
class LinkEndpoint {
 public:
  virtual ~LinkEndpoint() = default;

  virtual int channel() const = 0;
  virtual bool isListener() const = 0;
  virtual bool isTalker() const = 0;
  // Internal companions stay out of the engine's SocketIndex.
  virtual bool hidden() const = 0;

  // Listeners: back to "no data" when a link opens; the time of the last reception; the
  // invalid value 0xFFFF with notification when the channel went silent; the channel's data.
  virtual void resetNoData() = 0;
  virtual void stampReception(std::int64_t nowMs) = 0;
  virtual std::int64_t lastReceptionMs() const = 0;
  virtual void invalidate() = 0;
  // The poll of the listener's channel, the words after it, and the command word that ends
  // them.
  virtual void parseData(BusWord word) = 0;

  // A sub-channel of the endpoint's channel read or written by any station on the bus.
  virtual void subChannelSeen(bool write, int index, std::uint16_t value) = 0;

  // Listeners whose identity requests are counted: the engine's identity polling asks their
  // channel's identity and reports what came back (an empty identity when nothing did).
  virtual bool countsIdentity() const = 0;
  virtual void identityPolled(const Identity& identity, bool failed) = 0;

  // Talkers: what the transport answers for the channel.
  virtual std::uint16_t talkerData() const = 0;
  virtual std::array<std::uint16_t, RequestStream::kTalkerSubChannels> talkerSubChannels()
      const = 0;

  // The engine is going away: forget it.
  virtual void forgetEngine() = 0;
};

}  // namespace zelbus
