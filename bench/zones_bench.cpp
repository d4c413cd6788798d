// Every zone of every instrument of the demo boat read as "Lire toutes les zones" reads them,
// on virtual time: the zones read per second of bus time, set against the most the wire could
// carry. A zone costs three sub-channel exchanges per word (the memory pointer written, read
// back, and the value read); an exchange is the master's poll of the PC, the PC's command,
// channel and code, and the two value bytes: six symbols of 11 bits (start, 8 data bits, the
// ninth bit, stop), 6.875 ms at 9600 baud, so 20.625 ms a word and at most 48.5 one-word zones
// per second. The PC speaks only when the master polls it, once per bus cycle, which the
// measured rate shows.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "database/database_json.h"
#include "database/language.h"
#include "diagnosis/zone_list.h"
#include "session/instrument_record.h"
#include "session/link_session.h"

namespace zelbus {
namespace {

constexpr double kBaud = 9600;
constexpr int kBitsPerSymbol = 11;
constexpr int kSymbolsPerExchange = 6;
constexpr int kExchangesPerWord = 3;

double exchangeSeconds() {
  return kSymbolsPerExchange * kBitsPerSymbol / kBaud;
}

TZelbusDB demoDatabase() {
  std::ifstream in(MAINTIX_DEMO_DATABASE_JSON, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return DatabaseFromJson(text.str());
}

void BM_ReadEveryZoneOfTheDemoBoat(benchmark::State& state) {
  const TZelbusDB database = demoDatabase();
  std::int64_t zones = 0, words = 0, failures = 0, wireNs = 0, pcPolls = 0;
  double busSeconds = 0;
  for (auto _ : state) {
    session::LinkSession session("sim:", false);
    session.open();
    session.listNetwork();
    TZelbusComm& engine = session.engine();
    engine.RaiseSubErrors = true;
    // The instruments as the network view holds them, found before the clock starts. The boat's
    // master display runs the bus cycle and has no memory to read.
    std::vector<std::unique_ptr<TDBInstrument>> instruments;
    for (const auto& [lead, instrument] : session.network().instruments()) {
      if (!instrument.station || !session.boat()->instrument(lead)) continue;
      instruments.push_back(std::make_unique<TDBInstrument>());
      session::findInstrument(engine, database, lead, *instruments.back());
    }
    bool reading = true;
    session.boat()->wire().addTap([&](std::int64_t, const sim::WireSymbol& symbol) {
      if (!reading) return;
      wireNs += sim::Wire::frameNs(symbol.baud, symbol.bits);
      // The master's poll of the PC's display address: once a bus cycle.
      pcPolls += symbol.parityBit && symbol.value == engine.DisplayChannel();
    });
    const ConversionContext context{session.clock(), DisplayUnits{}, language::kFrench};
    BusZoneMemoryOpener opener(engine);
    const std::int64_t start = session.clock().monotonicNs();
    for (const auto& instrument : instruments) {
      ZoneList list(instrument.get());
      const ZoneLoopResult result = list.ReadZones(opener, context, std::nullopt, false, {});
      zones += result.done;
      failures += result.spyFailures + result.subFailures;
      for (const ZoneRow& row : list.Rows()) words += row.zone->Length;
    }
    busSeconds += static_cast<double>(session.clock().monotonicNs() - start) / 1e9;
    reading = false;
    engine.CloseLink();
  }
  if (failures > 0) state.SkipWithError("zones failed");
  state.counters["zones"] = static_cast<double>(zones);
  state.counters["bus_seconds"] = busSeconds;
  state.counters["zones_per_bus_second"] = static_cast<double>(zones) / busSeconds;
  // The wire's limit for the same zones, every exchange back to back.
  state.counters["wire_limit_zones_per_second"] =
      static_cast<double>(zones) /
      (static_cast<double>(words) * kExchangesPerWord * exchangeSeconds());
  state.counters["bus_cycle_ms"] = busSeconds * 1000 / static_cast<double>(pcPolls);
  state.counters["cycles_per_exchange"] =
      static_cast<double>(pcPolls) / static_cast<double>(words * kExchangesPerWord);
  // The share of the bus time during which a symbol crossed the wire.
  state.counters["wire_busy_share"] = static_cast<double>(wireNs) / 1e9 / busSeconds;
}
BENCHMARK(BM_ReadEveryZoneOfTheDemoBoat)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace zelbus
