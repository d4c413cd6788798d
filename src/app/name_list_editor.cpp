/*
 * Shows and edits, in a two-column tree, every entry of a name list except the first, and writes
 * each change straight into that list before emitting namesChanged. Row r always stands for entry
 * r + 1. After each change to the list's shape, refresh rebuilds every row from the list. The
 * filling_ flag keeps the itemChanged signals raised during that rebuild from being taken as user
 * renames. Adding a name and changing a language both go through askLanguage, which refuses a
 * language that any entry already has. Text is converted with text1252 between the list's stored
 * form and Qt's UTF-8 strings.
 */
#include "app/name_list_editor.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <algorithm>

#include "app/language_dialog.h"
#include "database/language.h"
#include "platform/text_1252.h"

namespace maintix {

namespace {

// A record holds one name per language.
bool languagePresent(const zelbus::NameList& names, int language) {
  // Entry 0 is checked as well, so a language already held by the first, unlisted name is refused
  // too.
  return std::any_of(names.begin(), names.end(), [language](const zelbus::NameEntry& entry) {
    return entry.Language == language;
  });
}

// Stored text is converted to UTF-8 before Qt sees it; rename converts edited text back the same
// way.
QString shown(const std::string& text) {
  return QString::fromStdString(zelbus::text1252::toUtf8(text));
}

// The entry shown by a row: the first name is not listed.
std::size_t entryOf(int row) {
  // Row 0 maps to entry 1, row 2 to entry 3; rename checks for a negative row before calling this.
  return static_cast<std::size_t>(row) + 1;
}

}  // namespace

NameListEditor::NameListEditor(const QString& menuName, QWidget* parent) : QTreeWidget(parent) {
  setObjectName("LVNames");
  setAccessibleName(tr("Autres désignations"));
  setHeaderLabels({tr("Nom"), tr("Langue")});
  setRootIsDecorated(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // A double click changes the language; the text is edited with F2 or a click on the
  // selected row.
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  header()->setSectionResizeMode(0, QHeaderView::Stretch);

  menu_ = new QMenu(this);
  menu_->setObjectName(menuName);
  changeLanguage_ =
      menu_->addAction(tr("Modifier langue..."), this, &NameListEditor::changeLanguage);
  changeLanguage_->setObjectName("Modifierlangue");
  add_ = menu_->addAction(tr("Ajouter nom"), this, &NameListEditor::addName);
  add_->setObjectName("Ajouter");
  delete_ = menu_->addAction(tr("Supprimer nom"), this, &NameListEditor::deleteName);
  delete_->setObjectName("Supprimernom");
  // The actions answer their keys too, on the list.
  addActions({changeLanguage_, add_, delete_});
  // WidgetShortcut makes the actions' keys work only while this list has the focus.
  for (QAction* action : menu_->actions()) action->setShortcutContext(Qt::WidgetShortcut);
  // Enabling is decided only as the popup opens: changing or removing needs a selected row, adding
  // needs only a list.
  connect(menu_, &QMenu::aboutToShow, this, [this] {
    const bool rowSelected = names_ && currentItem() && currentItem()->isSelected();
    changeLanguage_->setEnabled(rowSelected);
    delete_->setEnabled(rowSelected);
    add_->setEnabled(names_ != nullptr);
  });
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this] { changeLanguage(); });
  // Edits in the language column are not written back; only text in column 0 renames an entry.
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (column == 0) rename(item);
  });
}

void NameListEditor::setNames(zelbus::NameList* names) {
  names_ = names;
  refresh();
}

void NameListEditor::contextMenuEvent(QContextMenuEvent* event) {
  menu_->popup(event->globalPos());
}

void NameListEditor::refresh() {
  // Creating items and changing their flags emit itemChanged; while filling_ is set, rename
  // ignores them instead of writing every row back into the list.
  filling_ = true;
  clear();
  if (names_) {
    for (std::size_t entry = 1; entry < names_->size(); ++entry) {
      auto* item = new QTreeWidgetItem(
          this, {shown((*names_)[entry].Text),
                 QString::fromStdString(zelbus::LanguageName((*names_)[entry].Language))});
      item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
  }
  filling_ = false;
}

int NameListEditor::askLanguage() {
  LanguageDialog dialog(this);
  // A dialog answer of 0 is handled like a cancel.
  if (dialog.exec() != QDialog::Accepted || dialog.language() == 0) return 0;
  if (languagePresent(*names_, dialog.language())) {
    QMessageBox::warning(this, window()->windowTitle(), tr("Langue déjà supportée !"));
    return 0;
  }
  return dialog.language();
}

void NameListEditor::changeLanguage() {
  QTreeWidgetItem* item = currentItem();
  if (!names_ || !item) return;
  // The row is taken before the dialog and refresh, because refresh deletes every item; the new
  // item at the same row is selected afterwards.
  const int row = indexOfTopLevelItem(item);
  // Choosing the row's current language is refused too, since that entry already holds it.
  const int language = askLanguage();
  if (language == 0) return;
  (*names_)[entryOf(row)].Language = language;
  refresh();
  setCurrentItem(topLevelItem(row));
  Q_EMIT namesChanged();
}

void NameListEditor::addName() {
  if (!names_) return;
  const int language = askLanguage();
  if (language == 0) return;
  // A stored name, not a text of the interface: new records are named so too.
  names_->push_back({"Nouveau", language});
  refresh();
  // The appended entry is the list's last, so it shows as the last row.
  QTreeWidgetItem* added = topLevelItem(topLevelItemCount() - 1);
  setCurrentItem(added);
  Q_EMIT namesChanged();
  // Opens the text editor on the new row at once; the rename that follows emits namesChanged a
  // second time.
  editItem(added, 0);
}

void NameListEditor::deleteName() {
  QTreeWidgetItem* item = currentItem();
  if (!names_ || !item) return;
  const int row = indexOfTopLevelItem(item);
  // Row 0 erases entry 1; the first name can never be removed here.
  names_->erase(names_->begin() + static_cast<std::ptrdiff_t>(entryOf(row)));
  // After the rebuild no row is current.
  refresh();
  Q_EMIT namesChanged();
}

void NameListEditor::rename(QTreeWidgetItem* item) {
  if (filling_ || !names_) return;
  const int row = indexOfTopLevelItem(item);
  // Skips items that do not map to an existing entry.
  if (row < 0 || entryOf(row) >= names_->size()) return;
  (*names_)[entryOf(row)].Text = zelbus::text1252::fromUtf8(item->text(0).toStdString());
  Q_EMIT namesChanged();
}

}  // namespace maintix
