#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/dispatcher.h"
#include "platform/virtual_clock.h"

namespace zelbus {
namespace {

constexpr std::int64_t kMs = 1'000'000;

TEST(DispatcherTest, PumpOnceRunsOneItemInPostingOrderWithoutSleeping) {
  VirtualClock clock;
  Dispatcher dispatcher(clock);
  std::vector<int> ran;
  dispatcher.post([&] { ran.push_back(1); });
  dispatcher.post([&] { ran.push_back(2); });

  EXPECT_TRUE(dispatcher.PumpOnce());
  EXPECT_EQ(ran, std::vector<int>{1});
  EXPECT_EQ(dispatcher.pendingCount(), 1u);
  EXPECT_TRUE(dispatcher.PumpOnce());
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(clock.monotonicNs(), 0);
}

TEST(DispatcherTest, IdlePumpOnceSleepsExactlyOneMillisecondOnTheClock) {
  VirtualClock clock;
  Dispatcher dispatcher(clock);
  int ran = 0;
  // What a reader posts during the idle sleep runs on the next pump, not inside the sleep.
  clock.scheduleAt(kMs, [&] { dispatcher.post([&] { ++ran; }); });

  EXPECT_FALSE(dispatcher.PumpOnce());
  EXPECT_EQ(clock.monotonicNs(), kMs);
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(dispatcher.PumpOnce());
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(clock.monotonicNs(), kMs);
  EXPECT_FALSE(dispatcher.PumpOnce());
  EXPECT_EQ(clock.monotonicNs(), 2 * kMs);
}

TEST(DispatcherTest, DrainLeavesItemsPostedDuringTheDrainForLater) {
  VirtualClock clock;
  Dispatcher dispatcher(clock);
  std::vector<int> ran;
  dispatcher.post([&] {
    ran.push_back(1);
    dispatcher.post([&] { ran.push_back(3); });
  });
  dispatcher.post([&] { ran.push_back(2); });

  EXPECT_EQ(dispatcher.drain(), 2);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(dispatcher.pendingCount(), 1u);
  EXPECT_EQ(dispatcher.drain(), 1);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(dispatcher.drain(), 0);
  EXPECT_EQ(clock.monotonicNs(), 0);  // draining never sleeps
}

TEST(DispatcherTest, ItemsPostedFromOtherThreadsRunOnThePumpingThread) {
  VirtualClock clock;
  Dispatcher dispatcher(clock);
  constexpr int kThreads = 4;
  constexpr int kPerThread = 200;
  constexpr std::size_t kTotal = kThreads * kPerThread;
  std::vector<std::thread::id> runners;
  std::vector<std::jthread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&] {
      for (int i = 0; i < kPerThread; ++i) {
        dispatcher.post([&] { runners.push_back(std::this_thread::get_id()); });
      }
    });
  }
  // Pumping while the others post; idle pumps cost only virtual time.
  while (runners.size() < kTotal) dispatcher.PumpOnce();
  posters.clear();

  EXPECT_EQ(dispatcher.pendingCount(), 0u);
  for (const auto& id : runners) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(DispatcherTest, PostWakesTheFrontEndOutsideTheLock) {
  VirtualClock clock;
  Dispatcher dispatcher(clock);
  std::vector<std::size_t> pendingAtWake;
  // A hook that looks at the queue would deadlock if post held the lock while calling it.
  dispatcher.setWakeUp([&] { pendingAtWake.push_back(dispatcher.pendingCount()); });
  dispatcher.post([] {});
  dispatcher.post([] {});
  EXPECT_EQ(pendingAtWake, (std::vector<std::size_t>{1, 2}));
}

TEST(DispatcherTest, PumpForRunsPostedWorkAndTheIdleStepUntilItsTimeIsUp) {
  VirtualClock clock;
  Dispatcher dispatcher(clock);
  int idleSteps = 0;
  int ran = 0;
  dispatcher.setIdleStep([&] { ++idleSteps; });
  clock.scheduleAt(500 * kMs, [&] { dispatcher.post([&] { ++ran; }); });

  dispatcher.PumpFor(2000);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(idleSteps, 2000);  // one a rest of one millisecond
  EXPECT_EQ(clock.monotonicNs(), 2000 * kMs);

  // An empty pump of everything pending rests too; one that ran something does not.
  dispatcher.post([&] { ++ran; });
  EXPECT_EQ(dispatcher.PumpAll(), 1);
  EXPECT_EQ(idleSteps, 2000);
  EXPECT_EQ(dispatcher.PumpAll(), 0);
  EXPECT_EQ(idleSteps, 2001);
}

}  // namespace
}  // namespace zelbus
