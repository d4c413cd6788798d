/*
 * Closures posted from any thread wait in one mutex-guarded queue and run on the pumping thread in
 * posting order. PumpOnce and PumpAll fall back to the idle step and a short rest on the clock
 * when nothing waits, and PumpFor repeats PumpOnce until its deadline passes.
 */
#include "platform/dispatcher.h"

#include <utility>

namespace zelbus {

void Dispatcher::post(std::function<void()> item) {
  {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
  }
  if (wakeUp_) wakeUp_();
}

bool Dispatcher::runOne() {
  std::function<void()> item;
  {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return false;
    item = std::move(items_.front());
    items_.pop_front();
  }
  // The item runs after the lock is released, so it may post further items without deadlocking on
  // the mutex.
  item();
  return true;
}

void Dispatcher::Idle() {
  if (idleStep_) idleStep_();
  clock_.sleepMs(kIdleRestMs);
}

bool Dispatcher::PumpOnce() {
  if (runOne()) return true;
  Idle();
  return false;
}

int Dispatcher::PumpAll() {
  const int ran = drain();
  if (ran == 0) Idle();
  return ran;
}

void Dispatcher::PumpFor(std::int64_t ms) {
  const std::int64_t deadline = clock_.monotonicMs() + ms;
  while (clock_.monotonicMs() < deadline) PumpOnce();
}

int Dispatcher::drain() {
  std::size_t count;
  {
    std::lock_guard lock(mutex_);
    count = items_.size();
  }
  // Items posted while draining wait for the next call, as a message loop would leave them.
  int ran = 0;
  while (count-- > 0 && runOne()) ++ran;
  return ran;
}

std::size_t Dispatcher::pendingCount() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

}  // namespace zelbus
