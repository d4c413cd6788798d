#pragma once

#include <cstdint>
#include <optional>

namespace zelbus {
class TZelbusComm;
}

namespace zelbus::session {

// Follows the spied bus words for a channel's announcement: a command word naming a data
// channel (21..238), then the channel's value in two data bytes, high first. Any other command
// word abandons it.
class ChannelAnnounce {
 public:
  enum class Step : std::uint32_t { kWaitChannel = 0, kWaitHigh = 10, kWaitLow = 20 };

  // The channel announced with a value (not 65535) that no endpoint of the engine follows yet:
  // the view adds it under the display node.
  std::optional<int> feed(const TZelbusComm& engine, std::uint16_t word);
  void reset() { step_ = Step::kWaitChannel; }
  Step step() const { return step_; }

 private:
  Step step_ = Step::kWaitChannel;
  int channel_ = 0;
  std::uint16_t value_ = 0;
};

}  // namespace zelbus::session
