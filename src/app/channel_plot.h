#pragma once

#include <QChartView>
#include <QPointF>
#include <QString>
#include <deque>

class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace zelbus {
class TZelbusListener;
}

namespace maintix {

// The value of one channel over the last five minutes, in the channel's unit. The window feeds
// it: follow() when the user picks a channel, sample() on each value change and on its tick.
// Points come at most every kMinSpacingMs: a burst of samples updates the last point. A sample
// costs O(1) amortised: the points that leave the span go from the front of the series, and the
// value range comes from two monotonic queues instead of a scan.
class ChannelPlot : public QChartView {
  Q_OBJECT

 public:
  static constexpr qint64 kSpanMs = 5 * 60 * 1000;
  static constexpr qint64 kMinSpacingMs = 100;

  explicit ChannelPlot(QWidget* parent = nullptr);

  // Starts afresh on a listener, titled with the channel's name and unit; nullptr empties the
  // plot. The listener must stay alive while it is followed: follow(nullptr) before it goes.
  void follow(zelbus::TZelbusListener* listener, const QString& name, const QString& unit);
  zelbus::TZelbusListener* listener() const { return listener_; }
  // Takes the listener's value in its unit at `nowMs` (wall time, ms since the epoch); a stale
  // listener or one without data gives no point.
  void sample(qint64 nowMs);

  QLineSeries* series() const { return series_; }
  QDateTimeAxis* timeAxis() const { return timeAxis_; }
  QValueAxis* valueAxis() const { return valueAxis_; }

 private:
  void add(qint64 nowMs, double value);
  void dropBefore(qreal oldest);
  void scaleValues();

  zelbus::TZelbusListener* listener_ = nullptr;
  QLineSeries* series_;
  QDateTimeAxis* timeAxis_;
  QValueAxis* valueAxis_;
  // The points of the series that may still be the lowest or the highest of the span, oldest
  // first, their values rising (lows_) or falling (highs_).
  std::deque<QPointF> lows_;
  std::deque<QPointF> highs_;
};

}  // namespace maintix
