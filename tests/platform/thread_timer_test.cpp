#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/dispatcher.h"
#include "platform/thread_timer.h"
#include "platform/virtual_clock.h"

namespace zelbus {
namespace {

// Steps the virtual time by 1 ms until `done` holds, running each posted tick at the time it
// fell due, as a wait loop of the main thread would.
template <typename Predicate>
void runVirtual(VirtualClock& clock, Dispatcher& dispatcher, Predicate done) {
  for (;;) {
    clock.runDue();
    dispatcher.drain();
    if (done()) return;
    clock.sleepMs(1);
  }
}

class VirtualTimerTest : public ::testing::Test {
 protected:
  VirtualTimerTest() {
    timer.setInterval(500);
    timer.OnTimer = [this] { ticks.push_back(clock.monotonicMs()); };
  }

  void runUntil(std::int64_t untilMs) {
    runVirtual(clock, dispatcher, [&] { return clock.monotonicMs() >= untilMs; });
  }

  VirtualClock clock;
  Dispatcher dispatcher{clock};
  TThreadTimer timer{clock, dispatcher};
  std::vector<std::int64_t> ticks;
};

using Ticks = std::vector<std::int64_t>;

TEST_F(VirtualTimerTest, TicksRunOnlyThroughTheDispatcherFirstOneAtOnce) {
  std::vector<std::thread::id> threads;
  timer.OnTimer = [&] {
    ticks.push_back(clock.monotonicMs());
    threads.push_back(std::this_thread::get_id());
  };
  timer.setEnabled(true);
  timer.setEnabled(true);  // already running: no second series of ticks
  EXPECT_TRUE(timer.Enabled());
  EXPECT_TRUE(timer.running());

  clock.runDue();
  EXPECT_TRUE(ticks.empty());  // due, but only posted
  EXPECT_EQ(dispatcher.pendingCount(), 1u);

  runUntil(1600);
  EXPECT_EQ(ticks, (Ticks{0, 500, 1000, 1500}));
  for (const auto& id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(VirtualTimerTest, NextTickWaitsIntervalMinusHandlerTimeButAtLeastTenMs) {
  struct Case {
    int intervalMs;
    int handlerMs;
    std::int64_t secondTickMs;
  };
  for (const Case c : {Case{500, 0, 500}, Case{500, 300, 500}, Case{500, 490, 500},
                       Case{500, 495, 505}, Case{500, 600, 610}, Case{5, 0, 10}}) {
    SCOPED_TRACE(testing::Message() << "interval " << c.intervalMs << " handler " << c.handlerMs);
    VirtualClock clock;
    Dispatcher dispatcher(clock);
    TThreadTimer timer(clock, dispatcher);
    Ticks ticks;
    timer.setInterval(c.intervalMs);
    timer.OnTimer = [&] {
      ticks.push_back(clock.monotonicMs());
      if (ticks.size() == 1) clock.sleepMs(c.handlerMs);
    };
    timer.setEnabled(true);
    runVirtual(clock, dispatcher, [&] { return ticks.size() == 2; });
    EXPECT_EQ(ticks, (Ticks{0, c.secondTickMs}));
  }
}

TEST_F(VirtualTimerTest, NewIntervalAppliesFromTheNextTick) {
  timer.setEnabled(true);
  runUntil(100);
  timer.setInterval(200);  // the tick at 500 is already planned
  runUntil(1000);
  EXPECT_EQ(ticks, (Ticks{0, 500, 700, 900}));
}

TEST_F(VirtualTimerTest, DisablingStopsBeforeTheNextTick) {
  timer.setEnabled(true);
  runUntil(500);
  ASSERT_EQ(ticks, (Ticks{0, 500}));

  // A tick already posted but not yet run is dropped too.
  clock.sleepMs(500);
  ASSERT_EQ(dispatcher.pendingCount(), 1u);
  timer.setEnabled(false);
  EXPECT_FALSE(timer.Enabled());
  EXPECT_FALSE(timer.running());
  runUntil(5000);
  EXPECT_EQ(ticks, (Ticks{0, 500}));

  // Enabling again starts over with a tick at once.
  timer.setEnabled(true);
  runUntil(5500);
  EXPECT_EQ(ticks, (Ticks{0, 500, 5000, 5500}));
}

TEST_F(VirtualTimerTest, HandlerThatDisablesTheTimerGetsNoFurtherTick) {
  timer.OnTimer = [&] {
    ticks.push_back(clock.monotonicMs());
    if (ticks.size() == 2) timer.setEnabled(false);
  };
  timer.setEnabled(true);
  runUntil(3000);
  EXPECT_EQ(ticks, (Ticks{0, 500}));
}

TEST_F(VirtualTimerTest, ExceptionFromHandlerEndsTheWorkerUntilEnabledAgain) {
  timer.OnTimer = [&] {
    ticks.push_back(clock.monotonicMs());
    if (ticks.size() == 2) throw std::runtime_error("handler failed");
  };
  timer.setEnabled(true);
  runUntil(3000);
  EXPECT_EQ(ticks, (Ticks{0, 500}));
  EXPECT_FALSE(timer.running());

  timer.setEnabled(true);
  EXPECT_TRUE(timer.running());
  runUntil(3500);
  EXPECT_EQ(ticks, (Ticks{0, 500, 3000, 3500}));
}

TEST(VirtualTimerLifetimeTest, DestroyingTheTimerWithATickPendingIsSafe) {
  // Posted: the tick waits in the dispatcher. Scheduled: it waits in virtual time.
  for (const bool posted : {true, false}) {
    SCOPED_TRACE(posted ? "posted" : "scheduled");
    VirtualClock clock;
    Dispatcher dispatcher(clock);
    auto timer = std::make_unique<TThreadTimer>(clock, dispatcher);
    int ticks = 0;
    timer->OnTimer = [&] { ++ticks; };
    timer->setEnabled(true);
    if (posted) {
      clock.runDue();
      ASSERT_EQ(dispatcher.pendingCount(), 1u);
    } else {
      clock.runDue();
      dispatcher.drain();
      ASSERT_EQ(ticks, 1);
    }
    const int before = ticks;
    timer.reset();
    clock.sleepMs(5000);
    dispatcher.drain();
    EXPECT_EQ(ticks, before);
    EXPECT_EQ(dispatcher.pendingCount(), 0u);
  }
}

// On the real clock the worker is a thread: these tests pump for a few tens of ms at most.
class RealTimerTest : public ::testing::Test {
 protected:
  // Pumps until `done` holds; the bound only stops a broken timer from hanging the run.
  template <typename Predicate>
  bool pumpUntil(Predicate done) {
    const auto limit = clock.monotonicMs() + 2000;
    while (!done()) {
      if (clock.monotonicMs() > limit) return false;
      dispatcher.PumpOnce();
    }
    return true;
  }

  RealClock clock;
  Dispatcher dispatcher{clock};
};

TEST_F(RealTimerTest, TicksRunOnThePumpingThreadAtTheInterval) {
  std::vector<std::thread::id> threads;
  Ticks ticks;
  {
    TThreadTimer timer(clock, dispatcher);
    timer.setInterval(20);
    timer.OnTimer = [&] {
      threads.push_back(std::this_thread::get_id());
      ticks.push_back(clock.monotonicMs());
    };
    const std::int64_t enabled = clock.monotonicMs();
    timer.setEnabled(true);
    ASSERT_TRUE(pumpUntil([&] { return ticks.size() >= 3; }));
    timer.setEnabled(false);
    // The first tick comes at once, the third two intervals later at the earliest; a loaded
    // machine may only make a tick late, never early.
    EXPECT_GE(ticks[2] - enabled, 2 * 20 - 1);
  }
  for (const auto& id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(RealTimerTest, DestructionDoesNotWaitForATickThatIsNeverPumped) {
  int ticks = 0;
  auto timer = std::make_unique<TThreadTimer>(clock, dispatcher);
  timer->setInterval(20);
  timer->OnTimer = [&] { ++ticks; };
  timer->setEnabled(true);
  // The first tick is posted at once; the worker now waits for it to run.
  const auto limit = clock.monotonicMs() + 2000;
  while (dispatcher.pendingCount() == 0 && clock.monotonicMs() < limit) std::this_thread::yield();
  ASSERT_EQ(dispatcher.pendingCount(), 1u);

  timer.reset();
  // The stale tick outlives the timer and must not reach it.
  EXPECT_EQ(dispatcher.drain(), 1);
  EXPECT_EQ(ticks, 0);
}

TEST_F(RealTimerTest, ExceptionFromHandlerEndsTheWorkerUntilEnabledAgain) {
  int calls = 0;
  TThreadTimer timer(clock, dispatcher);
  timer.setInterval(20);
  timer.OnTimer = [&] {
    if (++calls == 1) throw std::runtime_error("handler failed");
  };
  timer.setEnabled(true);
  ASSERT_TRUE(pumpUntil([&] { return !timer.running(); }));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(dispatcher.pendingCount(), 0u);  // the ended worker posts nothing more

  timer.setEnabled(true);
  EXPECT_TRUE(timer.running());
  ASSERT_TRUE(pumpUntil([&] { return calls == 2; }));
}

}  // namespace
}  // namespace zelbus
