#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>

#include "usb/d2xx.h"

namespace zelbus::d2xx {

// The bytes a device has received and not yet handed to FT_Read, with the event notification
// of the D2XX interface: a reader thread of the library pushes, the caller's thread reads.
class ReceiveQueue {
 public:
  // Appends the bytes and signals RXCHAR; while held, keeps them back.
  void push(std::span<const std::uint8_t> bytes);
  // Holding stands for a stopped IN task: what arrives meanwhile waits at the device's end
  // and joins the queue when the hold ends.
  void hold(bool on);
  void signalModemStatus() { signal(FT_EVENT_MODEM_STATUS); }

  // Takes up to `count` bytes, waiting at most `timeoutMs` (0: no limit) for all of them to
  // arrive; returns how many it took.
  DWORD read(std::uint8_t* out, DWORD count, ULONG timeoutMs);
  DWORD size() const;
  void clear();

  void setNotification(DWORD mask, EVENT_HANDLE* handle);
  // The notified events since the previous call.
  DWORD takeEvents();

  // Wakes every blocked read for good: the device is closing or has gone.
  void stop();
  bool stopped() const;

 private:
  void signal(DWORD event);

  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::uint8_t> bytes_;
  std::deque<std::uint8_t> held_;
  bool holding_ = false;
  DWORD events_ = 0;
  bool stopped_ = false;

  // Held while the caller's event is signalled, so that once FT_SetEventNotification
  // returns no signal reaches the handle it replaced.
  std::mutex notifyMutex_;
  DWORD mask_ = 0;
  EVENT_HANDLE* handle_ = nullptr;
};

}  // namespace zelbus::d2xx
