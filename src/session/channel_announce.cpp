/*
 * Tracks an announcement across three bus words with a small state machine kept between calls to
 * ChannelAnnounce::feed.
 */
#include "session/channel_announce.h"

#include <algorithm>

#include "link/zelbus_comm.h"

namespace zelbus::session {

namespace {

constexpr int kFirstAnnounced = 21;
constexpr int kLastAnnounced = 238;
constexpr std::uint16_t kNoValue = 0xFFFF;

bool followed(const TZelbusComm& engine, int channel) {
  return std::ranges::any_of(engine.SocketIndex(), [channel](const LinkEndpoint* endpoint) {
    return endpoint->channel() == channel;
  });
}

}  // namespace

std::optional<int> ChannelAnnounce::feed(const TZelbusComm& engine, std::uint16_t word) {
  const int high = word >> 8;
  const int low = word & 0xFF;
  // Any command word restarts the sequence; one naming 21..238 starts a new one at once.
  if (high != 0) step_ = Step::kWaitChannel;
  switch (step_) {
    case Step::kWaitChannel:
      if (high == 1 && low >= kFirstAnnounced && low <= kLastAnnounced) {
        channel_ = low;
        step_ = Step::kWaitHigh;
      }
      return std::nullopt;
    case Step::kWaitHigh:
      value_ = static_cast<std::uint16_t>(low << 8);
      step_ = Step::kWaitLow;
      return std::nullopt;
    case Step::kWaitLow:
      // Command 0x0115 then data 0x0001 and 0x0034 give channel 21 with value 0x0134 = 308,
      // returned unless it is 0xFFFF or the channel is already followed.
      value_ = static_cast<std::uint16_t>(value_ + low);
      step_ = Step::kWaitChannel;
      if (value_ == kNoValue || followed(engine, channel_)) return std::nullopt;
      return channel_;
  }
  return std::nullopt;
}

}  // namespace zelbus::session
