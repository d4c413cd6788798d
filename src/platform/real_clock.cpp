/*
 * Clock backed by the system: wall time from the system clock, monotonic nanoseconds from the
 * steady clock, real sleeps.
 */
#include "platform/clock.h"

#include <thread>

namespace zelbus {

Clock::WallTime RealClock::wallNow() {
  return std::chrono::system_clock::now();
}

std::int64_t RealClock::monotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void RealClock::sleepNs(std::int64_t ns) {
  // Zero or negative durations return at once.
  if (ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

}  // namespace zelbus
