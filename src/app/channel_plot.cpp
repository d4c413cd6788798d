#include "app/channel_plot.h"

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QSignalBlocker>
#include <QValueAxis>
#include <cmath>

#include "link/zelbus_socket.h"

namespace maintix {

namespace {

// Pushes a point at the back of a monotonic queue: the points it outlasts and beats can no longer
// be the extreme of the span.
template <typename Beats>
void push(std::deque<QPointF>& queue, QPointF point, Beats beats) {
  while (!queue.empty() && !beats(queue.back().y(), point.y())) queue.pop_back();
  queue.push_back(point);
}

bool keepsLow(qreal kept, qreal added) {
  return kept < added;
}
bool keepsHigh(qreal kept, qreal added) {
  return kept > added;
}

}  // namespace

ChannelPlot::ChannelPlot(QWidget* parent) : QChartView(parent) {
  setObjectName("ChannelPlot");
  setAccessibleName(tr("Courbe du canal"));
  viewport()->setAccessibleName(accessibleName());
  setRenderHint(QPainter::Antialiasing);
  // The view's own chart: a chart set in its place would leave the first one to nobody.
  QChart* chart = this->chart();
  chart->legend()->hide();
  series_ = new QLineSeries(chart);
  chart->addSeries(series_);
  timeAxis_ = new QDateTimeAxis(chart);
  timeAxis_->setFormat("HH:mm:ss");
  timeAxis_->setTitleText(tr("Heure"));
  chart->addAxis(timeAxis_, Qt::AlignBottom);
  series_->attachAxis(timeAxis_);
  valueAxis_ = new QValueAxis(chart);
  chart->addAxis(valueAxis_, Qt::AlignLeft);
  series_->attachAxis(valueAxis_);
  follow(nullptr, {}, {});
}

void ChannelPlot::follow(zelbus::TZelbusListener* listener, const QString& name,
                         const QString& unit) {
  listener_ = listener;
  series_->clear();
  lows_.clear();
  highs_.clear();
  chart()->setTitle(listener ? name : tr("Aucun canal suivi"));
  valueAxis_->setTitleText(unit.isEmpty() ? tr("Valeur") : tr("Valeur (%1)").arg(unit));
  valueAxis_->setRange(0, 1);
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(now - kSpanMs),
                      QDateTime::fromMSecsSinceEpoch(now));
}

void ChannelPlot::sample(qint64 nowMs) {
  if (!listener_ || listener_->stale() || listener_->Data() == zelbus::TZelbusSocket::kNoData)
    return;
  add(nowMs, static_cast<double>(listener_->GetRealData()));
}

void ChannelPlot::add(qint64 nowMs, double value) {
  int count = series_->count();
  if (count > 0 && nowMs < series_->at(count - 1).x()) {
    // The clock went back: the points would lie in the future and hold the plot still.
    series_->clear();
    lows_.clear();
    highs_.clear();
    count = 0;
  }
  if (count > 0 && nowMs - series_->at(count - 1).x() < kMinSpacingMs) {
    // The last point is the newest of both queues: it leaves them and comes back with its new
    // value.
    const QPointF point(series_->at(count - 1).x(), value);
    lows_.pop_back();
    highs_.pop_back();
    series_->replace(count - 1, point);
    push(lows_, point, keepsLow);
    push(highs_, point, keepsHigh);
  } else {
    const QPointF point(nowMs, value);
    // The chart redraws the whole line on each change of the series: once the time axis has
    // moved, it redraws from the series as it stands, which takes the new point and the
    // dropped ones at once.
    {
      const QSignalBlocker quiet(series_);
      series_->append(point);
      dropBefore(nowMs - kSpanMs);
    }
    push(lows_, point, keepsLow);
    push(highs_, point, keepsHigh);
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(nowMs - kSpanMs),
                        QDateTime::fromMSecsSinceEpoch(nowMs));
  }
  scaleValues();
}

void ChannelPlot::dropBefore(qreal oldest) {
  int expired = 0;
  while (expired < series_->count() && series_->at(expired).x() < oldest) ++expired;
  if (expired > 0) series_->removePoints(0, expired);
  while (!lows_.empty() && lows_.front().x() < oldest) lows_.pop_front();
  while (!highs_.empty() && highs_.front().x() < oldest) highs_.pop_front();
}

void ChannelPlot::scaleValues() {
  const qreal low = lows_.front().y();
  const qreal high = highs_.front().y();
  // A flat line sits in the middle of a band of its own size.
  const qreal margin = high > low ? (high - low) * 0.05 : std::max(std::abs(high) * 0.05, 1.0);
  if (valueAxis_->min() != low - margin || valueAxis_->max() != high + margin)
    valueAxis_->setRange(low - margin, high + margin);
}

}  // namespace maintix
