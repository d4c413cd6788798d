#pragma once

#include <chrono>
#include <cstdint>

namespace zelbus {

// The one source of time of the core. Nothing in the core reads the system clock or sleeps
// by itself: a RealClock serves the programs, a VirtualClock serves tests and simulations.
class Clock {
 public:
  using WallTime = std::chrono::system_clock::time_point;

  virtual ~Clock() = default;

  // Wall date-time, for time stamps that a user reads.
  virtual WallTime wallNow() = 0;
  // Monotonic time since an arbitrary origin, for deadlines and intervals.
  virtual std::int64_t monotonicNs() = 0;
  virtual void sleepNs(std::int64_t ns) = 0;

  std::int64_t monotonicMs() { return monotonicNs() / 1'000'000; }
  void sleepMs(std::int64_t ms) { sleepNs(ms * 1'000'000); }
};

class RealClock final : public Clock {
 public:
  WallTime wallNow() override;
  std::int64_t monotonicNs() override;
  void sleepNs(std::int64_t ns) override;
};

}  // namespace zelbus
