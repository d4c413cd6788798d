#pragma once

#include <functional>

#include "platform/clock.h"

namespace maintix {

// The clock of the window's link while there is one, else the wall clock: the trace stamps the
// words with the time of the bus that sent them, a virtual boat's or a snapshot's included, and
// its hourly files follow that time.
class LinkClock final : public zelbus::Clock {
 public:
  explicit LinkClock(std::function<zelbus::Clock*()> link) : link_(std::move(link)) {}

  WallTime wallNow() override { return current().wallNow(); }
  std::int64_t monotonicNs() override { return current().monotonicNs(); }
  void sleepNs(std::int64_t ns) override { current().sleepNs(ns); }

 private:
  zelbus::Clock& current() {
    zelbus::Clock* link = link_();
    return link ? *link : real_;
  }

  std::function<zelbus::Clock*()> link_;
  zelbus::RealClock real_;
};

}  // namespace maintix
