/*
 * Gives tree rows a case-insensitive text order on the sorted column, and wires a list's header so
 * that a click sorts by the clicked column, flipping that column's own direction on each click.
 */
#include "app/sortable_list.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <map>
#include <memory>

namespace maintix {

bool SortableItem::operator<(const QTreeWidgetItem& other) const {
  // An item outside a tree compares on column 0.
  const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
  return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
}

void sortOnHeaderClick(QTreeWidget* list) {
  QHeaderView* header = list->header();
  header->setSectionsClickable(true);
  // Shared by every copy of the lambda; a column missing from the map starts as false, meaning
  // ascending.
  auto descending = std::make_shared<std::map<int, bool>>();
  QObject::connect(header, &QHeaderView::sectionClicked, list,
                   [list, header, descending](int column) {
                     bool& down = (*descending)[column];
                     const Qt::SortOrder order = down ? Qt::DescendingOrder : Qt::AscendingOrder;
                     // The rows compare on the indicator's column: it is set first.
                     header->setSortIndicatorShown(true);
                     header->setSortIndicator(column, order);
                     list->sortItems(column, order);
                     // Flipped after sorting, so the next click on the same column sorts the other
                     // way.
                     down = !down;
                   });
}

}  // namespace maintix
