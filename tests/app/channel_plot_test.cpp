/*
 * Tests ChannelPlot and BusHealthView against a simulated session. The fixture opens the session,
 * lists the network and follows channel 22. Its run method pumps the engine and, on every 500 ms
 * tick, samples the plot and refreshes the health rows, while each value change of the listener
 * adds a sample of its own. The tests cover the plot's titles, its five-minute window and point
 * spacing, and the merging of bursts of samples. They also check that the health view marks the
 * weak node and keeps the user's sort and scroll position across updates.
 */
#include "app/channel_plot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHeaderView>
#include <QLineSeries>
#include <QScrollBar>
#include <QValueAxis>
#include <algorithm>
#include <chrono>

#include "app/bus_health_view.h"
#include "session/link_session.h"

namespace maintix {
namespace {

using zelbus::TZelbusListener;
using zelbus::session::BusHealth;
using zelbus::session::BusHealthRow;

// The demo boat run as the window runs it: a sample on each value change of the followed
// listener, and on the 500 ms tick a sample and the health update.
class BoatViewsTest : public ::testing::Test {
 public:
  // The depth: a value that moves.
  static constexpr int kChannel = 22;

 protected:
  BoatViewsTest() {
    // The network is listed before the listener is attached to the engine.
    session.open();
    session.listNetwork();
    listener.SetChannel(kChannel);
    listener.OnDataChange = [this](TZelbusListener&, int, std::uint16_t) { plot.sample(nowMs()); };
    listener.setZelbusComm(&session.engine());
  }
  ~BoatViewsTest() override {
    // Health and listener are detached before the link closes, so neither is left pointing at a
    // closed engine.
    health.detach();
    listener.setZelbusComm(nullptr);
    session.engine().CloseLink();
  }

  // Plot x values are wall-clock milliseconds since the epoch, not monotonic time.
  qint64 nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               session.clock().wallNow().time_since_epoch())
        .count();
  }

  // Ticks are at least 500 ms of monotonic time apart and the first comes 500 ms in, so run(2'000)
  // gives at most four ticks plus one sample per value change.
  void run(std::int64_t ms) {
    const std::int64_t end = session.clock().monotonicMs() + ms;
    std::int64_t tick = session.clock().monotonicMs();
    while (session.clock().monotonicMs() < end) {
      session.engine().PumpOnce();
      if (session.clock().monotonicMs() < tick + 500) continue;
      tick = session.clock().monotonicMs();
      plot.sample(nowMs());
      rows = health.update();
    }
  }

  zelbus::session::LinkSession session{"sim:", false};
  TZelbusListener listener;
  ChannelPlot plot;
  BusHealth health{session.engine()};
  std::vector<BusHealthRow> rows;
};

TEST_F(BoatViewsTest, ThePlotFollowsAChannelOverItsLastFiveMinutes) {
  EXPECT_EQ(plot.chart()->title(), "Aucun canal suivi");
  EXPECT_FALSE(plot.accessibleName().isEmpty());
  run(2'000);
  // No channel is followed yet, so samples add no points.
  EXPECT_EQ(plot.series()->count(), 0);

  plot.follow(&listener, "Profondeur", "m");
  EXPECT_EQ(plot.chart()->title(), "Profondeur");
  EXPECT_EQ(plot.valueAxis()->titleText(), "Valeur (m)");
  EXPECT_EQ(plot.timeAxis()->titleText(), "Heure");
  run(2'000);
  ASSERT_GT(plot.series()->count(), 3);
  EXPECT_EQ(plot.series()->at(plot.series()->count() - 1).y(),
            static_cast<double>(listener.GetRealData()));

  // Running 60 s past the span forces the oldest points to be dropped.
  run(ChannelPlot::kSpanMs + 60'000);
  const auto points = plot.series()->points();
  const qint64 now = nowMs();
  // The span is full, and nothing older is kept.
  EXPECT_GE(points.front().x(), now - ChannelPlot::kSpanMs);
  // The oldest kept point lies less than a second inside the span's edge.
  EXPECT_LT(points.front().x(), now - ChannelPlot::kSpanMs + 1'000);
  EXPECT_EQ(plot.timeAxis()->max().toMSecsSinceEpoch(), static_cast<qint64>(points.back().x()));
  EXPECT_EQ(plot.timeAxis()->min().toMSecsSinceEpoch(),
            static_cast<qint64>(points.back().x()) - ChannelPlot::kSpanMs);
  for (int i = 1; i < points.size(); ++i)
    ASSERT_GE(points[i].x() - points[i - 1].x(), ChannelPlot::kMinSpacingMs);
  // Every value shows, with a margin.
  const auto [low, high] = std::minmax_element(points.begin(), points.end(),
                                               [](QPointF a, QPointF b) { return a.y() < b.y(); });
  EXPECT_LT(plot.valueAxis()->min(), low->y());
  EXPECT_GT(plot.valueAxis()->max(), high->y());
  // The margin stays under 20 % of the data's own range.
  EXPECT_LT(plot.valueAxis()->max() - plot.valueAxis()->min(), (high->y() - low->y()) * 1.2);

  plot.follow(nullptr, {}, {});
  EXPECT_EQ(plot.series()->count(), 0);
  EXPECT_EQ(plot.chart()->title(), "Aucun canal suivi");
}

TEST(ChannelPlotTest, ABurstOfSamplesMakesOnePointWithTheLastValue) {
  TZelbusListener listener;
  listener.SetChannel(BoatViewsTest::kChannel);
  ChannelPlot plot;
  plot.follow(&listener, "Profondeur", "m");
  const qint64 start = 1'700'000'000'000;
  const auto sampleRaw = [&](qint64 at, std::uint16_t data) {
    listener.SetDataNotify(data, false);
    plot.sample(at);
  };

  // Points at start and start+200; the nine samples that follow at +210 to +290 fall within 100 ms
  // of +200, so they replace that point's value and keep its x.
  sampleRaw(start, 100);
  sampleRaw(start + 200, 500);
  // Within the same 100 ms, the high value goes: the scale follows what is left.
  for (int i = 1; i <= 9; ++i) sampleRaw(start + 200 + i * 10, static_cast<std::uint16_t>(400 - i));
  ASSERT_EQ(plot.series()->count(), 2);
  EXPECT_EQ(plot.series()->at(1), QPointF(start + 200, listener.GetRealData()));
  // The scale shrinks back once the 500 value is gone, to less than 10 % above the last value.
  EXPECT_LT(plot.valueAxis()->max(), static_cast<double>(listener.GetRealData()) * 1.1);
  EXPECT_GT(plot.valueAxis()->max(), static_cast<double>(listener.GetRealData()));

  // +300 is 100 ms after +200, so a third point is made.
  sampleRaw(start + 300, 200);
  EXPECT_EQ(plot.series()->count(), 3);
  // A silent channel adds nothing.
  listener.SetDataNotify(TZelbusListener::kInvalid, true);
  plot.sample(start + 1'000);
  EXPECT_EQ(plot.series()->count(), 3);
}

QString text(const BusHealthView& view, int row, int column) {
  return view.item(row, column)->text();
}

// Returns -1 when the channel has no row.
int rowOf(const BusHealthView& view, int channel) {
  for (int row = 0; row < view.rowCount(); ++row)
    if (view.channelAt(row) == channel) return row;
  return -1;
}

TEST_F(BoatViewsTest, TheHealthViewMarksTheWeakNodeAndKeepsTheUsersSortAndScroll) {
  BusHealthView view;
  view.resize(400, 150);
  view.QTableWidget::show();
  EXPECT_FALSE(view.accessibleName().isEmpty());
  QStringList headers;
  for (int column = 0; column < view.columnCount(); ++column)
    headers << view.horizontalHeaderItem(column)->text();
  EXPECT_EQ(headers, (QStringList{"Nœud", "tcr", "ecr", "ncr", "tir", "eir", "Réponses"}));

  // The instrument on kChannel loses replies, which should make its row the weak one.
  session.boat()->instrument(kChannel)->loseReplies(kChannel, 3);
  // Running a full rate window plus one second fills the window used for the rates.
  run(BusHealth::kRateWindowMs + 1'000);
  view.show(rows);
  ASSERT_EQ(view.rowCount(), static_cast<int>(rows.size()));
  // By node number until the user sorts.
  EXPECT_EQ(view.channelAt(0), rows.front().channel);
  const int weak = rowOf(view, kChannel);
  const BusHealthRow& weakRow = *std::find_if(
      rows.begin(), rows.end(), [](const BusHealthRow& r) { return r.channel == kChannel; });
  ASSERT_TRUE(weakRow.weak);
  // The node number is zero-padded to three digits.
  EXPECT_EQ(text(view, weak, BusHealthView::kNode), "022");
  EXPECT_EQ(text(view, weak, BusHealthView::kBroken),
            QString::number(weakRow.counters.brokenReceptions));
  EXPECT_TRUE(text(view, weak, BusHealthView::kRate).startsWith("6"));
  for (int row = 0; row < view.rowCount(); ++row) {
    SCOPED_TRACE(view.channelAt(row));
    const QTableWidgetItem* cell = view.item(row, BusHealthView::kRate);
    // Only the weak row's rate cell is red and bold.
    EXPECT_EQ(cell->foreground().color() == Qt::red, row == weak);
    EXPECT_EQ(cell->font().bold(), row == weak);
  }

  // The user sorts by reply rate and scrolls down; the updates leave both as they are.
  view.sortByColumn(BusHealthView::kRate, Qt::AscendingOrder);
  // Processing events applies the sort and layout before the scroll range is read.
  QApplication::processEvents();
  QScrollBar* scroll = view.verticalScrollBar();
  // The 150-pixel-high view is too short for every row, so it can scroll.
  ASSERT_GT(scroll->maximum(), 0);
  scroll->setValue(scroll->maximum());
  for (int i = 0; i < 3; ++i) {
    run(1'000);
    view.show(rows);
    QApplication::processEvents();
  }
  // The weak node has the lowest rate, so it stays first under the ascending sort.
  EXPECT_EQ(view.channelAt(0), kChannel);
  EXPECT_EQ(view.horizontalHeader()->sortIndicatorSection(), BusHealthView::kRate);
  EXPECT_EQ(scroll->value(), scroll->maximum());
  EXPECT_EQ(view.rowCount(), static_cast<int>(rows.size()));

  // A channel gone from the network leaves the table.
  rows.erase(rows.begin());
  // The erased row is the first by channel number; after the update kChannel is still first under
  // the user's sort.
  view.show(rows);
  EXPECT_EQ(view.rowCount(), static_cast<int>(rows.size()));
  EXPECT_EQ(rowOf(view, kChannel), 0);
}

}  // namespace
}  // namespace maintix
