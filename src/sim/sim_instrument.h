#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bus/sub_channels.h"
#include "sim/boot_loader.h"
#include "sim/wire_sender.h"

namespace zelbus::sim {

// A data word that moves with the virtual time, from min to max over periodMs: a triangle goes
// up and comes back down (a speed that varies), a sawtooth goes up and wraps from max back to
// min (a heading that turns).
struct Wave {
  enum class Shape { kTriangle, kSawtooth };

  std::uint16_t min = 0;
  std::uint16_t max = 0;
  std::int64_t periodMs = 1;
  Shape shape = Shape::kTriangle;

  std::uint16_t at(std::int64_t ms) const;

  bool operator==(const Wave&) const = default;
};

// An instrument of the boat. Each of its channels answers the master's poll with its data
// word; each channel or display address answers identity queries and sub-channel reads and
// writes, within what the sub-channel table allows there. Its channels share one memory,
// reached through the memory pointer and memory value sub-channels. A standby network
// command aimed at another station puts it to sleep: asleep, it answers nothing, until the bus
// has been quiet for the standby's seconds.
class SimInstrument final : public WireSender {
 public:
  // One of its bus addresses: a data channel (21..238) or a display address (2..20). A display
  // address has no data word; it answers its poll during an enumeration, which lists it.
  struct Channel {
    int address = 0;
    std::optional<Identity> identity;
    std::uint16_t value = 0;
    std::optional<Wave> wave;  // when set, the data word follows it instead of `value`
    std::array<std::uint16_t, sub_channel::kCount> subChannels{};

    bool operator==(const Channel&) const = default;
  };

  struct Config {
    std::string name;
    std::vector<Channel> channels;
    std::map<std::uint16_t, std::uint16_t> memory;  // absent words read 0

    bool operator==(const Config&) const = default;
  };

  // The network command (p2) that puts the other instruments to sleep for p3 seconds.
  static constexpr std::uint8_t kStandby = 25;

  SimInstrument(Wire& wire, std::uint32_t baud, Config config);

  const std::string& name() const { return config_.name; }
  bool owns(int address) const { return find(address) != nullptr; }
  const std::vector<Channel>& channels() const { return config_.channels; }

  // The data word of a channel at the present virtual time.
  std::uint16_t value(int channel) const;
  // Makes the data word of a channel constant.
  void setValue(int channel, std::uint16_t value);
  // From now on a channel leaves one request in `oneIn` unanswered (its polls and its
  // sub-channel reads), as a station with a bad contact does; 0 makes it answer every one again.
  void loseReplies(int channel, int oneIn);
  std::uint16_t subChannel(int address, int index) const;
  std::uint16_t memory(std::uint16_t address) const;
  bool asleep() const;
  // In its boot loader, after 0x1F2 and one of its channels: it answers addressed data frames.
  bool downloading() const { return downloading_; }
  // The boot loader of the last download mode; none before the first.
  BootLoader* bootLoader() { return bootLoader_ ? &*bootLoader_ : nullptr; }
  // Gives it a boot loader of this program zone and sectors, with its flash erased.
  BootLoader& setBootLoader(const BootLoader::Config& config) {
    return bootLoader_.emplace(config);
  }

  void onSymbol(const WireSymbol& symbol) override;

 private:
  // Where the instrument stands in a request it is following.
  enum class Step {
    kIdle,
    kIdentityAddress,
    kReadAddress,
    kReadCode,
    kWriteAddress,
    kWriteCode,
    kWriteHigh,
    kWriteLow,
    kNetworkParameters,  // p1 (the station aimed at), p2 (the command), p3
    kNetworkSum,
    kDownloadAddress,
  };

  const Channel* find(int address) const;
  Channel* find(int address);
  void onCommand(std::uint8_t code);
  // Counts a request of the channel; true when it goes unanswered.
  bool replyLost(int channel);
  void onData(std::uint8_t byte);
  std::uint16_t readSubChannel(const Channel& channel, int index) const;
  void writeSubChannel(Channel& channel, int index, std::uint16_t value);
  void networkCommand();
  // Collects an addressed data frame in download mode and answers it.
  void onFrameByte(std::uint8_t byte);
  void sendFrameBytes(const std::vector<std::uint8_t>& bytes);
  std::int64_t nowMs() const;

  VirtualClock& clock_;
  Config config_;
  Step step_ = Step::kIdle;
  bool enumerating_ = false;
  int address_ = 0;  // the channel or address a request names
  int index_ = 0;
  std::uint8_t high_ = 0;
  std::array<std::uint8_t, 3> network_{};
  std::size_t networkCount_ = 0;
  std::int64_t asleepUntilMs_ = 0;
  std::int64_t standbyMs_ = 0;
  bool downloading_ = false;
  std::optional<BootLoader> bootLoader_;
  // The bus speed it starts at, and returns to when its boot loader restarts it.
  std::uint32_t busBaud_;
  std::vector<std::uint8_t> frame_;
  // The channels that lose replies: one poll in `oneIn`, and the polls heard since the last loss.
  struct ReplyLoss {
    int oneIn = 0;
    int polls = 0;
  };
  std::map<int, ReplyLoss> replyLosses_;
  // Its own words still to come back from the wire, which are no frame of the PC's.
  std::size_t ownEcho_ = 0;
};

}  // namespace zelbus::sim
