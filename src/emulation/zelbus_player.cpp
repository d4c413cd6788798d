#include "emulation/zelbus_player.h"

namespace zelbus {

int TZelbusPlayer::LoadSnapshot(const std::string& path) {
  recorder_.LoadFromFile(path);
  OwnAddress = recorder_.OwnAddress;
  return OwnAddress;
}

void TZelbusPlayer::registerOpeningChannels() {
  if (!ownerIsMaster() && !recorder_.findChannel(address::kListCreation))
    createChannel(address::kListCreation);
  // The PC's own address comes back to it at list creation.
  for (const auto& [key, channel] : recorder_.snapshot()) {
    if (channel->Channel() == OwnAddress) continue;
    channel->External = true;
    channel->setEmulator(this);
  }
}

}  // namespace zelbus
