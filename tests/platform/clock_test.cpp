/*
 * Checks VirtualClock, whose sleeps advance simulated time and run the events scheduled up to the
 * sleep's end, and gives RealClock a quick check against the system. The tests fix the order
 * events run in (by due time, then by scheduling order), what happens to events scheduled from
 * inside events, zero and negative sleeps, cancellation by id, and how wall time follows elapsed
 * time from a chosen origin.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/virtual_clock.h"

namespace zelbus {
namespace {

// Nanoseconds in one millisecond; scheduleAt and monotonicNs work in nanoseconds, sleepMs in
// milliseconds.
constexpr std::int64_t kMs = 1'000'000;

TEST(VirtualClockTest, SleepRunsDueEventsInTimeOrderAndStopsAtTarget) {
  VirtualClock clock;
  std::vector<std::pair<std::string, std::int64_t>> ran;
  // Makes an event that records its name and the clock's time when it runs; the name is copied in,
  // ran and clock are captured by reference.
  auto note = [&](std::string name) {
    return [&ran, &clock, name] { ran.emplace_back(name, clock.monotonicNs()); };
  };
  clock.scheduleAt(30 * kMs, note("c"));
  clock.scheduleAt(10 * kMs, note("a"));
  clock.scheduleAt(20 * kMs, note("b"));
  clock.scheduleAt(31 * kMs, note("late"));

  // The events at 10, 20 and 30 ms are due by the 30 ms target and run; the one at 31 ms is not.
  clock.sleepMs(30);

  // Each event sees the time it was due at, not the sleep's end; the one after the end waits.
  using Run = std::pair<std::string, std::int64_t>;
  EXPECT_EQ(ran, (std::vector<Run>{{"a", 10 * kMs}, {"b", 20 * kMs}, {"c", 30 * kMs}}));
  EXPECT_EQ(clock.monotonicNs(), 30 * kMs);
  clock.sleepMs(1);
  EXPECT_EQ(ran.back().first, "late");
}

TEST(VirtualClockTest, SameTimeEventsRunInSchedulingOrder) {
  VirtualClock clock;
  std::vector<int> ran;
  for (int i = 0; i < 5; ++i) clock.scheduleAt(5 * kMs, [&ran, i] { ran.push_back(i); });
  clock.sleepMs(5);
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(VirtualClockTest, EventsScheduledFromEventsRunInTheSameSleep) {
  VirtualClock clock;
  std::vector<std::pair<std::string, std::int64_t>> ran;
  clock.scheduleAt(10 * kMs, [&] {
    ran.emplace_back("first", clock.monotonicNs());
    // Due now: it must still run within this sleep, after the events already due now.
    clock.scheduleAfter(0, [&] { ran.emplace_back("now", clock.monotonicNs()); });
    clock.scheduleAfter(5 * kMs, [&] { ran.emplace_back("later", clock.monotonicNs()); });
    // Already past: runs at the current time, not in the past.
    clock.scheduleAt(0, [&] { ran.emplace_back("past", clock.monotonicNs()); });
  });
  // Scheduled before the first event runs, so it is already waiting at 10 ms and goes ahead of the
  // events that event adds.
  clock.scheduleAt(10 * kMs, [&] { ran.emplace_back("second", clock.monotonicNs()); });

  clock.sleepMs(20);

  using Run = std::pair<std::string, std::int64_t>;
  // now and past both fall at 10 ms and keep their scheduling order; later is 10 + 5 = 15 ms, and
  // the clock still ends at the 20 ms target.
  EXPECT_EQ(ran, (std::vector<Run>{{"first", 10 * kMs},
                                   {"second", 10 * kMs},
                                   {"now", 10 * kMs},
                                   {"past", 10 * kMs},
                                   {"later", 15 * kMs}}));
  EXPECT_EQ(clock.monotonicNs(), 20 * kMs);
}

TEST(VirtualClockTest, ZeroAndNegativeSleepsRunOnlyWhatIsDue) {
  VirtualClock clock;
  // Moving to 7 ms first shows that the negative sleep does not move time back.
  clock.sleepMs(7);
  int due = 0;
  int future = 0;
  clock.scheduleAfter(0, [&] { ++due; });
  clock.scheduleAfter(kMs, [&] { ++future; });

  clock.sleepNs(-5 * kMs);
  EXPECT_EQ(due, 1);
  EXPECT_EQ(future, 0);
  EXPECT_EQ(clock.monotonicNs(), 7 * kMs);

  clock.runDue();
  EXPECT_EQ(future, 0);
}

TEST(VirtualClockTest, CancelledEventsNeverRun) {
  VirtualClock clock;
  int ran = 0;
  const auto kept = clock.scheduleAfter(10 * kMs, [&] { ran += 1; });
  const auto dropped = clock.scheduleAfter(10 * kMs, [&] { ran += 100; });
  // An event may cancel a later one that is due at the same sleep.
  const auto dropsLater = clock.scheduleAfter(5 * kMs, [&] { clock.cancel(kept); });
  EXPECT_TRUE(clock.pending(dropped));

  clock.cancel(dropped);
  EXPECT_FALSE(clock.pending(dropped));
  clock.cancel(dropped);  // twice is harmless
  clock.cancel(12345);    // unknown ids too

  clock.sleepMs(20);
  // Neither the cancelled event (100) nor kept (1) added anything.
  EXPECT_EQ(ran, 0);
  EXPECT_FALSE(clock.pending(kept));
  EXPECT_FALSE(clock.pending(dropsLater));  // ran, so no longer pending
}

TEST(VirtualClockTest, WallTimeIsOriginPlusElapsed) {
  // Any fixed origin will do; here 30 years of 365 days after the default WallTime.
  const auto origin = Clock::WallTime{} + std::chrono::hours(24 * 365 * 30);
  VirtualClock clock(origin);
  EXPECT_EQ(clock.wallNow(), origin);
  clock.sleepNs(59'000 * kMs + 123);
  EXPECT_EQ(clock.wallNow() - origin,
            std::chrono::milliseconds(59'000) + std::chrono::nanoseconds(123));
  // 59,000,000,123 ns truncates to 59,000 ms.
  EXPECT_EQ(clock.monotonicMs(), 59'000);
}

TEST(RealClockTest, MonotonicAdvancesAndWallFollowsTheSystem) {
  RealClock clock;
  const auto before = std::chrono::system_clock::now();
  const auto wall = clock.wallNow();
  // before is read first, so the wall time can only be equal or later; the one-second bound leaves
  // room for a slow machine.
  EXPECT_LE(before, wall);
  EXPECT_LE(wall - before, std::chrono::seconds(1));

  const auto start = clock.monotonicNs();
  clock.sleepNs(-1);  // returns at once
  clock.sleepMs(2);
  // The negative sleep costs nothing, and the 2 ms sleep waits at least 2 ms of monotonic time.
  EXPECT_GE(clock.monotonicNs() - start, 2 * kMs);
}

}  // namespace
}  // namespace zelbus
