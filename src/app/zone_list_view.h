#pragma once

#include <QTreeWidget>
#include <functional>
#include <optional>
#include <string>

#include "diagnosis/zone_list.h"

namespace maintix {

// The zone list of the "Diagnostic" page (LVZones): a row per zone of a ZoneList, with its
// value, raw value, name, address and length, its description as tool tip, and the in-place
// edit of the value. The rows keep their zone's index in the list whatever the sort.
class ZoneListView : public QTreeWidget {
  Q_OBJECT

 public:
  enum Column { kValue, kRawValue, kZone, kAddress, kLength };

  explicit ZoneListView(QWidget* parent = nullptr);

  // Shows the rows of `zones` (nullptr: none).
  void show(zelbus::ZoneList* zones);
  using QTreeWidget::show;
  // The texts of a row, after a read, write or reset.
  void updateRow(std::size_t row);
  // The zone index of the selected row.
  std::optional<std::size_t> selectedRow() const;
  QTreeWidgetItem* itemOf(std::size_t row) const;

  // Whether an edit may start on a row, and the text it starts with (the list's BeginEdit).
  std::function<std::optional<std::string>(std::size_t row)> OnBeginEdit;
  // The text typed for a row, once the edit ends.
  std::function<void(std::size_t row, const QString& text)> OnEdited;

  // Starts the edit of a row's value, as a double click on it does.
  void editValue(std::size_t row);

 private:
  zelbus::ZoneList* zones_ = nullptr;
  std::optional<std::size_t> editing_;
};

}  // namespace maintix
