/*
 * Buffers the bytes a device has received, under one mutex with one condition variable: push and
 * hold add bytes and wake waiting reads, read waits for enough bytes or a stop, and signal reports
 * events to the caller's D2XX event handle. While the queue is held, pushed bytes go to a side
 * buffer that hold(false) appends in arrival order. The notification mask and handle sit under
 * their own mutex, which signal takes before the data mutex.
 */
#include "ftd2xx/common/receive_queue.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace zelbus::d2xx {

void ReceiveQueue::push(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  {
    std::lock_guard lock(mutex_);
    auto& target = holding_ ? held_ : bytes_;
    target.insert(target.end(), bytes.begin(), bytes.end());
    // Held bytes neither wake readers nor signal RXCHAR; hold(false) does both later.
    if (holding_) return;
  }
  // The data lock is already released here, because signal takes notifyMutex_ and then mutex_.
  arrived_.notify_all();
  signal(FT_EVENT_RXCHAR);
}

void ReceiveQueue::hold(bool on) {
  {
    std::lock_guard lock(mutex_);
    holding_ = on;
    if (on || held_.empty()) return;
    bytes_.insert(bytes_.end(), held_.begin(), held_.end());
    held_.clear();
  }
  arrived_.notify_all();
  signal(FT_EVENT_RXCHAR);
}

DWORD ReceiveQueue::read(std::uint8_t* out, DWORD count, ULONG timeoutMs) {
  std::unique_lock lock(mutex_);
  // stopped_ ends the wait even with too few bytes, so a read after stop returns at once with
  // whatever is queued.
  const auto enough = [&] { return bytes_.size() >= count || stopped_; };
  if (timeoutMs == 0) {
    arrived_.wait(lock, enough);
  } else {
    arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), enough);
  }
  // After a time-out this takes what is queued, possibly nothing.
  const auto taken = static_cast<DWORD>(std::min<std::size_t>(count, bytes_.size()));
  std::copy_n(bytes_.begin(), taken, out);
  bytes_.erase(bytes_.begin(), bytes_.begin() + taken);
  return taken;
}

DWORD ReceiveQueue::size() const {
  std::lock_guard lock(mutex_);
  return static_cast<DWORD>(bytes_.size());
}

void ReceiveQueue::clear() {
  std::lock_guard lock(mutex_);
  bytes_.clear();
  held_.clear();
}

void ReceiveQueue::setNotification(DWORD mask, EVENT_HANDLE* handle) {
  std::lock_guard lock(notifyMutex_);
  // A null handle stores a mask of 0, so signal returns before it would touch handle_.
  mask_ = handle ? mask : 0;
  handle_ = handle;
}

DWORD ReceiveQueue::takeEvents() {
  std::lock_guard lock(mutex_);
  return std::exchange(events_, 0);
}

void ReceiveQueue::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  arrived_.notify_all();
}

bool ReceiveQueue::stopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

void ReceiveQueue::signal(DWORD event) {
  std::lock_guard lock(notifyMutex_);
  if (!(mask_ & event)) return;
  {
    std::lock_guard eventsLock(mutex_);
    events_ |= event;
  }
  // As the D2XX interface documents it for Linux: the flag set and the condition signalled
  // with the caller's mutex held, so a waiter that checked the queue first cannot miss it.
  pthread_mutex_lock(&handle_->eMutex);
  handle_->iVar = 1;
  pthread_cond_signal(&handle_->eCondVar);
  pthread_mutex_unlock(&handle_->eMutex);
}

}  // namespace zelbus::d2xx
