// A boat file of any content is read or refused with a BoatFileError, nothing else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sim/boat_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    zelbus::sim::parseBoat(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const zelbus::sim::BoatFileError&) {
  }
  return 0;
}
