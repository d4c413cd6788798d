/*
 * Shows one row per bus channel with its five counters and reply rate, sorted by the numbers
 * behind the cells. show merges a new list keyed by channel: vanished channels lose their row,
 * kept rows are refilled in place and new channels are appended. Weak channels are drawn bold and
 * red and are described as weak.
 */
#include "app/bus_health_view.h"

#include <QHeaderView>
#include <map>

namespace maintix {

namespace {

// Sorts by the number it holds rather than by its text.
class NumberItem : public QTableWidgetItem {
 public:
  static constexpr int kNumberRole = Qt::UserRole;

  // Compares the stored numbers, so counts 9 and 10 sort as numbers rather than as the texts "9"
  // and "10".
  bool operator<(const QTableWidgetItem& other) const override {
    return data(kNumberRole).toDouble() < other.data(kNumberRole).toDouble();
  }
};

}  // namespace

BusHealthView::BusHealthView(QWidget* parent) : QTableWidget(parent) {
  setObjectName("BusHealth");
  setAccessibleName(tr("État du bus"));
  setColumnCount(kRate + 1);
  setHorizontalHeaderLabels({tr("Nœud"), "tcr", "ecr", "ncr", "tir", "eir", tr("Réponses")});
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  verticalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  setSortingEnabled(true);
  sortByColumn(kNode, Qt::AscendingOrder);
}

// Reads the channel back from the number role, not the padded text; returns -1 when the row has no
// node cell.
int BusHealthView::channelAt(int row) const {
  const QTableWidgetItem* node = item(row, kNode);
  return node ? node->data(NumberItem::kNumberRole).toInt() : -1;
}

void BusHealthView::show(const std::vector<zelbus::session::BusHealthRow>& rows) {
  // Rows would move under the loop as their values change; sorted again once filled.
  setSortingEnabled(false);
  // Keyed by channel, so a repeated channel keeps its last row.
  std::map<int, const zelbus::session::BusHealthRow*> wanted;
  for (const auto& health : rows) wanted[health.channel] = &health;
  // Walking backwards means removeRow only shifts rows that were already visited.
  for (int row = rowCount() - 1; row >= 0; --row) {
    const auto found = wanted.find(channelAt(row));
    if (found == wanted.end()) {
      removeRow(row);
      continue;
    }
    fill(row, *found->second);
    // When the loop ends, wanted holds only channels that have no row yet.
    wanted.erase(found);
  }
  for (const auto& [channel, health] : wanted) {
    const int row = rowCount();
    insertRow(row);
    // Every cell exists before fill runs, because fill writes to items in all columns.
    for (int column = 0; column <= kRate; ++column) {
      auto* cell = new NumberItem;
      cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      setItem(row, column, cell);
    }
    fill(row, *health);
  }
  setSortingEnabled(true);
}

void BusHealthView::fill(int row, const zelbus::session::BusHealthRow& health) {
  const auto set = [&](int column, double number, const QString& text) {
    QTableWidgetItem* cell = item(row, column);
    cell->setData(NumberItem::kNumberRole, number);
    cell->setText(text);
  };
  set(kNode, health.channel, QString("%1").arg(health.channel, 3, 10, QChar('0')));
  const auto& counters = health.counters;
  const int counts[] = {counters.polls, counters.valueErrors, counters.brokenReceptions,
                        counters.identityRequests, counters.identityErrors};
  // The five counters fill the columns from kPolls on, in header order. Below, a rate of 0.875
  // shows as 87.5 % with the locale's decimal sign.
  for (int i = 0; i < 5; ++i) set(kPolls + i, counts[i], QString::number(counts[i]));
  // A channel not polled yet sorts before the weakest.
  if (health.replyRate)
    set(kRate, *health.replyRate,
        tr("%1 %").arg(locale().toString(*health.replyRate * 100, 'f', 1)));
  else
    set(kRate, -1, QStringLiteral("—"));

  // Rows that are not weak get a default brush and an empty description, so a channel that
  // recovers loses its red and bold.
  QFont font = this->font();
  font.setBold(health.weak);
  for (int column = 0; column <= kRate; ++column) {
    QTableWidgetItem* cell = item(row, column);
    cell->setFont(font);
    cell->setForeground(health.weak ? QBrush(Qt::red) : QBrush());
    // Said, not only shown in red.
    cell->setData(Qt::AccessibleDescriptionRole, health.weak ? tr("nœud faible") : QString());
  }
}

}  // namespace maintix
