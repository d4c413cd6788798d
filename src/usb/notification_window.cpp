/*
 * Queues messages under a mutex shared by posting threads and the main thread, and hands each to
 * the handler, either from a task posted to the dispatcher or from dispatchOne. The queue sits in
 * a shared_ptr, so tasks still pending after destruction find alive false and return.
 */
#include "usb/notification_window.h"

namespace zelbus {

NotificationWindow::NotificationWindow(Dispatcher& dispatcher, Handler handler)
    : dispatcher_(dispatcher), handler_(std::move(handler)), queue_(std::make_shared<Queue>()) {}

NotificationWindow::~NotificationWindow() {
  std::lock_guard lock(queue_->mutex);
  queue_->alive = false;
  queue_->messages.clear();
}

void NotificationWindow::post(WindowMessage message) {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->messages.push_back(std::move(message));
  }
  queue_->posted.notify_all();
  // The message loop delivers it, unless the component dispatched it itself meanwhile.
  dispatcher_.post([this, queue = queue_] {
    {
      std::lock_guard lock(queue->mutex);
      if (!queue->alive) return;
    }
    // A zero timeout means that if dispatchOne already took this message, the task finds the queue
    // empty and does nothing.
    dispatchOne(std::chrono::milliseconds(0));
  });
}

bool NotificationWindow::dispatchOne(std::chrono::milliseconds timeout) {
  WindowMessage message;
  {
    std::unique_lock lock(queue_->mutex);
    if (!queue_->posted.wait_for(lock, timeout, [&] { return !queue_->messages.empty(); }))
      return false;
    message = std::move(queue_->messages.front());
    queue_->messages.pop_front();
  }
  handler_(message);
  return true;
}

}  // namespace zelbus
