#include "platform/thread_timer.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/virtual_clock.h"

namespace zelbus {

struct TThreadTimer::Worker {
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;      // set by the timer; tested before each tick
  bool tickDone = false;  // the main thread has run the tick the worker waits for
  bool tickFailed = false;
  std::atomic<bool> finished = false;
  std::atomic<int> intervalMs = 0;
  VirtualClock::EventId event = 0;
};

namespace {

// Only the top priority maps onto the real-time scheduler; without the right to use it the
// thread keeps the normal policy, which is still correct, only later under load.
void applyPriority(std::thread& thread, TThreadPriority priority) {
  if (priority != TThreadPriority::tpTimeCritical) return;
  sched_param param{};
  param.sched_priority = sched_get_priority_max(SCHED_FIFO);
  pthread_setschedparam(thread.native_handle(), SCHED_FIFO, &param);
}

std::int64_t nextSleepMs(int intervalMs, std::int64_t handlerMs) {
  return std::max<std::int64_t>(TThreadTimer::kMinimumSleepMs, intervalMs - handlerMs);
}

}  // namespace

TThreadTimer::TThreadTimer(Clock& clock, Dispatcher& dispatcher)
    : clock_(clock), dispatcher_(dispatcher) {}

TThreadTimer::~TThreadTimer() {
  stop();
  for (auto& [worker, thread] : threads_) thread.join();
}

void TThreadTimer::setInterval(int ms) {
  intervalMs_ = ms;
  if (worker_) worker_->intervalMs = ms;
}

bool TThreadTimer::running() const {
  return worker_ && !worker_->finished;
}

void TThreadTimer::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (enabled) {
    if (!running()) start();
  } else {
    stop();
  }
}

void TThreadTimer::stop() {
  if (!worker_) return;
  {
    std::lock_guard lock(worker_->mutex);
    worker_->stop = true;
  }
  worker_->wake.notify_all();
  if (auto* virtualClock = dynamic_cast<VirtualClock*>(&clock_))
    virtualClock->cancel(worker_->event);
  worker_.reset();
}

void TThreadTimer::start() {
  stop();
  auto worker = std::make_shared<Worker>();
  worker->intervalMs = intervalMs_;
  worker_ = worker;

  if (dynamic_cast<VirtualClock*>(&clock_)) {
    postVirtualTick(worker);
    return;
  }

  std::thread thread([this, worker] {
    for (;;) {
      {
        std::lock_guard lock(worker->mutex);
        if (worker->stop) break;
        worker->tickDone = false;
      }
      const std::int64_t started = clock_.monotonicMs();
      // The tick runs on the main thread; the worker waits for it, as a synchronised call.
      dispatcher_.post([this, worker] {
        {
          std::lock_guard lock(worker->mutex);
          if (worker->stop) return;  // the timer may be gone: touch nothing of it
        }
        bool failed = false;
        try {
          if (OnTimer) OnTimer();
        } catch (...) {
          failed = true;
        }
        {
          std::lock_guard lock(worker->mutex);
          worker->tickDone = true;
          worker->tickFailed = failed;
        }
        worker->wake.notify_all();
      });
      std::unique_lock lock(worker->mutex);
      worker->wake.wait(lock, [&] { return worker->tickDone || worker->stop; });
      if (worker->stop || worker->tickFailed) break;
      const auto sleepMs = nextSleepMs(worker->intervalMs, clock_.monotonicMs() - started);
      // A real-time wait that Disable can cut short.
      worker->wake.wait_for(lock, std::chrono::milliseconds(sleepMs), [&] { return worker->stop; });
    }
    worker->finished = true;
  });
  applyPriority(thread, priority_);
  std::erase_if(threads_, [](auto& entry) {
    if (!entry.first->finished) return false;
    entry.second.join();
    return true;
  });
  threads_.emplace_back(worker, std::move(thread));
}

void TThreadTimer::postVirtualTick(const std::shared_ptr<Worker>& worker) {
  dispatcher_.post([this, worker] {
    if (worker->stop) return;
    const std::int64_t started = clock_.monotonicMs();
    try {
      if (OnTimer) OnTimer();
    } catch (...) {
      worker->finished = true;
      return;
    }
    if (worker->stop) return;  // OnTimer disabled the timer
    const auto sleepMs = nextSleepMs(intervalMs_, clock_.monotonicMs() - started);
    worker->event = static_cast<VirtualClock&>(clock_).scheduleAfter(
        sleepMs * 1'000'000, [this, worker] { postVirtualTick(worker); });
  });
}

}  // namespace zelbus
