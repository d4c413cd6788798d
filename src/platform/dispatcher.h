#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "platform/clock.h"

namespace zelbus {

// Stands for the window-message queue of the main thread: any thread may post a closure, the
// main thread runs them in PumpOnce. Every wait of the core is a loop of PumpOnce against a
// deadline, so received data and timer ticks keep flowing while a request waits.
class Dispatcher {
 public:
  explicit Dispatcher(Clock& clock) : clock_(clock) {}

  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  Clock& clock() { return clock_; }

  // Thread-safe.
  void post(std::function<void()> item);

  // Runs one posted item, or sleeps 1 ms on the clock when none waits. Returns whether an
  // item ran.
  bool PumpOnce();
  // Runs every item posted so far; returns how many ran. Never sleeps.
  int drain();

  std::size_t pendingCount() const;

 private:
  bool runOne();

  Clock& clock_;
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> items_;
};

}  // namespace zelbus
