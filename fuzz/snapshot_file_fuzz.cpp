// Any bytes read as a snapshot give a snapshot or a StreamError; a snapshot read is written
// back byte for byte the same after one more round.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "emulation/zelbus_recorder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zelbus::TZelbusRecorder recorder;
  zelbus::ValueReader reader({data, size});
  try {
    recorder.ReadSnapshot(reader);
  } catch (const zelbus::StreamError&) {
    return 0;
  }
  zelbus::ValueWriter first;
  recorder.WriteSnapshot(first);
  zelbus::TZelbusRecorder again;
  zelbus::ValueReader written(first.bytes());
  again.ReadSnapshot(written);
  zelbus::ValueWriter second;
  again.WriteSnapshot(second);
  if (second.bytes() != first.bytes()) std::abort();
  return 0;
}
