#pragma once

#include <cstdint>
#include <functional>

#include "bus/bus_word.h"
#include "link/link_types.h"
#include "platform/logger.h"

namespace zelbus {

// The passive step machines that follow the master's network enumeration (0x1F0 ... 0x1EE)
// and the identity replies on the bus, and build the engine's picture of the network.
class NetworkGrafcets {
 public:
  // Channels that an enumeration never lists.
  static bool excludedChannel(int channel);

  NetworkGrafcets(ChannelList& dispChannels, ChannelList& channels, ChannelList& channelValues,
                  IdCache& idCache);

  // Display grafcet: a display is listed when its poll is followed by two data words.
  void ListDisplayChannels(BusWord word);
  // Installed-channel grafcet: a channel is listed when its command word is followed by two
  // data words, the first the high byte of its value. `displayChannel` is the PC's address.
  void ListInstalledChannels(BusWord word, int displayChannel);
  // Identity grafcet: every identity reply on the bus is cached, whoever asked for it.
  void ListIdentities(BusWord word);
  // Warm-list watch: true when a bus-wide enumeration has just ended.
  bool WatchWarmList(BusWord word);

  void resetDisplayStep() { displayStep_ = 0; }
  void resetIdentityStep() {
    identityStep_ = 10;
    identityError_ = false;
  }
  // Starts following a listing: FEnumNet := 0, FListingInstalledChannels := true.
  void startListing() {
    FEnumNet = 0;
    FListingInstalledChannels = true;
  }

  bool FListingInstalledChannels = false;
  int FEnumNet = 0;

  int displayStep() const { return displayStep_; }
  int identityStep() const { return identityStep_; }

 private:
  template <typename... Args>
  void trace(fmt::format_string<Args...> format, Args&&... args);

  ChannelList& dispChannels_;
  ChannelList& channels_;
  ChannelList& channelValues_;
  IdCache& idCache_;

  int displayStep_ = 0;
  int candidate_ = 0;
  int channel_ = 0;
  std::uint8_t high_ = 0;
  int identityStep_ = 10;
  int identityChannel_ = 0;
  Identity identity_;
  bool identityError_ = false;
  int warmStep_ = 0;
};

}  // namespace zelbus
