#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "sim/wire.h"

namespace zelbus::sim {

// The bus master of the virtual boat, a display at address 1. It runs the bus cycle: it polls
// address 0, where a station without an address asks for one, then the displays it has given
// an address to, then its channels; and it lets each polled station finish talking before it
// polls the next.
class MasterDisplay final : public WireNode {
 public:
  struct Config {
    std::uint32_t baud = 9600;
    std::vector<int> channels;  // polled every cycle
    int cyclePauseMs = 20;
    // Frames of silence after which a polled station is taken to have finished.
    int replyFrames = 3;
  };

  enum class Step {
    kStopped,
    kPause,              // between two cycles
    kSending,            // waiting for the echo of its own symbols
    kListCreationReply,  // 0x100 sent: a station without address answers 0x00
    kListCreationFF,     // then 0xFF
    kAddressEcho,        // F4 00 00 h h sent: the station echoes h
    kDisplayPolled,      // a display may run its request now
    kChannelHigh,        // a channel's talker answers its value, high byte first
    kChannelLow,
    kQuiet,  // someone is talking: wait for silence
  };

  MasterDisplay(VirtualClock& clock, Wire& wire, Config config);
  ~MasterDisplay() override;

  void start();
  // Stops at once: the bus goes silent.
  void stop();
  bool running() const { return step_ != Step::kStopped; }
  Step step() const { return step_; }

  const std::vector<int>& displays() const { return displays_; }
  std::optional<std::uint16_t> channelValue(int channel) const;
  std::uint64_t cycles() const { return cycles_; }

  std::function<void(int address)> OnAddressAssigned;
  std::function<void(int channel, std::uint16_t value)> OnChannelValue;

  // WireNode
  void onSymbol(const WireSymbol& symbol) override;
  void onTransmitComplete() override;

 private:
  void send(std::initializer_list<std::uint16_t> words, Step after);
  void enter(Step step);
  void waitSilence(Step step);
  void onSilence();
  void nextPoll();
  void startCycle();
  int freeDisplayAddress() const;

  VirtualClock& clock_;
  Wire& wire_;
  Config config_;
  Step step_ = Step::kStopped;
  Step afterSending_ = Step::kStopped;
  int pendingEchoes_ = 0;
  std::deque<WireSymbol> outgoing_;  // sent back to back, one frame after the other
  std::uint64_t timerGeneration_ = 0;
  std::vector<int> cycle_;
  std::size_t cyclePosition_ = 0;
  int polled_ = 0;
  int offered_ = 0;
  std::uint8_t high_ = 0;
  std::vector<int> displays_;
  std::map<int, std::uint16_t> values_;
  std::uint64_t cycles_ = 0;
};

}  // namespace zelbus::sim
