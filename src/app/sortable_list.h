#pragma once

#include <QTreeWidgetItem>

class QTreeWidget;

namespace maintix {

// A row of the window's lists: rows compare by the text of the sorted column, without regard to
// case.
class SortableItem : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(const QTreeWidgetItem& other) const override;
};

// A click on a column header sorts the list by that column: each column keeps its direction,
// ascending at first, and turns it at each of its clicks.
void sortOnHeaderClick(QTreeWidget* list);

}  // namespace maintix
