#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/clock.h"

namespace zelbus {

// Stands for the window-message queue of the main thread: any thread may post a closure, the
// main thread runs them in PumpOnce. Every wait of the core is a loop of PumpOnce against a
// deadline, so received data and timer ticks keep flowing while a request waits.
//
// Meeting a GUI event loop: the wake-up hook tells the front end that work was posted (it
// queues a drain on its own thread, so posted work runs without polling), and the idle step
// lets the front end process its own events each time a wait finds nothing to run.
//
// Re-entrancy rule for front ends: while a core wait pumps, the idle step may deliver clicks,
// timers and other events of the front end; none of them may call into the engine that waits
// (no new request, no close, no destruction). A front end suspends its actions, or detaches its
// re-entrant handlers, for the length of every operation that waits on the bus.
class Dispatcher {
 public:
  // The rest a wait takes on the clock when nothing is left to run.
  static constexpr std::int64_t kIdleRestMs = 1;

  explicit Dispatcher(Clock& clock) : clock_(clock) {}

  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  Clock& clock() { return clock_; }

  // Thread-safe. Calls the wake-up hook, outside the lock, once the item is queued.
  void post(std::function<void()> item);
  // Set on the main thread before any thread posts. The hook runs on the posting thread.
  void setWakeUp(std::function<void()> hook) { wakeUp_ = std::move(hook); }
  // Runs on the main thread when a pump finds nothing to run, before the idle rest.
  void setIdleStep(std::function<void()> step) { idleStep_ = std::move(step); }

  // Runs one posted item; when none waits, runs the idle step and rests kIdleRestMs on the
  // clock. Returns whether an item ran.
  bool PumpOnce();
  // Runs every item posted so far; when none was, runs the idle step and rests. Returns how
  // many ran.
  int PumpAll();
  // Pumps until `ms` milliseconds have passed on the clock: a pause that keeps the core alive.
  void PumpFor(std::int64_t ms);
  // Runs every item posted so far; returns how many ran. Never rests.
  int drain();
  // Runs the idle step and rests kIdleRestMs on the clock.
  void Idle();

  std::size_t pendingCount() const;

 private:
  bool runOne();

  Clock& clock_;
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> items_;
  std::function<void()> wakeUp_;
  std::function<void()> idleStep_;
};

}  // namespace zelbus
