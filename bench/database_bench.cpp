#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "database/language.h"
#include "database/zelbus_db.h"

namespace zelbus {
namespace {

// A large database: 2000 instruments of 100 spies, each with two names, a French and an English
// hint and a conversion script each way, as the instrument files of a full catalogue look.
TZelbusDB largeDatabase() {
  TZelbusDB database;
  for (int i = 0; i < 2000; ++i) {
    auto instrument = std::make_unique<TDBInstrument>();
    instrument->ID = static_cast<std::uint8_t>(i);
    instrument->Version = static_cast<std::uint8_t>(i / 256);
    instrument->Names = {{"Instrument de mesure " + std::to_string(i), language::kFrench},
                         {"Measuring instrument " + std::to_string(i), language::kEnglish}};
    instrument->ChannelList = {21, 22, 58, 60 + 256};
    for (int s = 0; s < 100; ++s) {
      auto spy = std::make_unique<TDBSpy>();
      spy->Address = 0x100 + 2 * s;
      spy->Length = 1 + s % 2;
      spy->Names = {{"Coefficient d'étalonnage " + std::to_string(s), language::kFrench},
                    {"Calibration factor " + std::to_string(s), language::kEnglish}};
      spy->Hints[0].Text = "Facteur appliqué à la mesure brute avant affichage.";
      spy->Hints[1].Text = "Factor applied to the raw reading before display.";
      spy->RawToDisp = "r := x / 100\r\ns := NumberToText(r, 2) + ' kn'";
      spy->DispToRaw = "x := ToInteger(r * 100)";
      spy->ResetMode = 1;
      spy->ResetValue = 1000;
      instrument->Spies.push_back(std::move(spy));
    }
    database.Instruments.push_back(std::move(instrument));
  }
  return database;
}

std::string benchFile() {
  return (std::filesystem::temp_directory_path() / "maintix-bench.tdb").string();
}

// The process's peak resident memory in MB, for the memory target.
double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void DbSave(benchmark::State& state) {
  const TZelbusDB database = largeDatabase();
  for (auto _ : state) database.SaveToFile(benchFile());
  state.counters["file_MB"] =
      static_cast<double>(std::filesystem::file_size(benchFile())) / (1024.0 * 1024.0);
  state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(DbSave)->Unit(benchmark::kMillisecond)->Iterations(3);

void DbLoad(benchmark::State& state) {
  largeDatabase().SaveToFile(benchFile());
  for (auto _ : state) {
    TZelbusDB database;
    database.LoadFromFile(benchFile());
    benchmark::DoNotOptimize(database.Instruments.data());
  }
  state.counters["peak_MB"] = peakMegabytes();
  std::filesystem::remove(benchFile());
}
BENCHMARK(DbLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace zelbus
