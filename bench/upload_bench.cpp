#include <benchmark/benchmark.h>

#include "firmware/image_file.h"
#include "firmware/ozm_flash_file.h"
#include "firmware/ozm_writer.h"
#include "firmware/program_image.h"
#include "link/zelbus_comm.h"
#include "sim/boat_file.h"
#include "sim/virtual_boat_ports.h"

#include <unistd.h>
#include <filesystem>

namespace zelbus {
namespace {

constexpr std::uint32_t kImageSize = 256 * 1024;

// A whole-program upload of a 256 KiB image at 115200 baud to an instrument whose buffer takes
// 250 bytes, on virtual time. From the start to the wake-up wait, the upload's duration is set
// against the wire time of the symbols that crossed the bus (11 bits each at their speed):
// wire_ratio - 1 is the share of the engine's and the instrument's own waits.
void BM_UploadWholeProgram(benchmark::State& state) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("upload_bench_" + std::to_string(getpid()) + ".ozm");
  {
    std::vector<std::uint8_t> bytes(kImageSize);
    std::uint32_t x = 0x12345678;
    for (auto& byte : bytes) {
      x = x * 1664525 + 1013904223;
      byte = static_cast<std::uint8_t>(x >> 24);
      if (byte == 0xFF) byte = 0x7F;  // no erased bytes to pass over
    }
    ProgramImage image;
    image.Add(0, bytes);
    OzmHeader header;
    header.Identifier = 12;
    header.Version = "2.0";
    header.Format = 0;
    WriteOzmFile(file.string(), header, MakeRecordLines(image, 0));
  }
  TOZMFlashFile container;
  container.LoadProgram(file.string());
  std::filesystem::remove(file);

  double ratio = 0;
  double seconds = 0;
  for (auto _ : state) {
    VirtualClock clock;
    Dispatcher dispatcher(clock);
    sim::VirtualBoatPorts ports(clock);
    sim::VirtualBoat& boat = ports.add("sim:bench", sim::parseBoat(R"({
      "master": {"identity": {"id": 1, "version": 23, "bufferSize": 64}},
      "instruments": [{"name": "Loch", "channels": [
        {"channel": 58, "identity": {"id": 12, "version": 18, "bufferSize": 250}}]}]})"));
    sim::BootLoader::Config config;
    config.zoneFirst = 0;
    config.zoneLast = kImageSize - 1;
    boat.instrument(58)->setBootLoader(config);
    TZelbusComm engine(clock, dispatcher, ports);
    engine.SetCommPort("sim:bench");
    engine.OpenLink();
    for (int i = 0; i < 3000; ++i) engine.PumpOnce();

    bool measuring = true;
    std::int64_t wireNs = 0;
    boat.wire().addTap([&](std::int64_t, const sim::WireSymbol& symbol) {
      if (measuring) wireNs += sim::Wire::frameNs(symbol.baud, symbol.bits);
    });
    const std::int64_t start = clock.monotonicNs();
    std::int64_t end = 0;
    engine.OnWakeWait = [&](TZelbusComm&) {
      if (!measuring) return;
      measuring = false;
      end = clock.monotonicNs();
    };
    if (!engine.UploadFirmware(FlashSlave{58, {12, 18, 250}}, container, 115200, true, true, 120)) {
      state.SkipWithError("upload failed");
      break;
    }
    ratio = static_cast<double>(end - start) / static_cast<double>(wireNs);
    seconds = static_cast<double>(end - start) / 1e9;
  }
  state.counters["wire_ratio"] = ratio;
  state.counters["virtual_seconds"] = seconds;
}
BENCHMARK(BM_UploadWholeProgram)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace zelbus
