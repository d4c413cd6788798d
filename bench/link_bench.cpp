#include <benchmark/benchmark.h>

#include <vector>

#include "link/zelbus_comm.h"
#include "sim/virtual_boat_ports.h"

namespace zelbus {
namespace {

// Bus words per second through the engine's receive handler on an open link: the warm-list
// watch, the three network grafcets, the spy event and the endpoints' parsers all run.
void BM_DataReceived(benchmark::State& state) {
  VirtualClock clock;
  Dispatcher dispatcher(clock);
  sim::VirtualBoatPorts ports(clock);
  TZelbusComm engine(clock, dispatcher, ports);
  engine.SetCommPort("sim:");
  engine.OpenLink();
  std::uint64_t spied = 0;
  engine.OnSpy = [&](TZelbusComm&, std::uint16_t) { ++spied; };

  // A block of bus traffic: an enumeration, polls with values, identity and sub-channel replies.
  const std::uint16_t traffic[] = {0x1F0, 0x102, 0x000, 0x000, 0x103, 0x000, 0x000, 0x115,
                                   0x004, 0x0D2, 0x14E, 0x013, 0x088, 0x1EE, 0x105, 0x1F1,
                                   0x016, 0x02D, 0x0A5, 0x03C, 0x105, 0x1FC, 0x03A, 0x051,
                                   0x012, 0x034, 0x164, 0x000, 0x02A, 0x196, 0x100, 0x13A};
  std::vector<std::uint8_t> block;
  while (block.size() < 1024)
    for (auto word : traffic) {
      block.push_back(word & 0xFF);
      block.push_back(word >> 8);
    }
  block.resize(1024);

  for (auto _ : state) engine.DataReceived(block.data(), block.size());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 512);
  benchmark::DoNotOptimize(spied);
  // 115200 baud carries 10473 symbols a second (11 bits each).
  state.counters["times_115200_baud_rate"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 512 / 10473.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DataReceived);

}  // namespace
}  // namespace zelbus
