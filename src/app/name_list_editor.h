#pragma once

#include <QString>
#include <QTreeWidget>

#include "database/name_list.h"

class QAction;
class QMenu;

namespace maintix {

// "Autres désignations": the names of a record after its first, one row per name with its
// language. The popup menu changes a row's language (also a double click), adds "Nouveau" in a
// chosen language or removes a row; editing a row's text renames that entry. Every change goes
// straight into the list given to setNames.
class NameListEditor : public QTreeWidget {
  Q_OBJECT

 public:
  // `menuName` is the popup menu's object name, which differs from dialog to dialog.
  explicit NameListEditor(const QString& menuName, QWidget* parent = nullptr);

  // Shows and edits `names`, which must outlive the editor or be replaced; null shows nothing.
  void setNames(zelbus::NameList* names);
  QMenu* menu() const { return menu_; }

 Q_SIGNALS:
  void namesChanged();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void refresh();
  void changeLanguage();
  void addName();
  void deleteName();
  void rename(QTreeWidgetItem* item);
  // The chosen language, 0 when the user cancelled or chose one already present (refused with
  // a message).
  int askLanguage();

  zelbus::NameList* names_ = nullptr;
  QMenu* menu_;
  QAction* changeLanguage_;
  QAction* add_;
  QAction* delete_;
  bool filling_ = false;
};

}  // namespace maintix
