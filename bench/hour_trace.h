#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/virtual_clock.h"
#include "trace/zelbus_trace.h"

namespace zelbus::bench {

// One hour of a bus at 9600 baud under full load: a word every 1.146 ms, about 3.1 million
// words, in the master's pattern of a poll and two data words.
constexpr std::int64_t kWordsPerHour = 3'141'000;

inline void recordHour(TZelbusTrace& trace, VirtualClock& clock) {
  trace.SetRecording(true);
  std::int64_t elapsedUs = 0;
  for (std::int64_t i = 0; i < kWordsPerHour; ++i) {
    const std::uint16_t word = i % 3 == 0 ? static_cast<std::uint16_t>(0x100 + (i / 3) % 200 + 21)
                                          : static_cast<std::uint16_t>((i * 37) & 0xFF);
    trace.LogData(word);
    elapsedUs += 1146;
    if (elapsedUs >= 1000) {
      clock.sleepNs(elapsedUs / 1000 * 1'000'000);
      elapsedUs %= 1000;
    }
  }
  trace.SetRecording(false);
}

// The hour's file in `folder`, recorded on a virtual clock; its full name.
inline std::string recordHourFile(const std::string& folder) {
  std::filesystem::create_directories(folder);
  VirtualClock clock;
  TZelbusTrace trace(clock);
  trace.SetFolder(folder);
  recordHour(trace, clock);
  return trace.FileName;
}

}  // namespace zelbus::bench
