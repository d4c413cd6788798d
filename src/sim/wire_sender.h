#pragma once

#include <deque>
#include <initializer_list>
#include <optional>

#include "bus/bus_word.h"
#include "bus/identity.h"
#include "sim/wire.h"

namespace zelbus::sim {

// Follows the network commands heard on the bus: 0x1F3, the station aimed at, the command, its
// parameter and their sum.
class NetworkCommands {
 public:
  struct Command {
    std::uint8_t target;
    std::uint8_t code;
    std::uint8_t parameter;
  };

  // A command, once its sum has been heard and found right.
  std::optional<Command> hear(BusWord word) {
    if (word.isCommand()) {
      count_ = word.isCommand(command::kNetworkCommand) ? 0 : kIdle;
      return std::nullopt;
    }
    if (count_ == kIdle) return std::nullopt;
    if (count_ < 3) {
      bytes_[count_++] = word.value();
      return std::nullopt;
    }
    count_ = kIdle;
    if (static_cast<std::uint8_t>(bytes_[0] + bytes_[1] + bytes_[2]) != word.value())
      return std::nullopt;
    return Command{bytes_[0], bytes_[1], bytes_[2]};
  }

 private:
  static constexpr int kIdle = -1;
  int count_ = kIdle;
  std::uint8_t bytes_[3] = {};
};

// Follows the identity queries heard on the bus, for the displays that answer them.
class IdentityQueries {
 public:
  // The channel or address a query asks for, once its data word has been heard.
  std::optional<int> hear(BusWord word) {
    const bool asked = awaitingAddress_ && word.isData();
    awaitingAddress_ = word.isCommand(command::kIdentity);
    if (!asked) return std::nullopt;
    return word.value();
  }

 private:
  bool awaitingAddress_ = false;
};

// A device of the virtual boat that talks on the wire without a UART of its own: it sends
// bus words back to back, each frame as soon as the one before has left.
class WireSender : public WireNode {
 public:
  WireSender(Wire& wire, std::uint32_t baud) : wire_(wire), baud_(baud) { wire_.attach(this); }
  ~WireSender() override { wire_.detach(this); }

  WireSender(const WireSender&) = delete;
  WireSender& operator=(const WireSender&) = delete;

  void onTransmitComplete() override {
    sending_ = !outgoing_.empty();
    if (!sending_) return;
    wire_.transmit(this, outgoing_.front());
    outgoing_.pop_front();
  }

 protected:
  void send(std::initializer_list<BusWord> words) {
    for (const BusWord word : words) {
      WireSymbol symbol;
      symbol.value = word.value();
      symbol.parityBit = word.isCommand();
      symbol.baud = baud_;
      outgoing_.push_back(symbol);
    }
    if (!sending_) onTransmitComplete();
  }
  void sendIdentity(const Identity& identity) {
    send({BusWord::data(identity.id), BusWord::data(identity.version),
          BusWord::data(identity.bufferSize)});
  }
  void cancelSending() { outgoing_.clear(); }
  // The speed of the words sent from now on.
  void setBaud(std::uint32_t baud) { baud_ = baud; }
  Wire& wire() { return wire_; }

 private:
  Wire& wire_;
  std::uint32_t baud_;
  std::deque<WireSymbol> outgoing_;
  bool sending_ = false;
};

// A display of the boat at a fixed address: it answers its poll during a network enumeration
// with two data words, which lists it, and the identity queries of its address when it has an
// identity.
class SimDisplay final : public WireSender {
 public:
  SimDisplay(Wire& wire, std::uint32_t baud, int address,
             std::optional<Identity> identity = std::nullopt)
      : WireSender(wire, baud), address_(address), identity_(identity) {}

  void onSymbol(const WireSymbol& symbol) override {
    const BusWord word = BusWord::symbol(symbol.value, symbol.parityBit);
    if (identity_ && identityQueries_.hear(word) == address_) {
      sendIdentity(*identity_);
    } else if (word.isCommand(command::kEnumerationStart)) {
      enumerating_ = true;
    } else if (word.isCommand(command::kEnumerationEnd)) {
      enumerating_ = false;
    } else if (enumerating_ && word.isCommand(static_cast<std::uint8_t>(address_))) {
      send({BusWord::data(0), BusWord::data(0)});
    }
  }

  int address() const { return address_; }

 private:
  int address_;
  std::optional<Identity> identity_;
  IdentityQueries identityQueries_;
  bool enumerating_ = false;
};

// An instrument's talker channel: it answers the poll of its channel with its value, high
// byte first.
class SimTalker final : public WireSender {
 public:
  SimTalker(Wire& wire, std::uint32_t baud, int channel, std::uint16_t value)
      : WireSender(wire, baud), channel_(channel), value_(value) {}

  void onSymbol(const WireSymbol& symbol) override {
    if (BusWord::symbol(symbol.value, symbol.parityBit)
            .isCommand(static_cast<std::uint8_t>(channel_)))
      send({BusWord::data(value_ >> 8), BusWord::data(value_ & 0xFF)});
  }

  int channel() const { return channel_; }
  std::uint16_t value() const { return value_; }
  void setValue(std::uint16_t value) { value_ = value; }

 private:
  int channel_;
  std::uint16_t value_;
};

}  // namespace zelbus::sim
