#pragma once

#include <string>

#include "emulation/zelbus_emulator.h"
#include "emulation/zelbus_recorder.h"

namespace zelbus {

// An emulator that plays a saved snapshot: the recorded network answers as it did.
class TZelbusPlayer final : public TZelbusEmulator {
 public:
  using TZelbusEmulator::TZelbusEmulator;

  // Loads the ".tss" file and takes the PC's address from it; returns that address (1 for a
  // snapshot taken with the PC as bus master).
  int LoadSnapshot(const std::string& path);
  TZelbusRecorder& recorder() { return recorder_; }

 private:
  void registerOpeningChannels() override;

  TZelbusRecorder recorder_;
};

}  // namespace zelbus
