#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dispatcher.h"

namespace zelbus {

// A message posted to a component's notification window: its number, a word, and a block
// that changes owner with the post.
struct WindowMessage {
  int message = 0;
  std::uintptr_t wParam = 0;
  std::vector<std::uint8_t> block;
};

// The hidden window through which a worker thread reaches its component on the main thread.
// Posting is thread-safe; the main thread's message loop (the dispatcher) delivers the
// messages, and the component can also dispatch its own window's messages while it waits.
class NotificationWindow {
 public:
  using Handler = std::function<void(WindowMessage&)>;

  NotificationWindow(Dispatcher& dispatcher, Handler handler);
  ~NotificationWindow();

  NotificationWindow(const NotificationWindow&) = delete;
  NotificationWindow& operator=(const NotificationWindow&) = delete;

  void post(WindowMessage message);
  // Main thread: delivers the oldest message, waiting for one up to `timeout`; false when
  // none came.
  bool dispatchOne(std::chrono::milliseconds timeout);

 private:
  struct Queue {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<WindowMessage> messages;
    bool alive = true;
  };

  Dispatcher& dispatcher_;
  Handler handler_;
  std::shared_ptr<Queue> queue_;
};

}  // namespace zelbus
