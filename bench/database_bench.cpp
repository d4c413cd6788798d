/*
 * Times saving and loading the large database through one file in the system temporary folder, and
 * reports the file's size and the process's peak resident memory. DbSave builds the database once,
 * outside the timed loop, and overwrites the same file on each iteration. DbLoad writes that file
 * once, loads it into a new database on each iteration, then removes it. The peak is read after
 * timing, so it covers everything the process has held so far, earlier benchmarks included.
 */
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "large_database.h"

namespace zelbus {
namespace {

std::string benchFile() {
  return (std::filesystem::temp_directory_path() / "maintix-bench.tdb").string();
}

// The process's peak resident memory in MB, for the memory target.
double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // On Linux ru_maxrss counts kilobytes, so 204800 becomes 200 MB.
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
