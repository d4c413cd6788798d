#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "sim/wire_sender.h"

namespace zelbus::sim {

// The bus master of the virtual boat, a display at address 1. It runs the bus cycle: it polls
// address 0, where a station without an address asks for one, then the displays, then the
// channels, and it lets each polled station finish talking before it polls the next. When it
// has given a station an address it runs a network enumeration: 0x1F0, a poll of every
// display address and of every channel, 0x1EE. With an identity, it answers the identity
// queries of address 1 while it runs.
class MasterDisplay final : public WireSender {
 public:
  struct Config {
    std::uint32_t baud = 9600;
    std::vector<int> displays;  // displays of the boat at fixed addresses
    std::vector<int> channels;  // polled every cycle
    int cyclePauseMs = 20;
    // Frames of silence after which a polled station is taken to have finished.
    int replyFrames = 3;
    std::optional<Identity> identity;
    // A burst of data words 0 silences it for good, so that a PC can become the master.
    bool silenceable = true;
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

  // The network command that puts the network to sleep for its parameter's seconds.
  static constexpr std::uint8_t kStandby = 25;

  void start();
  // Stops at once: the bus goes silent.
  void stop();
  bool running() const { return step_ != Step::kStopped; }
  bool silenced() const { return silenced_; }
  Step step() const { return step_; }

  // Addresses given to stations through address 0.
  const std::vector<int>& assignedDisplays() const { return assigned_; }
  std::optional<std::uint16_t> channelValue(int channel) const;
  std::uint64_t cycles() const { return cycles_; }
  std::uint64_t enumerations() const { return enumerations_; }

  std::function<void(int address)> OnAddressAssigned;
  std::function<void(int channel, std::uint16_t value)> OnChannelValue;

  void onSymbol(const WireSymbol& symbol) override;

 private:
  // A cycle entry: a bus address to poll, or a command word to announce.
  struct Poll {
    int address;
    bool announcement;
  };

  void sendWords(std::initializer_list<BusWord> words, Step after);
  void enter(Step step);
  void waitSilence(Step step);
  void nextPoll();
  void startCycle();
  void planEnumeration();
  int freeDisplayAddress() const;
  bool polledEveryCycle(int channel) const;
  bool addressTaken(int address) const;

  VirtualClock& clock_;
  Config config_;
  Step step_ = Step::kStopped;
  Step afterSending_ = Step::kStopped;
  int pendingEchoes_ = 0;
  // The one pending timer: cancelled on every step change and when the master goes away.
  VirtualClock::EventId timer_ = 0;
  std::vector<Poll> cycle_;
  std::size_t cyclePosition_ = 0;
  bool enumerationDue_ = false;
  int polled_ = 0;
  int offered_ = 0;
  std::uint8_t high_ = 0;
  std::vector<int> assigned_;
  std::map<int, std::uint16_t> values_;
  std::set<int> discovered_;  // channels that answered a poll
  int sweep_ = address::kFirstChannel;
  std::uint64_t cycles_ = 0;
  std::uint64_t enumerations_ = 0;
  IdentityQueries identityQueries_;
  NetworkCommands networkCommands_;
  void wakeUp();
  // The end of a network standby, when the cycle starts again; the standby's length while it
  // lasts.
  VirtualClock::EventId wakeUp_ = 0;
  std::int64_t standbyNs_ = 0;
  int zeroRun_ = 0;
  bool silenced_ = false;
};

}  // namespace zelbus::sim
