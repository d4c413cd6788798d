#pragma once

#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dispatcher.h"

namespace zelbus {

enum class TThreadPriority {
  tpIdle,
  tpLowest,
  tpLower,
  tpNormal,
  tpHigher,
  tpHighest,
  tpTimeCritical
};

// A timer whose ticks come from a worker thread and run on the main thread: each tick the
// worker notes the time, has OnTimer run through the dispatcher and waits for it, then sleeps
// Interval minus the time the handler took, but at least 10 ms. An exception from OnTimer ends
// the worker. On a VirtualClock there is no thread: ticks are scheduled in virtual time and
// posted, with the same timing rule.
class TThreadTimer {
 public:
  static constexpr int kMinimumSleepMs = 10;

  TThreadTimer(Clock& clock, Dispatcher& dispatcher);
  ~TThreadTimer();

  TThreadTimer(const TThreadTimer&) = delete;
  TThreadTimer& operator=(const TThreadTimer&) = delete;

  bool Enabled() const { return enabled_; }
  // Enabling starts a worker unless one runs; disabling stops it before its next tick.
  void setEnabled(bool enabled);
  int Interval() const { return intervalMs_; }
  void setInterval(int ms);
  TThreadPriority ThreadPriority() const { return priority_; }
  void setThreadPriority(TThreadPriority priority) { priority_ = priority; }
  // Whether a worker is running (false again after OnTimer threw).
  bool running() const;

  std::function<void()> OnTimer;

  struct Worker;

 private:
  void start();
  void stop();
  void postVirtualTick(const std::shared_ptr<Worker>& worker);

  Clock& clock_;
  Dispatcher& dispatcher_;
  bool enabled_ = false;
  int intervalMs_ = 1000;
  TThreadPriority priority_ = TThreadPriority::tpNormal;
  std::shared_ptr<Worker> worker_;
  // Workers that were started, joined at destruction or once they have ended.
  std::vector<std::pair<std::shared_ptr<Worker>, std::thread>> threads_;
};

}  // namespace zelbus
