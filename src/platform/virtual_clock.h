#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "platform/clock.h"

namespace zelbus {

// Simulated time. Sleeping advances it and runs, in time order, the events scheduled up to
// the new time: this is how the virtual boat moves. A 59 s time-out takes microseconds and is
// exact. Single-threaded: only the thread that drives the simulation may use it.
class VirtualClock final : public Clock {
 public:
  using EventId = std::uint64_t;

  explicit VirtualClock(WallTime wallOrigin = WallTime{});

  WallTime wallNow() override;
  std::int64_t monotonicNs() override { return now_; }
  void sleepNs(std::int64_t ns) override;

  // Runs `action` when the time reaches `atNs` (at once on the next sleep if it already has).
  // Events due at the same time run in the order they were scheduled.
  EventId scheduleAt(std::int64_t atNs, std::function<void()> action);
  EventId scheduleAfter(std::int64_t delayNs, std::function<void()> action) {
    return scheduleAt(now_ + delayNs, std::move(action));
  }
  void cancel(EventId id);
  bool pending(EventId id) const;

  // Runs the events already due without advancing the time.
  void runDue() { advanceTo(now_); }

  // Paced, sleeping also waits in real time until the real time elapsed since pacing began
  // catches up with the simulated time: the simulation then runs at the speed of the world.
  void setPaced(bool paced);

 private:
  void advanceTo(std::int64_t target);

  WallTime wallOrigin_;
  std::int64_t now_ = 0;
  bool paced_ = false;
  std::chrono::steady_clock::time_point paceOrigin_;
  std::int64_t paceStartNs_ = 0;
  EventId nextId_ = 1;
  // Keyed by (time, id): ids grow, so equal times keep their scheduling order.
  std::map<std::pair<std::int64_t, EventId>, std::function<void()>> events_;
  std::map<EventId, std::int64_t> eventTimes_;
};

}  // namespace zelbus
