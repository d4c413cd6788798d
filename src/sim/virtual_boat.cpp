#include "sim/virtual_boat.h"

namespace zelbus::sim {

VirtualBoat::VirtualBoat(VirtualClock& clock, const BoatDescription& description)
    : clock_(clock),
      description_(description),
      wire_(clock),
      master_(clock, wire_, description.master) {
  if (description_.masterRunning) master_.start();
}

}  // namespace zelbus::sim
