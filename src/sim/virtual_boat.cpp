/*
 * Builds a virtual boat from its description and finds its talkers and instruments by channel or
 * address.
 */
#include "sim/virtual_boat.h"

namespace zelbus::sim {

VirtualBoat::VirtualBoat(VirtualClock& clock, const BoatDescription& description)
    : clock_(clock),
      description_(description),
      wire_(clock),
      master_(clock, wire_, description.master) {
  // Every display, talker and instrument is built on the one wire at the description's single baud
  // rate, in the order the description lists them.
  for (const auto& display : description_.displays)
    displays_.push_back(
        std::make_unique<SimDisplay>(wire_, description_.baud, display.address, display.identity));
  for (const auto& talker : description_.talkers)
    talkers_.push_back(
        std::make_unique<SimTalker>(wire_, description_.baud, talker.channel, talker.value));
  for (const auto& instrument : description_.instruments)
    instruments_.push_back(std::make_unique<SimInstrument>(wire_, description_.baud, instrument));
  // The master starts only after every device has been built, so the devices already exist when
  // its poll cycle begins.
  if (description_.masterRunning) master_.start();
}

SimTalker* VirtualBoat::talker(int channel) {
  // The first talker in description order whose channel matches wins; null when none matches.
  for (auto& talker : talkers_)
    if (talker->channel() == channel) return talker.get();
  return nullptr;
}

SimInstrument* VirtualBoat::instrument(int address) {
  // Ownership is the instrument's own test; the first owner in description order wins, and null
  // means no instrument claims the address.
  for (auto& instrument : instruments_)
    if (instrument->owns(address)) return instrument.get();
  return nullptr;
}

}  // namespace zelbus::sim
