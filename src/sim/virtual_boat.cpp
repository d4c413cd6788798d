#include "sim/virtual_boat.h"

namespace zelbus::sim {

VirtualBoat::VirtualBoat(VirtualClock& clock, const BoatDescription& description)
    : clock_(clock),
      description_(description),
      wire_(clock),
      master_(clock, wire_, description.master) {
  for (int address : description_.master.displays)
    displays_.push_back(std::make_unique<SimDisplay>(wire_, description_.baud, address));
  for (const auto& talker : description_.talkers)
    talkers_.push_back(
        std::make_unique<SimTalker>(wire_, description_.baud, talker.channel, talker.value));
  if (description_.masterRunning) master_.start();
}

SimTalker* VirtualBoat::talker(int channel) {
  for (auto& talker : talkers_)
    if (talker->channel() == channel) return talker.get();
  return nullptr;
}

}  // namespace zelbus::sim
