/*
 * Times the bus trace on a recorded hour: recording it, loading it, reading two consecutive hours
 * as one set either into memory or streamed a line at a time, and changing a filter or searching a
 * view of the loaded lines. Recordings go into one folder under the system temporary directory.
 * hourFile and twoHourFiles record on their first call and keep the names for the rest of the
 * process. The two load benchmarks time a baseline in the same loop and report their ratio to it.
 */
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "hour_trace.h"
#include "platform/virtual_clock.h"
#include "trace/trace_set.h"
#include "trace/trace_view.h"
#include "trace/zelbus_trace.h"

namespace zelbus {
namespace {

using bench::kWordsPerHour;
using bench::recordHour;

std::string benchFolder() {
  return (std::filesystem::temp_directory_path() / "maintix-trace-bench").string();
}

// The hour's file, recorded once for the benchmarks that read it.
const std::string& hourFile() {
  // Recorded on the first call only, and every caller reaches it outside its timed loop.
  static const std::string path = bench::recordHourFile(benchFolder());
  return path;
}

void TraceRecord(benchmark::State& state) {
  // Every iteration writes a new hour's file into the shared folder; file_MB is the last one's
  // size.
  std::filesystem::create_directories(benchFolder());
  for (auto _ : state) {
    VirtualClock clock;
    TZelbusTrace trace(clock);
    trace.SetFolder(benchFolder());
    recordHour(trace, clock);
    state.counters["file_MB"] =
        static_cast<double>(std::filesystem::file_size(trace.FileName)) / (1024.0 * 1024.0);
  }
  // Items are bus words: 3 141 000 per iteration.
  state.SetItemsProcessed(state.iterations() * kWordsPerHour);
}
BENCHMARK(TraceRecord)->Unit(benchmark::kMillisecond)->Iterations(1);

// Loading against zlib alone inflating the same bytes into a buffer of the right size.
void TraceLoad(benchmark::State& state) {
  const std::string& path = hourFile();
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  VirtualClock clock;
  TZelbusTrace trace(clock);
  // A first load outside the timing gives the text size that sizes the inflate buffer.
  trace.LoadFile(path);
  const std::size_t textSize = trace.ViewLines.text().size();
  double loadSeconds = 0;
  double inflateSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    trace.LoadFile(path);
    loadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The buffer is allocated before start is taken again, so only uncompress is timed against the
    // load; its 16 spare bytes leave room beyond the text size.
    std::string text(textSize + 16, '\0');
    uLongf size = static_cast<uLongf>(text.size());
    start = std::chrono::steady_clock::now();
    uncompress(reinterpret_cast<Bytef*>(text.data()), &size,
               reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()));
    inflateSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(text.data());
  }
  // Above 1 the load is slower than inflating: 0.6 s against 0.2 s gives 3.
  state.counters["vs_inflate"] = loadSeconds / inflateSeconds;
  state.counters["lines"] = static_cast<double>(trace.ViewLines.size());
}
BENCHMARK(TraceLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

// Two consecutive hourly files, recorded once, given the second hour first.
const std::vector<std::string>& twoHourFiles() {
  static const std::vector<std::string> paths = [] {
    const std::string folder = benchFolder() + "/two_hours";
    // The folder is emptied first, so it holds only these two recordings.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    VirtualClock clock;
    TZelbusTrace trace(clock);
    trace.SetFolder(folder);
    recordHour(trace, clock);
    const std::string first = trace.FileName;
    // The second hour runs on the same clock and trace and starts where the first ended; FileName
    // then names the second file.
    recordHour(trace, clock);
    // The later file comes first in the list.
    return std::vector<std::string>{trace.FileName, first};
  }();
  return paths;
}

// Two hours read as one trace into memory, against loading the same files one after the other.
void TraceSetLoad(benchmark::State& state) {
  const std::vector<std::string>& paths = twoHourFiles();
  double setSeconds = 0;
  double filesSeconds = 0;
  std::size_t lines = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    // Building the set is timed with its load.
    trace::TraceSet set(paths);
    set.Load();
    setSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    lines = set.size();
    start = std::chrono::steady_clock::now();
    for (const std::string& path : paths) {
      // Each file gets its own clock and trace, as a separate open would.
      VirtualClock clock;
      TZelbusTrace trace(clock);
      trace.LoadFile(path);
      benchmark::DoNotOptimize(trace.ViewLines.size());
    }
    filesSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // Below 1 the set reads the two hours faster than two separate loads.
  state.counters["vs_files"] = setSeconds / filesSeconds;
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(TraceSetLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

// Two hours streamed a line at a time, as the command-line tool shows them.
void TraceSetStream(benchmark::State& state) {
  // The set is built once; only ReadLines is timed.
  const trace::TraceSet set(twoHourFiles());
  std::size_t lines = 0;
  for (auto _ : state) {
    // Reset so the counter holds one pass's line count.
    lines = 0;
    set.ReadLines([&lines](std::string_view) { ++lines; });
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(TraceSetStream)->Unit(benchmark::kMillisecond)->Iterations(3);

void TraceFilterChange(benchmark::State& state) {
  VirtualClock clock;
  TZelbusTrace trace(clock);
  trace.LoadFile(hourFile());
  trace::TraceView view(trace.ViewLines);
  bool checked = false;
  for (auto _ : state) {
    // Channel 0x15 is switched on and off in turn, so every Refresh follows a real change of the
    // filter.
    view.SetChecked(0x15, checked);
    view.Refresh();
    checked = !checked;
  }
}
BENCHMARK(TraceFilterChange)->Unit(benchmark::kMillisecond);

void TraceSearch(benchmark::State& state) {
  VirtualClock clock;
  TZelbusTrace trace(clock);
  trace.LoadFile(hourFile());
  const trace::TraceView view(trace.ViewLines);
  // Arg(1) runs the search matching case, Arg(0) ignoring it.
  const bool matchCase = state.range(0) != 0;
  // No channel of the recording is 0xFF: every line is searched.
  for (auto _ : state) benchmark::DoNotOptimize(view.FindNext("@01FF", {}, matchCase));
}
BENCHMARK(TraceSearch)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelbus
