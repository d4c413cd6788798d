#pragma once

#include "bus/bus_word.h"

namespace zelbus {

// A party that follows every bus word an engine receives and must know the PC's bus address:
// the snapshot recorder.
class BusRecorder {
 public:
  virtual ~BusRecorder() = default;
  // May raise on a word the recorder refuses; the engine reports it and goes on.
  virtual void ObserveWord(BusWord word) = 0;
  virtual void setOwnAddress(int address) = 0;
};

}  // namespace zelbus
