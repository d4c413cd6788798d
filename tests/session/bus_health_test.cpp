#include "session/bus_health.h"

#include <gtest/gtest.h>

#include "session/link_session.h"

namespace zelbus::session {
namespace {

// The demo boat with its network listed, its time run as the window runs it: the 500 ms tick
// asks the listeners' identities and updates the health view.
class BusHealthTest : public ::testing::Test {
 protected:
  BusHealthTest() {
    session.open();
    session.listNetwork();
    engine().OnError = [this](TZelbusComm&, std::uint16_t, std::uint16_t data) {
      if (data == 3) ++cutReports;
    };
  }
  ~BusHealthTest() override { engine().CloseLink(); }

  TZelbusComm& engine() { return session.engine(); }

  void run(BusHealth& health, std::int64_t ms) {
    const std::int64_t end = session.clock().monotonicMs() + ms;
    std::int64_t tick = session.clock().monotonicMs();
    while (session.clock().monotonicMs() < end) {
      engine().PumpOnce();
      if (session.clock().monotonicMs() < tick + 500) continue;
      tick = session.clock().monotonicMs();
      engine().PollListenerIDs();
      rows = health.update();
    }
  }

  const BusHealthRow& row(int channel) const {
    for (const auto& r : rows)
      if (r.channel == channel) return r;
    throw std::out_of_range("no row for channel " + std::to_string(channel));
  }

  // A node of the window's tree, with its statistics switched on.
  static void countAll(TZelbusListener& listener, int channel, TZelbusComm& engine) {
    listener.SetChannel(channel);
    listener.setTrafficCounting(true);
    listener.setIdentityCounting(true);
    listener.setZelbusComm(&engine);
  }

  LinkSession session{"sim:", false};
  std::vector<BusHealthRow> rows;
  int cutReports = 0;
};

TEST_F(BusHealthTest, EveryChannelIsCountedAndALossyStationStandsOutWhileItLoses) {
  ASSERT_FALSE(engine().Channels().empty());
  BusHealth health(engine());
  run(health, 5'000);

  ASSERT_EQ(rows.size(), engine().Channels().size());
  auto expected = engine().Channels().begin();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.channel);
    EXPECT_EQ(r.channel, (expected++)->second);
    EXPECT_GT(r.counters.polls, 0);
    ASSERT_TRUE(r.replyRate.has_value());
    EXPECT_EQ(*r.replyRate, 1.0);
    EXPECT_FALSE(r.weak);
  }
  // Identities take bus time: asked only once switched on.
  EXPECT_EQ(row(22).counters.identityRequests, 0);
  health.setIdentityCounting(true);
  run(health, 5'000);
  EXPECT_GT(row(22).counters.identityRequests, 0);
  EXPECT_EQ(row(22).counters.identityErrors, 0);

  // The log's station loses one reply in three.
  session.boat()->instrument(22)->loseReplies(22, 3);
  run(health, BusHealth::kRateWindowMs + 1'000);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.channel);
    EXPECT_EQ(r.weak, r.channel == 22);
  }
  EXPECT_NEAR(*row(22).replyRate, 2.0 / 3, 0.02);
  EXPECT_GT(row(22).counters.brokenReceptions, 0);

  // Mended, it is sound again once its losses have left the window.
  session.boat()->instrument(22)->loseReplies(22, 0);
  run(health, BusHealth::kRateWindowMs + 1'000);
  EXPECT_EQ(*row(22).replyRate, 1.0);
  EXPECT_FALSE(row(22).weak);
}

TEST_F(BusHealthTest, TheWindowsOwnListenersCountAsTheyWouldAlone) {
  // One node made before the health view, one after it.
  TZelbusListener before;
  countAll(before, 22, engine());
  BusHealth health(engine());
  health.setIdentityCounting(true);
  TZelbusListener after;
  countAll(after, 21, engine());
  session.boat()->instrument(22)->loseReplies(22, 4);

  run(health, 10'000);
  // Each cut reception is reported once, by the window's listener.
  EXPECT_GT(before.counters().brokenReceptions, 0);
  EXPECT_EQ(cutReports, before.counters().brokenReceptions);
  // The engine asks a channel's identity once for all its counting listeners, whichever came
  // first.
  EXPECT_GT(before.counters().identityRequests, 0);
  EXPECT_EQ(before.counters().identityRequests, row(22).counters.identityRequests);
  EXPECT_GT(after.counters().identityRequests, 0);
  EXPECT_EQ(after.counters().identityRequests, row(21).counters.identityRequests);
  // The window looks its listeners up in SocketIndex and finds only its own.
  for (const LinkEndpoint* endpoint : engine().SocketIndex())
    EXPECT_TRUE(endpoint == &before || endpoint == &after);

  health.detach();
  EXPECT_TRUE(health.update().empty());
  EXPECT_EQ(engine().Sockets().size(), 2u);
  before.setZelbusComm(nullptr);
  after.setZelbusComm(nullptr);
}

}  // namespace
}  // namespace zelbus::session
