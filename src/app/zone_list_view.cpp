/*
 * Shows a ZoneList as a flat, sortable list of rows and runs the in-place edit of the value
 * column. Each item stores its zone's index under kRowRole, so itemOf finds a row by scanning the
 * items whatever the sort order, and updateRow reloads its texts from the list. An edit starts in
 * editValue, which asks OnBeginEdit for the starting text and records the row in editing_. It ends
 * through itemChanged, which hands the typed text to OnEdited, or through the delegate's
 * closeEditor; either way the item becomes read-only again and its texts are reloaded.
 */
#include "app/zone_list_view.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>

#include "app/sortable_list.h"

namespace maintix {

namespace {

constexpr int kRowRole = Qt::UserRole;

QString text(const std::string& core) {
  return QString::fromStdString(core);
}

}  // namespace

ZoneListView::ZoneListView(QWidget* parent) : QTreeWidget(parent) {
  setObjectName("LVZones");
  setAccessibleName(tr("Zones"));
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionBehavior(SelectRows);
  setEditTriggers(NoEditTriggers);
  setHeaderLabels({tr("Valeur"), tr("Valeur brute"), tr("Zone"), tr("Adresse"), tr("Longueur")});
  header()->resizeSection(kValue, 106);
  header()->resizeSection(kRawValue, 104);
  header()->resizeSection(kZone, 220);
  header()->resizeSection(kAddress, 104);
  sortOnHeaderClick(this);
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
    // Only the value column starts an edit here; editValue makes the remaining checks.
    if (column == kValue) editValue(item->data(0, kRowRole).toULongLong());
  });
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    // Ignores changes to other columns or rows, and changes made while no edit runs.
    if (column != kValue || !editing_ || item->data(0, kRowRole).toULongLong() != *editing_) return;
    // Clearing editing_ before OnEdited runs makes the closeEditor handler skip this edit, and
    // lets OnEdited start a new one.
    const std::size_t row = *std::exchange(editing_, std::nullopt);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (OnEdited) OnEdited(row, item->text(kValue));
    // Replaces the typed text with the value the list holds after OnEdited.
    updateRow(row);
  });
  // An edit left with Escape shows the value again.
  connect(itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
    // After a committed edit editing_ is already empty, so only an edit closed without a commit
    // gets here.
    if (!editing_) return;
    const std::size_t row = *std::exchange(editing_, std::nullopt);
    if (QTreeWidgetItem* item = itemOf(row)) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    updateRow(row);
  });
}

void ZoneListView::show(zelbus::ZoneList* zones) {
  zones_ = zones;
  editing_.reset();
  setUpdatesEnabled(false);
  clear();
  if (zones_) {
    QList<QTreeWidgetItem*> items;
    for (std::size_t row = 0; row < zones_->Rows().size(); ++row) {
      auto* item = new SortableItem;
      // The zone index travels with the item when the list is re-sorted, so it stays valid as the
      // row key.
      item->setData(0, kRowRole, static_cast<qulonglong>(row));
      items << item;
    }
    // Items go in before their texts are set because updateRow finds them through itemOf, which
    // only sees top-level items.
    addTopLevelItems(items);
    for (std::size_t row = 0; row < zones_->Rows().size(); ++row) updateRow(row);
  }
  setUpdatesEnabled(true);
}

QTreeWidgetItem* ZoneListView::itemOf(std::size_t row) const {
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (topLevelItem(i)->data(0, kRowRole).toULongLong() == row) return topLevelItem(i);
  return nullptr;
}

std::optional<std::size_t> ZoneListView::selectedRow() const {
  const QTreeWidgetItem* item = currentItem();
  // A current item that is not selected counts as no selection.
  if (!item || !item->isSelected()) return std::nullopt;
  return item->data(0, kRowRole).toULongLong();
}

void ZoneListView::updateRow(std::size_t row) {
  // No list, or a row beyond its end, leaves the view unchanged.
  QTreeWidgetItem* item = zones_ && row < zones_->Rows().size() ? itemOf(row) : nullptr;
  if (!item) return;
  const zelbus::ZoneRow& zone = zones_->Rows()[row];
  // Keeps these setText calls from reaching the itemChanged handler.
  const QSignalBlocker quiet(this);
  item->setText(kValue, text(zone.value));
  item->setText(kRawValue, text(zone.rawValue));
  item->setText(kZone, text(zone.Name()));
  item->setText(kAddress, text(zone.AddressText()));
  item->setText(kLength, text(zone.LengthText()));
  const QString hint = text(zone.Hint());
  for (int column = 0; column < columnCount(); ++column) item->setToolTip(column, hint);
}

void ZoneListView::editValue(std::size_t row) {
  QTreeWidgetItem* item = itemOf(row);
  // Refused while the view has NoEditTriggers (the constructor sets them), while another edit
  // runs, or with no OnBeginEdit.
  if (!item || editTriggers() == NoEditTriggers || editing_ || !OnBeginEdit) return;
  const std::optional<std::string> start = OnBeginEdit(row);
  // A nullopt from OnBeginEdit refuses the edit for this row.
  if (!start) return;
  {
    const QSignalBlocker quiet(this);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setText(kValue, text(*start));
  }
  // Set only once the starting text is in place, so the itemChanged handler waits for the user's
  // commit.
  editing_ = row;
  setCurrentItem(item);
  editItem(item, kValue);
}

}  // namespace maintix
