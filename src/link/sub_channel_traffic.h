#pragma once

#include <cstdint>
#include <optional>

#include "bus/bus_word.h"

namespace zelbus {

// Follows the sub-channel reads and writes of every station on the bus: 0x1F4 or 0x1FC, the
// channel, the code, the value high then low. Any command word starts it over.
class SubChannelTraffic {
 public:
  struct Seen {
    bool write;
    std::uint8_t channel;
    std::uint8_t code;
    std::uint16_t value;
  };

  std::optional<Seen> feed(BusWord word) {
    if (word.isCommand()) {
      step_ = 0;
      if (word.isCommand(command::kSubChannelWrite) || word.isCommand(command::kSubChannelRead)) {
        write_ = word.isCommand(command::kSubChannelWrite);
        step_ = 1;
      }
      return std::nullopt;
    }
    switch (step_) {
      case 1: channel_ = word.value(); break;
      case 2: code_ = word.value(); break;
      case 3: high_ = word.value(); break;
      case 4:
        step_ = 0;
        return Seen{write_, channel_, code_, static_cast<std::uint16_t>(high_ << 8 | word.value())};
      default: return std::nullopt;
    }
    ++step_;
    return std::nullopt;
  }

 private:
  int step_ = 0;
  bool write_ = false;
  std::uint8_t channel_ = 0;
  std::uint8_t code_ = 0;
  std::uint8_t high_ = 0;
};

}  // namespace zelbus
