#include <benchmark/benchmark.h>

#include <vector>

#include "bus/request_stream.h"
#include "sim/virtual_boat.h"

namespace zelbus {
namespace {

sim::WireSymbol symbolOf(std::uint16_t raw) {
  sim::WireSymbol symbol;
  symbol.value = raw & 0xFF;
  symbol.parityBit = raw & 0x100;
  return symbol;
}

// A master's cycle as the PC's station hears it: polls of other displays and channels with
// their values, a sub-channel read between two other stations, an identity exchange.
std::vector<sim::WireSymbol> busTraffic() {
  const std::uint16_t cycle[] = {0x101, 0x103, 0x115, 0x012, 0x034, 0x13A, 0x003, 0x0E8,
                                 0x14E, 0x001, 0x002, 0x103, 0x1FC, 0x04E, 0x051, 0x012,
                                 0x034, 0x104, 0x1F1, 0x04E, 0x02D, 0x012, 0x03C, 0x196,
                                 0x0AA, 0x055, 0x1F0, 0x102, 0x000, 0x000, 0x1EE, 0x164};
  std::vector<sim::WireSymbol> symbols;
  for (auto raw : cycle) symbols.push_back(symbolOf(raw));
  return symbols;
}

// The station's cost per received symbol: the UART's interrupt, the line status and data
// reads, the rebuilding of the ninth bit, both machines and the receive queue, with the
// program reading the queue as it goes.
void BM_StationReceiveSymbol(benchmark::State& state) {
  VirtualClock clock;
  sim::Wire wire(clock);
  sim::SimBusPort port(clock, wire);
  BusStation& station = port.station();
  port.openInBusMode();
  const auto symbols = busTraffic();
  std::vector<std::uint8_t> buffer(1024);

  std::int64_t processed = 0;
  for (auto _ : state) {
    for (const auto& symbol : symbols) port.uart().receive(symbol);
    processed += static_cast<std::int64_t>(symbols.size());
    if (station.receivedCount() > 2048) station.read(buffer);
  }
  state.SetItemsProcessed(processed);
  if (station.takeErrors() != 0) state.SkipWithError("receive queue overflow");
}
BENCHMARK(BM_StationReceiveSymbol);

// The whole virtual boat for one second of bus time: master, wire, the PC's UART and station,
// with the station answering for a talker channel. Items are symbols on the wire.
void BM_StationOnVirtualBoat(benchmark::State& state) {
  std::int64_t symbols = 0;
  for (auto _ : state) {
    VirtualClock clock;
    sim::VirtualBoat boat(clock, sim::parseBoat(sim::demoBoatJson()));
    auto port = boat.plugPort();
    BusStation& station = port->station();
    station.open();
    station.setState(ControlBlock{});
    station.escapeFunction(escape::kStartBusMode);
    std::array<std::uint16_t, RequestStream::kTalkerSubChannels> subChannels{};
    station.write(RequestStream::talkerRegistration(58, 0x03E8, subChannels).bytes());
    std::vector<std::uint8_t> buffer(1024);
    for (int ms = 0; ms < 1000; ++ms) {
      clock.sleepMs(1);
      station.read(buffer);
    }
    symbols += static_cast<std::int64_t>(boat.wire().symbolsDelivered());
  }
  state.SetItemsProcessed(symbols);
}
BENCHMARK(BM_StationOnVirtualBoat)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelbus
