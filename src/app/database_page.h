#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>

#include "app/conversion_test_tab.h"
#include "session/database_editor.h"

class QAction;
class QComboBox;
class QDoubleSpinBox;
class QCheckBox;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace maintix {

class ChannelEditorDialog;
class KindEditorDialog;
class ZoneEditorDialog;

// The "Base de données" page: an instrument database file edited with its instruments, their
// properties, translations and zones, the kinds of instruments, the predefined channels and the
// history. Every change goes through the session's database editor, which keeps the rules and
// the undo steps; the page shows what each change did.
class DatabasePage : public QWidget {
  Q_OBJECT

 public:
  DatabasePage(ConversionContextSource context, QWidget* parent);
  ~DatabasePage() override;

  zelbus::session::DatabaseEditor& editor() { return editor_; }
  QTabWidget* tabs() const { return tabs_; }
  QAction* action(const QString& name) const;
  // The folder the file dialogs start in.
  void setFolder(const QString& folder) { folder_ = folder; }

  // The window's file actions while this page shows. Each asks first when unsaved changes would
  // be lost; false when the user cancelled or the action failed (and was reported).
  bool newDatabase();
  // `file` empty: the user picks one.
  bool openDatabase(const QString& file = {});
  bool save();
  bool saveAs();
  bool closeDatabase();
  bool importJson();
  void exportJson();
  // Asks whether to save the unsaved changes; false when the user cancels (or saving fails).
  bool mayDiscardChanges();

  // The file name shown in the window's caption: without its folder; empty without a file.
  QString fileName() const;

  QTreeWidget* instrumentList() const { return instruments_; }
  QTreeWidget* zoneList() const { return zones_; }
  QTreeWidget* nameList() const { return names_; }
  QTreeWidget* kindList() const { return kinds_; }
  QTreeWidget* channelList() const { return channels_; }
  QListWidget* channelCheckList() const { return channelChecks_; }
  ZoneEditorDialog* zoneEditor() const { return zoneEditor_; }

 Q_SIGNALS:
  // The file, its read-only mode or its unsaved state changed: the window's caption and
  // actions follow.
  void fileStateChanged();

 private:
  QWidget* instrumentsTab();
  QWidget* kindsTab();
  QWidget* channelsTab();
  QWidget* historyTab();
  QAction* addAction(const QString& name, const QString& caption, QMenu* menu);
  void createActions();

  // Shows what the editor changed.
  void changed(const zelbus::session::DatabaseChange& change);
  void refreshAll();
  void fillInstruments();
  void fillInstrumentRow(int index);
  void fillProperties();
  void fillNames();
  void fillZones();
  void fillKinds();
  void fillChannels();
  void fillHistory();
  int selectedInstrument() const;
  std::vector<int> selectedZones() const;
  void selectInstrument(int index);
  QIcon kindIcon(int kind) const;

  // Runs an edit; a refusal or an error is said in a message box.
  bool edit(const std::function<void()>& run);
  // The user's language choice, 0 when cancelled.
  int askLanguage();
  void updateMenus();
  // The list's rows sorted by a column's text, as the indexes their rows carry; the direction
  // turns on each click of the same column.
  std::vector<int> sortedOrder(QTreeWidget* list, int column);

  zelbus::session::DatabaseEditor editor_;
  ConversionContextSource context_;
  QString folder_;
  std::map<QString, QAction*> actions_;
  // The kinds' pictures, by kind index, made when the kinds are shown.
  QList<QIcon> kindIcons_;
  std::map<const QTreeWidget*, std::pair<int, bool>> sortState_;
  QTabWidget* tabs_;
  QTreeWidget* instruments_ = nullptr;
  QMenu* instrumentMenu_ = nullptr;
  QSpinBox* id_ = nullptr;
  QDoubleSpinBox* version_ = nullptr;
  QCheckBox* flashable_ = nullptr;
  QCheckBox* nmea_ = nullptr;
  QCheckBox* sleepable_ = nullptr;
  QSpinBox* wakeUp_ = nullptr;
  QComboBox* kind_ = nullptr;
  QComboBox* uploadSpeed_ = nullptr;
  QListWidget* channelChecks_ = nullptr;
  QWidget* properties_ = nullptr;
  QTreeWidget* names_ = nullptr;
  QMenu* nameMenu_ = nullptr;
  QTreeWidget* zones_ = nullptr;
  QMenu* zoneMenu_ = nullptr;
  QTreeWidget* kinds_ = nullptr;
  QMenu* kindMenu_ = nullptr;
  QTreeWidget* channels_ = nullptr;
  QMenu* channelMenu_ = nullptr;
  QPlainTextEdit* history_ = nullptr;
  ZoneEditorDialog* zoneEditor_ = nullptr;
  KindEditorDialog* kindEditor_ = nullptr;
  ChannelEditorDialog* channelEditor_ = nullptr;
  // The controls are being filled from the database: their signals write nothing back.
  bool filling_ = false;
  // A property control writes its value: the page leaves it as the user has it.
  bool writingProperty_ = false;
};

}  // namespace maintix
