// Any byte string written to the port as a request stream, with any words on the bus, leaves
// the station sound: no out-of-bounds slot, queue or parameter access.
#include <cstddef>
#include <cstdint>
#include <span>

#include "sim/virtual_boat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelbus;
  VirtualClock clock;
  sim::Wire wire(clock);
  sim::SimBusPort port(clock, wire);
  BusStation& station = port.station();
  port.openInBusMode();

  // The first half is the request stream; the second half the words the other stations send,
  // two bytes each (value, then the ninth bit in the low bit).
  const std::size_t half = size / 2;
  station.write(std::span(data, half));
  for (std::size_t i = half; i + 1 < size; i += 2) {
    sim::WireSymbol symbol;
    symbol.value = data[i];
    symbol.parityBit = data[i + 1] & 1;
    port.uart().receive(symbol);
    clock.sleepMs(2);
  }
  clock.sleepMs(100);
  std::uint8_t buffer[256];
  while (station.read(buffer) > 0) {
  }
  for (int code = 201; code <= 217; ++code) station.escapeFunction(code);
  return 0;
}
