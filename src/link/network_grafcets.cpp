/*
 * Follows the master's enumeration and identity traffic word by word with separate step machines,
 * and fills the channel lists and identity cache that the constructor takes by reference. Each
 * machine keeps its own step counter and reads none of the others' state, so the caller feeds
 * every bus word to each machine it wants running. The installed-channel machine leaves step 0
 * only while FListingInstalledChannels is set (startListing) and the PC's display address is
 * nonzero. List entries are added with emplace, so a channel seen twice keeps its first value.
 */
#include "link/network_grafcets.h"

#include "link/link_settings.h"

namespace zelbus {

namespace {
// Highest channel that the installed-channel and identity machines accept.
constexpr int kLastListedChannel = 237;
}

// Fixed set of channels: 26, 33..42, 46, 53..57, 73, 74 and 185..187. They are still followed, but
// they are never added to the lists.
bool NetworkGrafcets::excludedChannel(int channel) {
  return channel == 26 || (channel >= 33 && channel <= 42) || channel == 46 ||
         (channel >= 53 && channel <= 57) || channel == 73 || channel == 74 ||
         (channel >= 185 && channel <= 187);
}

NetworkGrafcets::NetworkGrafcets(ChannelList& dispChannels, ChannelList& channels,
                                 ChannelList& channelValues, IdCache& idCache)
    : dispChannels_(dispChannels),
      channels_(channels),
      channelValues_(channelValues),
      idCache_(idCache) {}

// The setting is read at each call, so turning tracing on or off takes effect at once.
template <typename... Args>
void NetworkGrafcets::trace(fmt::format_string<Args...> format, Args&&... args) {
  if (linkSettings().TraceListCreation)
    Logger::debugOutput().log(0, 0, format, std::forward<Args>(args)...);
}

void NetworkGrafcets::ListDisplayChannels(BusWord word) {
  const int v = word.value();
  // display is a command word with a display address; beyond is any command word at or above the
  // first channel, which sends the machine back to step 0.
  const bool display = word.isCommand() && address::isDisplay(v);
  const bool beyond = word.isCommand() && v >= address::kFirstChannel;
  switch (displayStep_) {
    case 0:
      if (word.isCommand(command::kEnumerationStart)) displayStep_ = 10;
      return;
    case 10:
      if (display) {
        trace("ListDisplayChannels. Etape 10, Lo(RecValue) = {}", v);
        candidate_ = v;
        displayStep_ = 20;
      } else if (beyond) {
        trace("ListDisplayChannels. Etape retour à 0 (10-Lo(RecValue)={})", v);
        displayStep_ = 0;
      }
      return;
    // A data word after the poll moves to step 30; another display poll replaces the candidate
    // first.
    case 20:
      if (word.isData()) {
        displayStep_ = 30;
      } else if (display) {
        candidate_ = v;
      } else if (beyond) {
        trace("ListDisplayChannels. Etape retour à 0 (20-Lo(RecValue)={})", v);
        displayStep_ = 0;
      }
      return;
    // A second data word confirms the candidate, adds channelKey(address) -> address to the
    // display list and waits at step 10 for the next poll.
    case 30:
      if (word.isData()) {
        if (address::isDisplay(candidate_)) {
          trace("*** ListDisplayChannels. l'adresse {} à repondu aprés 1F0", candidate_);
          addChannel(dispChannels_, candidate_, candidate_);
        }
        trace("ListDisplayChannels. Etape retour à 10 (30)");
        displayStep_ = 10;
      } else if (display) {
        candidate_ = v;
        displayStep_ = 20;
      } else if (beyond) {
        trace("ListDisplayChannels. Etape retour à 0 (30-Lo(RecValue)={})", v);
        displayStep_ = 0;
      }
      return;
    default: displayStep_ = 0; return;
  }
}

void NetworkGrafcets::ListInstalledChannels(BusWord word, int displayChannel) {
  const int v = word.value();
  const bool listedChannel =
      word.isCommand() && v >= address::kFirstChannel && v <= kLastListedChannel;
  const bool end = word.isCommand(command::kEnumerationEnd);
  switch (FEnumNet) {
    case 0:
      if (!word.isCommand(command::kEnumerationStart)) return;
      trace("ListInstalledChannels - 1F0 vue par le grafcet, flag = {}, DispChannel = {}",
            static_cast<int>(FListingInstalledChannels), displayChannel);
      // With displayChannel 0 the machine stays at step 0 whatever the flag.
      if (FListingInstalledChannels && displayChannel != 0) {
        trace("ListInstalledChannels - 1F0 avec les conditions avance le grafcet");
        FEnumNet = 10;
      }
      return;
    case 10:
      // Once the listing has ended, step 10 ignores every word until startListing is called again.
      if (!FListingInstalledChannels) return;
      if (listedChannel) {
        trace("ListInstalledChannels - etape 10, avance à 20");
        channel_ = v;
        FEnumNet = 20;
      } else if (end) {
        // At the end command the listing stops, but the machine still moves to step 20 with
        // channel_ set to the end marker.
        trace("ListInstalledChannels - etape 10, avance à 20, FListingInstalledChannels=FALSE");
        FListingInstalledChannels = false;
        channel_ = command::kEnumerationEnd;
        FEnumNet = 20;
      }
      return;
    case 20:
      if (word.isData()) {
        trace("ListInstalledChannels - etape 20, avance à 30");
        high_ = word.value();
        FEnumNet = 30;
      } else if (listedChannel) {
        channel_ = v;
      } else if (end) {
        trace("ListInstalledChannels - etape 20, $EE atteint, FListingInstalledChannels=FALSE");
        channel_ = command::kEnumerationEnd;
        FListingInstalledChannels = false;
      } else {
        trace("ListInstalledChannels - etape 20, retour à 10");
        FEnumNet = 10;
      }
      return;
    case 30:
      if (word.isData()) {
        if (!excludedChannel(channel_)) {
          // The value is the first data byte shifted left 8 and combined with the second. For
          // example, on listed channel 50, data 0x01 then 0x2C gives "050" -> 300 in channelValues
          // and "050" -> 50 in channels.
          addChannel(channelValues_, channel_, high_ << 8 | word.value());
          addChannel(channels_, channel_, channel_);
        }
        FEnumNet = 10;
      } else if (listedChannel) {
        trace("ListInstalledChannels - etape 30, retour à 20");
        channel_ = v;
        FEnumNet = 20;
      } else if (end) {
        trace("ListInstalledChannels - etape 30, $EE atteint, FListingInstalledChannels=FALSE");
        channel_ = command::kEnumerationEnd;
        FListingInstalledChannels = false;
        FEnumNet = 20;
      } else {
        trace("ListInstalledChannels - etape 30, retour à 10");
        FEnumNet = 10;
      }
      return;
    default: FEnumNet = 0; return;
  }
}

void NetworkGrafcets::ListIdentities(BusWord word) {
  // Any command word after the identity command aborts the reply in progress and flags an error.
  // The fall-through to step 10 in the same call lets that word start a new reply if it is the
  // identity command.
  if (word.isCommand() && identityStep_ > 10) {
    identityError_ = true;
    identityStep_ = 10;
  }
  // Narrowed to a byte; every field of the reply is one byte.
  const std::uint8_t v = word.value();
  switch (identityStep_) {
    case 10:
      if (word.isCommand(command::kIdentity)) identityStep_ = 20;
      return;
    case 20:
      // Address 0, or the first display through 237. It indexes idCache_, whose 257 entries cover
      // every byte value.
      if (v == 0 || (v >= address::kFirstDisplay && v <= kLastListedChannel)) {
        identityChannel_ = v;
        identityStep_ = 30;
      } else {
        identityError_ = true;
        identityStep_ = 10;
      }
      return;
    case 30:
      identity_.id = v;
      identityStep_ = 40;
      return;
    case 40:
      identity_.version = v;
      identityStep_ = 50;
      return;
    case 50:
      identity_.bufferSize = v;
      // Cached only when all three bytes arrived; the entry for that address is overwritten by
      // each complete reply.
      idCache_[identityChannel_] = {true, identity_};
      identityError_ = false;
      identityStep_ = 10;
      return;
    default: identityStep_ = 10; return;
  }
}

bool NetworkGrafcets::WatchWarmList(BusWord word) {
  // Two steps. It waits for the enumeration start, then reports true at the first enumeration end
  // and waits again; every word in between is ignored.
  if (warmStep_ == 0) {
    if (word.isCommand(command::kEnumerationStart)) warmStep_ = 10;
    return false;
  }
  if (!word.isCommand(command::kEnumerationEnd)) return false;
  warmStep_ = 0;
  return true;
}

}  // namespace zelbus
