#include "platform/dispatcher.h"

#include <utility>

namespace zelbus {

void Dispatcher::post(std::function<void()> item) {
  std::lock_guard lock(mutex_);
  items_.push_back(std::move(item));
}

bool Dispatcher::runOne() {
  std::function<void()> item;
  {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return false;
    item = std::move(items_.front());
    items_.pop_front();
  }
  item();
  return true;
}

bool Dispatcher::PumpOnce() {
  if (runOne()) return true;
  clock_.sleepMs(1);
  return false;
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
