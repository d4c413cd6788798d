#include <benchmark/benchmark.h>

#include <vector>

#include "link/zelbus_comm.h"
#include "link/zelbus_socket.h"
#include "sim/virtual_boat_ports.h"

namespace zelbus {
namespace {

// A block of bus traffic: an enumeration, polls with values, identity and sub-channel replies.
std::vector<std::uint8_t> trafficBlock() {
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
  return block;
}

// Bus words per second through the engine's receive handler on an open link: the warm-list
// watch, the three network grafcets and the spy event run; `listeners` endpoints on mixed
// channels follow their data and sub-channels. 115200 baud carries 10473 symbols a second.
void runDataReceived(benchmark::State& state, int listenerCount) {
  VirtualClock clock;
  Dispatcher dispatcher(clock);
  sim::VirtualBoatPorts ports(clock);
  TZelbusComm engine(clock, dispatcher, ports);
  engine.SetCommPort("sim:");
  engine.OpenLink();
  std::uint64_t spied = 0;
  engine.OnSpy = [&](TZelbusComm&, std::uint16_t) { ++spied; };
  std::vector<std::unique_ptr<TZelbusListener>> listeners;
  for (int i = 0; i < listenerCount; ++i) {
    auto listener = std::make_unique<TZelbusListener>();
    listener->SetChannel(21 + (i * 7) % 218);
    listener->setZelbusComm(&engine);
    listeners.push_back(std::move(listener));
  }
  const auto block = trafficBlock();
  for (auto _ : state) engine.DataReceived(block.data(), block.size());
  const double words = static_cast<double>(state.iterations()) * 512;
  state.SetItemsProcessed(static_cast<std::int64_t>(words));
  state.counters["times_115200_baud_rate"] =
      benchmark::Counter(words / 10473.0, benchmark::Counter::kIsRate);
  benchmark::DoNotOptimize(spied);
  for (auto& listener : listeners) listener->setZelbusComm(nullptr);
}

void BM_DataReceived(benchmark::State& state) {
  runDataReceived(state, 0);
}
void BM_DataReceived200Listeners(benchmark::State& state) {
  runDataReceived(state, 200);
}
BENCHMARK(BM_DataReceived200Listeners);
BENCHMARK(BM_DataReceived);

}  // namespace
}  // namespace zelbus
