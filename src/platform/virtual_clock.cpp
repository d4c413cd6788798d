/*
 * Simulated clock whose time moves only through sleepNs or advanceTo, which run each scheduled
 * action whose time is reached, ordered by time and then by id. events_, keyed by (time, id), and
 * eventTimes_, keyed by id, must agree; cancel and advanceTo remove from both. When paced, sleepNs
 * also waits in real time so virtual time keeps step with the steady clock from the moment pacing
 * was set.
 */
#include "platform/virtual_clock.h"

#include <thread>

namespace zelbus {

VirtualClock::VirtualClock(WallTime wallOrigin) : wallOrigin_(wallOrigin) {}

Clock::WallTime VirtualClock::wallNow() {
  return wallOrigin_ +
         std::chrono::duration_cast<WallTime::duration>(std::chrono::nanoseconds(now_));
}

void VirtualClock::sleepNs(std::int64_t ns) {
  advanceTo(now_ + (ns > 0 ? ns : 0));
  if (paced_)
    std::this_thread::sleep_until(paceOrigin_ + std::chrono::nanoseconds(now_ - paceStartNs_));
}

void VirtualClock::setPaced(bool paced) {
  paced_ = paced;
  paceOrigin_ = std::chrono::steady_clock::now();
  paceStartNs_ = now_;
}

VirtualClock::EventId VirtualClock::scheduleAt(std::int64_t atNs, std::function<void()> action) {
  const EventId id = nextId_++;
  // A past time is clamped to now, so the event runs at the next advance.
  const std::int64_t at = atNs < now_ ? now_ : atNs;
  events_.emplace(std::make_pair(at, id), std::move(action));
  eventTimes_.emplace(id, at);
  return id;
}

void VirtualClock::cancel(EventId id) {
  auto it = eventTimes_.find(id);
  if (it == eventTimes_.end()) return;
  events_.erase({it->second, id});
  eventTimes_.erase(it);
}

bool VirtualClock::pending(EventId id) const {
  return eventTimes_.contains(id);
}

void VirtualClock::advanceTo(std::int64_t target) {
  // An event may schedule further events, also for the current time: take them one at a time.
  while (!events_.empty() && events_.begin()->first.first <= target) {
    auto node = events_.extract(events_.begin());
    eventTimes_.erase(node.key().second);
    // now_ takes each event's time before its action runs, so the action sees its own time.
    now_ = node.key().first;
    node.mapped()();
  }
  if (target > now_) now_ = target;
}

}  // namespace zelbus
