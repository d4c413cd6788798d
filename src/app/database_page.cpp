/*
 * Shows an open zelbus database on four tabs over a DatabaseEditor: instruments (with properties,
 * translations and EEPROM zones), instrument kinds, predefined channels, and history. Each user
 * change is a call on editor_ made through edit(), which turns any exception into a warning box.
 * The editor reports every change to changed(), which refills only the affected lists and
 * controls. filling_ keeps the change signals that filling raises from writing back. Rows carry
 * their record's index in Qt::UserRole. Zones, kinds and channels are edited as copies in modal
 * dialogs and replaced in the database only on OK.
 */
#include "app/database_page.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

#include "app/channel_editor_dialog.h"
#include "app/kind_editor_dialog.h"
#include "app/language_dialog.h"
#include "app/record_picture.h"
#include "app/zone_editor_dialog.h"
#include "database/language.h"
#include "platform/text_1252.h"

namespace maintix {

namespace {

using zelbus::session::ChannelItem;
using zelbus::session::ChannelState;
using zelbus::session::DatabaseChange;
using zelbus::session::InstrumentSortKey;
using zelbus::session::NameOwner;

// The clipboard carries our records as the database file's value-stream bytes, under types of
// our own, so that two running windows copy and paste between them.
constexpr char kInstrumentMime[] = "application/x-zelbus-instrument";
constexpr char kZonesMime[] = "application/x-zelbus-zone-list";
// The upload speeds offered. Each combo item also carries its speed as data, which
// fillProperties() finds with findData().
constexpr int kUploadSpeeds[] = {9600, 19200, 38400, 57600, 115200};

// Record text is Windows-1252, and widgets show it as UTF-8.
QString shown(const std::string& text1252) {
  return QString::fromStdString(zelbus::text1252::toUtf8(text1252));
}

// Lowercase hex digits, zero-padded, followed by 'h'. For example, hex(26, 2) gives "1ah" and
// hex(0x100, 4) gives "0100h".
QString hex(int value, int digits) {
  return QString("%1h").arg(value, digits, 16, QChar('0'));
}

// Lists use a custom context menu so the page can show its own menus. In-place editing starts with
// the edit key or a click on an already selected row.
QTreeWidget* makeList(const QString& name, const QStringList& headers, QWidget* parent) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(name);
  list->setHeaderLabels(headers);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  list->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  list->header()->setSectionsClickable(true);
  return list;
}

QTreeWidgetItem* makeRow(QTreeWidget* list, const QStringList& texts, int index, bool editable) {
  auto* item = new QTreeWidgetItem(list, texts);
  // The record's index travels with the row and is read back by rowIndex().
  item->setData(0, Qt::UserRole, index);
  if (editable) item->setFlags(item->flags() | Qt::ItemIsEditable);
  return item;
}

int rowIndex(const QTreeWidgetItem* item) {
  // -1 stands for no row, and every caller tests for it.
  return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

}  // namespace

DatabasePage::DatabasePage(ConversionContextSource context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
  setObjectName("TSDatabase");
  // The actions must exist before the tabs, because the tabs connect signals to action("...") by
  // name, and action() gives nullptr for a name not yet added.
  createActions();
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("PageControlDB");
  tabs_->setAccessibleName(tr("Pages de la base"));
  tabs_->addTab(instrumentsTab(), tr("Instruments"));
  tabs_->addTab(kindsTab(), tr("Types d'instruments"));
  tabs_->addTab(channelsTab(), tr("Canaux prédéfinis"));
  tabs_->addTab(historyTab(), tr("Historique"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs_);

  // Created once and reused for every edit, with the page as their parent.
  zoneEditor_ = new ZoneEditorDialog(context_, this);
  kindEditor_ = new KindEditorDialog(this);
  channelEditor_ = new ChannelEditorDialog(context_, this);
  editor_.OnChange = [this](const DatabaseChange& change) { changed(change); };
  // Fills every tab from the editor's present state, which may be no database at all.
  refreshAll();
}

DatabasePage::~DatabasePage() {
  // Cuts the link before the members go, so a change the editor reports from here on does not
  // reach a page that is being destroyed.
  editor_.OnChange = nullptr;
}

QAction* DatabasePage::action(const QString& name) const {
  // Looks the action up by object name. updateMenus() dereferences the result without a check, so
  // every name it enables must have been added here.
  const auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

QAction* DatabasePage::addAction(const QString& name, const QString& caption, QMenu* menu) {
  // The page owns each action. Undo, redo and the JSON actions get no menu (null menu).
  auto* item = new QAction(caption, this);
  item->setObjectName(name);
  actions_[name] = item;
  if (menu) menu->addAction(item);
  return item;
}

void DatabasePage::createActions() {
  instrumentMenu_ = new QMenu(this);
  instrumentMenu_->setObjectName("PopupMenuInstruments");
  addAction("NewInstrument", tr("Nouvel instrument"), instrumentMenu_);
  addAction("DeleteInstrument", tr("Supprimer instrument..."), instrumentMenu_);
  addAction("CopyInstrument", tr("Copier instrument"), instrumentMenu_);
  addAction("PasteInstrument", tr("Coller instrument"), instrumentMenu_);
  instrumentMenu_->addSeparator();
  addAction("SortByName", tr("Tri par nom"), instrumentMenu_);
  addAction("SortByID", tr("Tri par ID"), instrumentMenu_);
  addAction("SortByKind", tr("Tri par type"), instrumentMenu_);
  nameMenu_ = new QMenu(this);
  nameMenu_->setObjectName("PopupMenuInstrumentNames");
  addAction("NewInstrumentName", tr("Nouveau nom"), nameMenu_);
  addAction("EditInstrumentName", tr("Modifier langue..."), nameMenu_);
  addAction("DeleteInstrumentName", tr("Supprimer nom..."), nameMenu_);
  zoneMenu_ = new QMenu(this);
  zoneMenu_->setObjectName("PopupMenuSpies");
  addAction("NewSpy", tr("Nouvelle zone"), zoneMenu_);
  addAction("EditSpy", tr("Modifier zone..."), zoneMenu_);
  addAction("DeleteSpy", tr("Supprimer zone(s)..."), zoneMenu_);
  addAction("CopySpy", tr("Copier zone(s)"), zoneMenu_);
  addAction("PasteSpy", tr("Coller zone(s)"), zoneMenu_);
  kindMenu_ = new QMenu(this);
  kindMenu_->setObjectName("PopupMenuInstrumentKinds");
  addAction("NewInstrumentKind", tr("Nouveau type"), kindMenu_);
  addAction("EditInstrumentKind", tr("Modifier type..."), kindMenu_);
  addAction("DeleteInstrumentKind", tr("Supprimer type..."), kindMenu_);
  channelMenu_ = new QMenu(this);
  channelMenu_->setObjectName("PopupMenuChannels");
  addAction("NewDBChannel", tr("Nouveau canal"), channelMenu_);
  addAction("EditDBChannel", tr("Modifier canal..."), channelMenu_);
  addAction("DeleteDBChannel", tr("Supprimer canal..."), channelMenu_);
  // Undo and redo of every edit of the page, while it shows.
  QAction* undo = addAction("Undo", tr("Annuler"), nullptr);
  undo->setShortcut(QKeySequence::Undo);
  QAction* redo = addAction("Redo", tr("Rétablir"), nullptr);
  redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence::Redo});
  for (QAction* item : {undo, redo}) {
    // These shortcuts work only while focus is inside the page. They belong to no menu, so they
    // must be added to the widget to be active at all.
    item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QWidget::addAction(item);
  }
  addAction("ExportJson", tr("Exporter en JSON..."), nullptr);
  addAction("ImportJson", tr("Importer du JSON..."), nullptr);

  // Undo and redo go through edit(), so a failing step shows its message instead of escaping the
  // slot.
  connect(undo, &QAction::triggered, this, [this] { edit([this] { editor_.Undo(); }); });
  connect(redo, &QAction::triggered, this, [this] { edit([this] { editor_.Redo(); }); });
  connect(action("ExportJson"), &QAction::triggered, this, &DatabasePage::exportJson);
  connect(action("ImportJson"), &QAction::triggered, this, &DatabasePage::importJson);

  connect(action("NewInstrument"), &QAction::triggered, this, [this] {
    int added = -1;
    // edit() returns false when AddInstrument throws. The new row is then neither selected nor
    // opened for renaming.
    if (!edit([&] { added = editor_.AddInstrument(); })) return;
    selectInstrument(added);
    if (QTreeWidgetItem* item = instruments_->currentItem()) instruments_->editItem(item);
  });
  connect(action("DeleteInstrument"), &QAction::triggered, this, [this] {
    if (const int index = selectedInstrument(); index >= 0)
      edit([&] { editor_.DeleteInstrument(index); });
  });
  connect(action("CopyInstrument"), &QAction::triggered, this, [this] {
    const int index = selectedInstrument();
    if (index < 0) return;
    // The bytes are placed under the page's own MIME type. The clipboard takes ownership of the
    // QMimeData.
    const std::vector<std::uint8_t> bytes = editor_.CopyInstrument(index);
    auto* data = new QMimeData;
    data->setData(kInstrumentMime, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size())));
    QApplication::clipboard()->setMimeData(data);
  });
  connect(action("PasteInstrument"), &QAction::triggered, this, [this] {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // Pasting needs an open database and this page's own type. Anything else on the clipboard is
    // ignored.
    if (!data || !data->hasFormat(kInstrumentMime) || !editor_.HasDatabase()) return;
    const QByteArray bytes = data->data(kInstrumentMime);
    int added = -1;
    // Bytes that do not read as an instrument are refused quietly, as another format is.
    try {
      // The exception is caught here rather than through edit(), so no message box appears.
      added = editor_.PasteInstrument(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    } catch (const std::exception&) {
      return;
    }
    selectInstrument(added);
    if (QTreeWidgetItem* item = instruments_->currentItem()) instruments_->editItem(item);
  });
  const std::pair<const char*, InstrumentSortKey> sorts[] = {
      {"SortByName", InstrumentSortKey::kName},
      {"SortByID", InstrumentSortKey::kID},
      {"SortByKind", InstrumentSortKey::kKind}};
  // Each entry connects its action to a sort on its key, and the key is captured by copy for each
  // connection.
  for (const auto& [name, key] : sorts)
    connect(action(name), &QAction::triggered, this,
            [this, key = key] { edit([&] { editor_.SortInstruments(key); }); });

  // The selection is read when the action runs, not when the lambda is made.
  const auto owner = [this] { return NameOwner::Instrument(selectedInstrument()); };
  connect(action("NewInstrumentName"), &QAction::triggered, this, [this, owner] {
    if (selectedInstrument() < 0) return;
    // askLanguage() gives 0 on cancel, which ends the action before anything is added.
    const int language = askLanguage();
    int row = -1;
    if (language == 0 || !edit([&] { row = editor_.AddName(owner(), language); })) return;
    // Rows of the list are the names after the first.
    if (QTreeWidgetItem* item = names_->topLevelItem(row - 1)) {
      names_->setCurrentItem(item);
      names_->editItem(item);
    }
  });
  connect(action("EditInstrumentName"), &QAction::triggered, this, [this, owner] {
    QTreeWidgetItem* item = names_->currentItem();
    if (!item || selectedInstrument() < 0) return;
    const int language = askLanguage();
    // rowIndex() gives the name's index in Names, which is 1 or more because the first name has no
    // row.
    if (language != 0) edit([&] { editor_.ChangeLanguage(owner(), rowIndex(item), language); });
  });
  connect(action("DeleteInstrumentName"), &QAction::triggered, this, [this, owner] {
    if (QTreeWidgetItem* item = names_->currentItem(); item && selectedInstrument() >= 0)
      edit([&] { editor_.DeleteName(owner(), rowIndex(item)); });
  });

  connect(action("NewSpy"), &QAction::triggered, this, [this] {
    const int instrument = selectedInstrument();
    int added = -1;
    if (instrument < 0 || !edit([&] { added = editor_.AddZone(instrument); })) return;
    // Zone rows are filled in record order, so the new zone's index is also its row.
    if (QTreeWidgetItem* item = zones_->topLevelItem(added)) {
      zones_->setCurrentItem(item);
      zones_->editItem(item);
    }
  });
  connect(action("EditSpy"), &QAction::triggered, this, [this] {
    const int instrument = selectedInstrument();
    const std::vector<int> rows = selectedZones();
    // Editing needs exactly one selected zone. Several, or none, do nothing.
    if (instrument < 0 || rows.size() != 1) return;
    // The dialog gets a copy of the zone, which replaces the record only when the dialog ends with
    // OK.
    zoneEditor_->setZone(*editor_.Database().Instruments[instrument]->Spies[rows.front()]);
    if (zoneEditor_->exec() == QDialog::Accepted)
      edit([&] { editor_.ReplaceZone(instrument, rows.front(), zoneEditor_->zone()); });
  });
  connect(action("DeleteSpy"), &QAction::triggered, this, [this] {
    const int instrument = selectedInstrument();
    const std::vector<int> rows = selectedZones();
    // selectedZones() gives the indexes in ascending order.
    if (instrument >= 0 && !rows.empty()) edit([&] { editor_.DeleteZones(instrument, rows); });
  });
  connect(action("CopySpy"), &QAction::triggered, this, [this] {
    const int instrument = selectedInstrument();
    const std::vector<int> rows = selectedZones();
    if (instrument < 0 || rows.empty()) return;
    const std::vector<std::uint8_t> bytes = editor_.CopyZones(instrument, rows);
    auto* data = new QMimeData;
    data->setData(kZonesMime, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                         static_cast<qsizetype>(bytes.size())));
    QApplication::clipboard()->setMimeData(data);
  });
  connect(action("PasteSpy"), &QAction::triggered, this, [this] {
    const int instrument = selectedInstrument();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (instrument < 0 || !data || !data->hasFormat(kZonesMime)) return;
    const QByteArray bytes = data->data(kZonesMime);
    int first = -1;
    try {
      first = editor_.PasteZones(instrument, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    } catch (const std::exception&) {
      return;
    }
    // PasteZones returns the first pasted row. changed() has already selected the inserted rows,
    // and this only brings the first into view.
    if (QTreeWidgetItem* item = zones_->topLevelItem(first)) zones_->scrollToItem(item);
  });

  connect(action("NewInstrumentKind"), &QAction::triggered, this, [this] {
    int added = -1;
    if (!edit([&] { added = editor_.AddKind(); })) return;
    if (QTreeWidgetItem* item = kinds_->topLevelItem(added)) {
      kinds_->setCurrentItem(item);
      kinds_->editItem(item);
    }
  });
  connect(action("EditInstrumentKind"), &QAction::triggered, this, [this] {
    const int kind = rowIndex(kinds_->currentItem());
    if (kind < 0) return;
    // The kind editor gets a copy, written back through ReplaceKind only on OK.
    kindEditor_->setKind(*editor_.Database().Kinds[kind]);
    if (kindEditor_->exec() == QDialog::Accepted)
      edit([&] { editor_.ReplaceKind(kind, kindEditor_->kind()); });
  });
  connect(action("DeleteInstrumentKind"), &QAction::triggered, this, [this] {
    if (const int kind = rowIndex(kinds_->currentItem()); kind >= 0)
      edit([&] { editor_.DeleteKind(kind); });
  });

  connect(action("NewDBChannel"), &QAction::triggered, this, [this] {
    int added = -1;
    if (!edit([&] { added = editor_.NewChannel(); })) return;
    // Looks for the row whose carried index is the new channel, then selects it and opens its
    // caption for editing.
    for (int i = 0; i < channels_->topLevelItemCount(); ++i)
      if (rowIndex(channels_->topLevelItem(i)) == added) {
        channels_->setCurrentItem(channels_->topLevelItem(i));
        channels_->editItem(channels_->topLevelItem(i));
      }
  });
  connect(action("EditDBChannel"), &QAction::triggered, this, [this] {
    const int channel = rowIndex(channels_->currentItem());
    if (channel < 0) return;
    // The channel editor gets a copy, written back through ReplaceChannel only on OK.
    channelEditor_->setChannel(*editor_.Database().Channels[channel]);
    if (channelEditor_->exec() == QDialog::Accepted)
      edit([&] { editor_.ReplaceChannel(channel, channelEditor_->channel()); });
  });
  connect(action("DeleteDBChannel"), &QAction::triggered, this, [this] {
    if (const int channel = rowIndex(channels_->currentItem()); channel >= 0)
      edit([&] { editor_.DeleteChannel(channel); });
  });
}

QWidget* DatabasePage::instrumentsTab() {
  auto* tab = new QWidget(this);
  tab->setObjectName("TSInstruments");
  instruments_ = makeList("LVInstruments", {tr("Instruments (Nom français (040C))")}, tab);
  instruments_->setAccessibleName(tr("Instruments"));
  connect(instruments_, &QTreeWidget::currentItemChanged, this, [this] {
    // Moving the selection refills the properties, names and zones. Rebuilding the list does not,
    // since filling_ is set while that happens.
    if (!filling_) fillProperties();
  });
  connect(instruments_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
    if (filling_) return;
    const int index = rowIndex(item);
    const std::string text = item->text(0).toStdString();
    // Editing a row's text in place renames the instrument the row carries.
    edit([&] { editor_.SetInstrumentCaption(index, text); });
  });
  // Its one column sorts as "Tri par nom" does.
  connect(instruments_->header(), &QHeaderView::sectionClicked, this,
          [this] { edit([this] { editor_.SortInstruments(InstrumentSortKey::kName); }); });

  properties_ = new QGroupBox(tr("Propriétés de l'instrument"), tab);
  properties_->setObjectName("GroupBoxInstrument");
  // Wraps a write into a slot that ignores the signal's argument. The slot returns early while
  // filling or when no instrument is selected. Otherwise it runs the write through edit() with
  // writingProperty_ set, so the kInstrument change that follows (see changed()) does not refill
  // the control being changed.
  const auto writing = [this](const std::function<void(int)>& write) {
    return [this, write](auto) {
      if (filling_) return;
      const int index = selectedInstrument();
      if (index < 0) return;
      // The control the user is changing is not filled again under the cursor.
      writingProperty_ = true;
      edit([&] { write(index); });
      writingProperty_ = false;
    };
  };
  id_ = new QSpinBox(properties_);
  id_->setObjectName("SEID");
  // The ID box holds 0 to 255.
  id_->setRange(0, 255);
  connect(id_, &QSpinBox::valueChanged, this,
          writing([this](int i) { editor_.SetID(i, id_->value()); }));
  version_ = new QDoubleSpinBox(properties_);
  version_->setObjectName("RSVer");
  // The record keeps the version in tenths, and fillProperties() divides by 10. For example, 23
  // shows as 2.3, and 25.5 is the largest value.
  version_->setRange(0, 25.5);
  version_->setSingleStep(0.1);
  version_->setDecimals(1);
  connect(version_, &QDoubleSpinBox::valueChanged, this,
          writing([this](int i) { editor_.SetVersion(i, version_->value()); }));
  flashable_ = new QCheckBox(tr("Flashable"), properties_);
  flashable_->setObjectName("CBFlashable");
  connect(flashable_, &QCheckBox::toggled, this,
          writing([this](int i) { editor_.SetFlashable(i, flashable_->isChecked()); }));
  nmea_ = new QCheckBox(tr("Possède une entrée NMEA"), properties_);
  nmea_->setObjectName("CBNMEA");
  connect(nmea_, &QCheckBox::toggled, this,
          writing([this](int i) { editor_.SetHasNmeaInput(i, nmea_->isChecked()); }));
  sleepable_ = new QCheckBox(tr("Supporte le mode veille"), properties_);
  sleepable_->setObjectName("CBSleepable");
  connect(sleepable_, &QCheckBox::toggled, this,
          writing([this](int i) { editor_.SetSleepable(i, sleepable_->isChecked()); }));
  wakeUp_ = new QSpinBox(properties_);
  wakeUp_->setObjectName("SEWakeUp");
  // The wake-up time runs from 3 to 255 seconds.
  wakeUp_->setRange(3, 255);
  connect(wakeUp_, &QSpinBox::valueChanged, this,
          writing([this](int i) { editor_.SetWakeUpTime(i, wakeUp_->value()); }));
  kind_ = new QComboBox(properties_);
  kind_->setObjectName("CBKind");
  // activated fires only on the user's choice, not on the setCurrentIndex() calls made by
  // fillProperties().
  connect(kind_, &QComboBox::activated, this,
          writing([this](int i) { editor_.SetKindIndex(i, kind_->currentData().toInt()); }));
  uploadSpeed_ = new QComboBox(properties_);
  uploadSpeed_->setObjectName("CBUploadSpeed");
  for (const int speed : kUploadSpeeds) uploadSpeed_->addItem(QString::number(speed), speed);
  connect(uploadSpeed_, &QComboBox::activated, this, writing([this](int i) {
            editor_.SetUploadSpeed(i, uploadSpeed_->currentData().toInt());
          }));
  channelChecks_ = new QListWidget(properties_);
  channelChecks_->setObjectName("CLBChannels");
  // One row for each channel from the editor's first to its last, labelled in hex. The third check
  // state stands for a grayed channel.
  for (int channel = zelbus::session::DatabaseEditor::kFirstChannel;
       channel <= zelbus::session::DatabaseEditor::kLastChannel; ++channel) {
    auto* item = new QListWidgetItem(hex(channel, 2), channelChecks_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsUserTristate);
    item->setCheckState(Qt::Unchecked);
    item->setData(Qt::UserRole, channel);
  }
  // Any single check change sends the state of every channel, not only the one that changed.
  connect(channelChecks_, &QListWidget::itemChanged, this, writing([this](int i) {
            std::vector<ChannelItem> items;
            for (int row = 0; row < channelChecks_->count(); ++row) {
              const QListWidgetItem* item = channelChecks_->item(row);
              const Qt::CheckState state = item->checkState();
              items.push_back({item->data(Qt::UserRole).toInt(),
                               state == Qt::Checked            ? ChannelState::kChecked
                               : state == Qt::PartiallyChecked ? ChannelState::kGrayed
                                                               : ChannelState::kUnchecked});
            }
            editor_.SetChannelStates(i, items);
          }));
  auto* form = new QFormLayout;
  const auto labelled = [&](const QString& label, QWidget* field) {
    auto* text = new QLabel(label, properties_);
    text->setBuddy(field);
    form->addRow(text, field);
  };
  labelled(tr("ID"), id_);
  labelled(tr("Version"), version_);
  form->addRow(flashable_);
  form->addRow(nmea_);
  form->addRow(sleepable_);
  labelled(tr("Temps de réveil (s)"), wakeUp_);
  labelled(tr("Type d'instrument"), kind_);
  labelled(tr("Vitesse de téléchargement max"), uploadSpeed_);
  // The labelled() helper gives each field a buddy label in the form.
  labelled(tr("Canaux gérés"), channelChecks_);
  (new QVBoxLayout(properties_))->addLayout(form);

  names_ = makeList("LVNames", {tr("Traductions"), tr("Langue")}, tab);
  names_->setAccessibleName(tr("Traductions"));
  connect(names_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
    if (filling_) return;
    const std::string text = item->text(0).toStdString();
    edit([&] {
      editor_.RenameName(NameOwner::Instrument(selectedInstrument()), rowIndex(item), text);
    });
  });
  // A double-click on a translation asks for a new language for it.
  connect(names_, &QTreeWidget::itemDoubleClicked, action("EditInstrumentName"), &QAction::trigger);
  // A header click reorders the names by that column. Clicking the same column again reverses the
  // order, as sortedOrder() keeps.
  connect(names_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    const int instrument = selectedInstrument();
    if (instrument < 0) return;
    // The rows are the names after the first, which stays first.
    std::vector<int> order = sortedOrder(names_, column);
    edit([&] { editor_.ReorderNames(NameOwner::Instrument(instrument), order); });
  });

  zones_ =
      makeList("LVSpies",
               {tr("Nom Français (040C)"), tr("Traductions"), tr("Adresse"), tr("Longueur")}, tab);
  zones_->setAccessibleName(tr("Zones EEPROM actives"));
  // Extended selection lets several zones be deleted or copied at once.
  zones_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  connect(zones_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
    if (filling_) return;
    const std::string text = item->text(0).toStdString();
    const int instrument = selectedInstrument();
    edit([&] { editor_.SetZoneCaption(instrument, rowIndex(item), text); });
  });
  connect(zones_, &QTreeWidget::itemDoubleClicked, action("EditSpy"), &QAction::trigger);
  connect(zones_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    const int instrument = selectedInstrument();
    if (instrument < 0) return;
    std::vector<int> order = sortedOrder(zones_, column);
    edit([&] { editor_.ReorderZones(instrument, order); });
  });

  for (const auto& [list, menu] : {std::pair{instruments_, instrumentMenu_},
                                   std::pair{names_, nameMenu_}, std::pair{zones_, zoneMenu_}})
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list = list, menu = menu](const QPoint& at) {
              // Enabled states are recomputed just before the menu shows, from the current
              // selection and clipboard.
              updateMenus();
              menu->exec(list->viewport()->mapToGlobal(at));
            });

  auto* right = new QWidget(tab);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  auto* top = new QHBoxLayout;
  top->addWidget(properties_);
  top->addWidget(names_, 1);
  rightLayout->addLayout(top);
  rightLayout->addWidget(zones_, 1);
  auto* splitter = new QSplitter(tab);
  splitter->addWidget(instruments_);
  splitter->addWidget(right);
  // The right side, with properties, names and zones, takes any extra width.
  splitter->setStretchFactor(1, 1);
  (new QVBoxLayout(tab))->addWidget(splitter);
  return tab;
}

QWidget* DatabasePage::kindsTab() {
  auto* tab = new QWidget(this);
  tab->setObjectName("TSInstrumentKinds");
  kinds_ = makeList("LVInstrumentKinds", {tr("Type"), tr("Traductions")}, tab);
  kinds_->setAccessibleName(tr("Types d'instruments"));
  connect(kinds_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
    if (filling_) return;
    const std::string text = item->text(0).toStdString();
    // Editing a row's text in place renames the kind the row carries.
    edit([&] { editor_.SetKindCaption(rowIndex(item), text); });
  });
  connect(kinds_, &QTreeWidget::itemDoubleClicked, action("EditInstrumentKind"), &QAction::trigger);
  connect(kinds_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    updateMenus();
    kindMenu_->exec(kinds_->viewport()->mapToGlobal(at));
  });
  (new QVBoxLayout(tab))->addWidget(kinds_);
  return tab;
}

QWidget* DatabasePage::channelsTab() {
  auto* tab = new QWidget(this);
  tab->setObjectName("TSChannels");
  channels_ = makeList("LVDBChannels", {tr("Canal"), tr("Adresse"), tr("Traductions")}, tab);
  channels_->setAccessibleName(tr("Canaux prédéfinis"));
  connect(channels_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
    if (filling_) return;
    const std::string text = item->text(0).toStdString();
    // Editing a row's text in place renames the channel the row carries.
    edit([&] { editor_.SetChannelCaption(rowIndex(item), text); });
  });
  connect(channels_, &QTreeWidget::itemDoubleClicked, action("EditDBChannel"), &QAction::trigger);
  connect(channels_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    updateMenus();
    channelMenu_->exec(channels_->viewport()->mapToGlobal(at));
  });
  (new QVBoxLayout(tab))->addWidget(channels_);
  return tab;
}

QWidget* DatabasePage::historyTab() {
  auto* tab = new QWidget(this);
  tab->setObjectName("TSHistory");
  history_ = new QPlainTextEdit(tab);
  history_->setObjectName("HistoryMemo");
  history_->setAccessibleName(tr("Historique"));
  connect(history_, &QPlainTextEdit::textChanged, this, [this] {
    // Typing without an open database writes nothing, and fills done by fillHistory() are skipped
    // through filling_.
    if (filling_ || !editor_.HasDatabase()) return;
    const std::string text = history_->toPlainText().toStdString();
    edit([&] { editor_.SetHistory(text); });
  });
  (new QVBoxLayout(tab))->addWidget(history_);
  return tab;
}

void DatabasePage::updateMenus() {
  // Only the menu actions are updated here. Undo, redo and the JSON actions keep whatever state
  // they have.
  const bool open = editor_.HasDatabase();
  const bool instrument = selectedInstrument() >= 0;
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  const std::size_t zones = selectedZones().size();
  const auto enable = [this](const char* name, bool on) { action(name)->setEnabled(on); };
  enable("NewInstrument", open);
  enable("DeleteInstrument", instrument);
  enable("CopyInstrument", instrument);
  // Pasting an instrument needs an open database and this page's instrument type on the clipboard.
  enable("PasteInstrument", open && clip && clip->hasFormat(kInstrumentMime));
  for (const char* name : {"SortByName", "SortByID", "SortByKind"}) enable(name, open);
  enable("NewInstrumentName", instrument);
  enable("EditInstrumentName", instrument && names_->currentItem());
  enable("DeleteInstrumentName", instrument && names_->currentItem());
  enable("NewSpy", instrument);
  enable("EditSpy", instrument && zones == 1);
  enable("DeleteSpy", instrument && zones > 0);
  enable("CopySpy", instrument && zones > 0);
  enable("PasteSpy", instrument && clip && clip->hasFormat(kZonesMime));
  enable("NewInstrumentKind", open);
  enable("EditInstrumentKind", open && kinds_->currentItem());
  enable("DeleteInstrumentKind", open && kinds_->currentItem());
  // A new channel also needs the editor's consent, given through CanAddChannel().
  enable("NewDBChannel", open && editor_.CanAddChannel());
  enable("EditDBChannel", open && channels_->currentItem());
  enable("DeleteDBChannel", open && channels_->currentItem());
}

// Runs one editor call and turns any std::exception into a warning box. The result tells callers
// whether to go on, for example to select the new row.
bool DatabasePage::edit(const std::function<void()>& run) {
  try {
    run();
    return true;
  } catch (const std::exception& error) {
    QMessageBox::warning(this, window()->windowTitle(), QString::fromUtf8(error.what()));
    return false;
  }
}

int DatabasePage::askLanguage() {
  LanguageDialog dialog(this);
  // Gives 0 when the dialog is cancelled.
  return dialog.exec() == QDialog::Accepted ? dialog.language() : 0;
}

std::vector<int> DatabasePage::sortedOrder(QTreeWidget* list, int column) {
  // Keeps the last sorted column and direction for each list. A click on that same column flips
  // the direction, and a different column starts ascending.
  auto& [sortedColumn, descending] = sortState_[list];
  descending = sortedColumn == column ? !descending : false;
  sortedColumn = column;
  std::vector<int> rows(static_cast<std::size_t>(list->topLevelItemCount()));
  std::iota(rows.begin(), rows.end(), 0);
  // A stable, case-insensitive sort of the row positions by their text in the given column. Rows
  // with equal text keep their present order.
  std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
    const int order = QString::compare(list->topLevelItem(a)->text(column),
                                       list->topLevelItem(b)->text(column), Qt::CaseInsensitive);
    return descending ? order > 0 : order < 0;
  });
  // As indexes in the record's list, which the rows carry.
  std::vector<int> order;
  // For example, rows "b", "A", "c" sorted ascending give row order 1, 0, 2, which is returned as
  // the record indexes those rows carry.
  for (const int row : rows) order.push_back(rowIndex(list->topLevelItem(row)));
  return order;
}

int DatabasePage::selectedInstrument() const {
  // Without a database no instrument counts as selected, even if a row is current.
  return editor_.HasDatabase() ? rowIndex(instruments_->currentItem()) : -1;
}

std::vector<int> DatabasePage::selectedZones() const {
  std::vector<int> rows;
  for (const QTreeWidgetItem* item : zones_->selectedItems()) rows.push_back(rowIndex(item));
  // Ascending record indexes, whatever order the rows were selected in.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void DatabasePage::selectInstrument(int index) {
  // An index out of range, including -1, leaves the selection unchanged.
  if (index >= 0 && index < instruments_->topLevelItemCount())
    instruments_->setCurrentItem(instruments_->topLevelItem(index));
}

QIcon DatabasePage::kindIcon(int kind) const {
  // A kind index with no decoded picture, or out of range, gives an empty icon.
  return kind >= 0 && kind < kindIcons_.size() ? kindIcons_[kind] : QIcon();
}

void DatabasePage::changed(const DatabaseChange& change) {
  using Part = DatabaseChange::Part;
  switch (change.part) {
    case Part::kDatabase: refreshAll(); break;
    case Part::kInstruments: {
      // Added, removed or reordered: the list anew, the selection following the change.
      int selected = selectedInstrument();
      // After an insertion, the first inserted instrument becomes the selection.
      if (change.action == DatabaseChange::Action::kInserted && !change.rows.empty())
        selected = change.rows.front();
      else if (change.action == DatabaseChange::Action::kReordered && selected >= 0) {
        // change.rows gives, at each new position, the old index of the instrument now there. For
        // example, with rows {2, 0, 1} a selected 0 moves to 1. An index that is not found gives
        // rows.size(), which the clamp below brings back into range.
        const auto at = std::find(change.rows.begin(), change.rows.end(), selected);
        selected = static_cast<int>(at - change.rows.begin());
      }
      fillInstruments();
      // Clamps the selection into the list. With no selection, the first row is taken. With an
      // empty list the result is -1, which selectInstrument() ignores.
      selectInstrument(std::min(std::max(selected, 0), instruments_->topLevelItemCount() - 1));
      fillProperties();
      break;
    }
    case Part::kInstrument:
      fillInstrumentRow(change.instrument);
      // The properties are not refilled while the user's own property write is running.
      if (change.instrument == selectedInstrument() && !writingProperty_) fillProperties();
      break;
    case Part::kInstrumentNames:
      fillInstrumentRow(change.instrument);
      if (change.instrument == selectedInstrument()) fillNames();
      break;
    case Part::kZones:
      // A zone change on another instrument first selects that instrument, so the zone list shown
      // is the one that changed.
      if (change.instrument != selectedInstrument()) selectInstrument(change.instrument);
      fillZones();
      // Inserted zones, from a new zone or a paste, are left selected.
      if (change.action == DatabaseChange::Action::kInserted)
        for (const int row : change.rows)
          if (QTreeWidgetItem* item = zones_->topLevelItem(row)) item->setSelected(true);
      break;
    case Part::kKinds:
      fillKinds();
      // Every instrument row shows its kind's icon, and the kind combo has been rebuilt, so all
      // rows and the properties are refilled.
      for (int i = 0; i < instruments_->topLevelItemCount(); ++i) fillInstrumentRow(i);
      fillProperties();
      break;
    case Part::kChannels: fillChannels(); break;
    case Part::kHistory: fillHistory(); break;
  }
  // Sent after every change, whatever part it touched.
  Q_EMIT fileStateChanged();
}

void DatabasePage::refreshAll() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  fillHistory();
  // Kinds come before instruments, because instrument rows take their icons from kindIcons_ and
  // the properties take the kind combo.
  fillKinds();
  fillInstruments();
  selectInstrument(0);
  fillProperties();
  fillChannels();
  QApplication::restoreOverrideCursor();
}

void DatabasePage::fillInstruments() {
  filling_ = true;
  // Painting is held off while every row is built and then added in one call.
  instruments_->setUpdatesEnabled(false);
  instruments_->clear();
  if (editor_.HasDatabase()) {
    const auto& list = editor_.Database().Instruments;
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i) {
      auto* item = new QTreeWidgetItem({shown(list[i]->GetName())});
      item->setData(0, Qt::UserRole, static_cast<int>(i));
      item->setFlags(item->flags() | Qt::ItemIsEditable);
      item->setIcon(0, kindIcon(list[i]->KindIndex));
      rows << item;
    }
    instruments_->addTopLevelItems(rows);
  }
  instruments_->setUpdatesEnabled(true);
  filling_ = false;
}

// Refreshes only one row's text and icon. A row that is missing, or having no database, does
// nothing.
void DatabasePage::fillInstrumentRow(int index) {
  QTreeWidgetItem* item = instruments_->topLevelItem(index);
  if (!item || !editor_.HasDatabase()) return;
  const zelbus::TDBInstrument& instrument = *editor_.Database().Instruments[index];
  filling_ = true;
  item->setText(0, shown(instrument.GetName()));
  item->setIcon(0, kindIcon(instrument.KindIndex));
  filling_ = false;
}

void DatabasePage::fillProperties() {
  const int index = selectedInstrument();
  // With no selection the group is disabled, and its controls keep their previous values.
  properties_->setEnabled(index >= 0);
  filling_ = true;
  if (index >= 0) {
    const zelbus::TDBInstrument& instrument = *editor_.Database().Instruments[index];
    id_->setValue(instrument.ID);
    version_->setValue(instrument.Version / 10.0);
    flashable_->setChecked(instrument.Flashable);
    nmea_->setChecked(instrument.HasNMEAInput);
    sleepable_->setChecked(instrument.Sleepable);
    wakeUp_->setValue(instrument.WakeUpTime);
    // findData() gives -1 for a kind that is not listed, which leaves the combo blank. The upload
    // speed behaves the same way.
    kind_->setCurrentIndex(kind_->findData(instrument.KindIndex));
    uploadSpeed_->setCurrentIndex(uploadSpeed_->findData(instrument.UploadSpeed));
    const std::vector<ChannelItem> items = zelbus::session::ChannelItemsOf(instrument);
    // States are matched to rows by position, not by the channel number each row carries, up to
    // the shorter of the two lists.
    for (int row = 0; row < channelChecks_->count() && row < static_cast<int>(items.size()); ++row)
      channelChecks_->item(row)->setCheckState(
          items[static_cast<std::size_t>(row)].state == ChannelState::kChecked ? Qt::Checked
          : items[static_cast<std::size_t>(row)].state == ChannelState::kGrayed
              ? Qt::PartiallyChecked
              : Qt::Unchecked);
  }
  filling_ = false;
  // Names and zones set filling_ themselves, so they run after it has been cleared here.
  fillNames();
  fillZones();
}

void DatabasePage::fillNames() {
  filling_ = true;
  names_->clear();
  if (const int index = selectedInstrument(); index >= 0) {
    const zelbus::NameList& names = editor_.Database().Instruments[index]->Names;
    // Starts at 1, because the first name is the one the instrument list shows and the rest are
    // translations.
    for (std::size_t row = 1; row < names.size(); ++row)
      makeRow(names_,
              {shown(names[row].Text),
               QString::fromStdString(zelbus::LanguageName(names[row].Language))},
              static_cast<int>(row), true);
  }
  filling_ = false;
}

void DatabasePage::fillZones() {
  filling_ = true;
  zones_->setUpdatesEnabled(false);
  zones_->clear();
  if (const int index = selectedInstrument(); index >= 0) {
    const auto& spies = editor_.Database().Instruments[index]->Spies;
    // Each zone's hint, in the current language, becomes the tooltip of all four columns.
    const std::int32_t language = zelbus::CurrentLanguage();
    QList<QTreeWidgetItem*> rows;
    for (std::size_t z = 0; z < spies.size(); ++z) {
      const zelbus::TDBSpy& spy = *spies[z];
      auto* item = new QTreeWidgetItem({shown(spy.GetName()),
                                        QString::number(std::max<int>(0, spy.Names.size() - 1)),
                                        hex(spy.Address, 4), hex(spy.Length, 4)});
      item->setData(0, Qt::UserRole, static_cast<int>(z));
      item->setFlags(item->flags() | Qt::ItemIsEditable);
      const QString hint = shown(zelbus::NameIn(spy.Hints, language));
      for (int column = 0; column < 4; ++column) item->setToolTip(column, hint);
      rows << item;
    }
    zones_->addTopLevelItems(rows);
  }
  zones_->setUpdatesEnabled(true);
  filling_ = false;
}

void DatabasePage::fillKinds() {
  filling_ = true;
  kinds_->clear();
  kind_->clear();
  // Each kind's picture decoded once, for every row that shows it.
  kindIcons_.clear();
  if (editor_.HasDatabase()) {
    const auto& kinds = editor_.Database().Kinds;
    for (const auto& kind : kinds) {
      const QImage picture = decodeRecordPicture(kind->Picture);
      kindIcons_ << (picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
    }
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      const int index = static_cast<int>(k);
      QTreeWidgetItem* item =
          makeRow(kinds_,
                  {shown(kinds[k]->GetName()),
                   QString::number(std::max<int>(0, kinds[k]->Names.size() - 1))},
                  index, true);
      item->setIcon(0, kindIcon(index));
      kind_->addItem(kindIcon(index), shown(kinds[k]->GetName()), index);
    }
  }
  filling_ = false;
}

void DatabasePage::fillChannels() {
  filling_ = true;
  channels_->clear();
  if (editor_.HasDatabase()) {
    const auto& channels = editor_.Database().Channels;
    for (std::size_t c = 0; c < channels.size(); ++c) {
      QTreeWidgetItem* item =
          makeRow(channels_,
                  {shown(channels[c]->GetName()), hex(channels[c]->Address, 2),
                   QString::number(std::max<int>(0, channels[c]->Names.size() - 1))},
                  static_cast<int>(c), true);
      const QImage picture = decodeRecordPicture(channels[c]->Picture);
      // A picture that decodes to nothing leaves the row without an icon.
      if (!picture.isNull()) item->setIcon(0, QIcon(QPixmap::fromImage(picture)));
    }
  }
  filling_ = false;
}

void DatabasePage::fillHistory() {
  // The record's CR LF become LF for the box.
  const QString text =
      editor_.HasDatabase() ? shown(editor_.Database().History).replace("\r\n", "\n") : QString();
  // When the text is unchanged, the box is left alone. Typing comes back as a kHistory change, and
  // rewriting the box would reset its caret and undo.
  if (history_->toPlainText() == text) return;
  filling_ = true;
  history_->setPlainText(text);
  filling_ = false;
}

QString DatabasePage::fileName() const {
  return QFileInfo(QString::fromStdString(editor_.FileName())).fileName();
}

bool DatabasePage::mayDiscardChanges() {
  // With no database or no changes, nothing is asked.
  if (!editor_.HasDatabase() || !editor_.Modified()) return true;
  const QString name = fileName().isEmpty() ? tr("nouvelle base") : fileName();
  const auto answer = QMessageBox::question(
      this, window()->windowTitle(),
      tr("La base de données « %1 » a été modifiée. Enregistrer les modifications ?").arg(name),
      QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
  if (answer == QMessageBox::Cancel) return false;
  if (answer == QMessageBox::Discard) return true;
  // Choosing Save discards only if the save succeeds. A cancelled or failed save keeps the data.
  return save();
}

bool DatabasePage::newDatabase() {
  if (!mayDiscardChanges()) return false;
  // The new database is reported through changed(), like every other change.
  return edit([this] { editor_.New(); });
}

bool DatabasePage::openDatabase(const QString& file) {
  if (!mayDiscardChanges()) return false;
  QString chosen = file;
  if (chosen.isEmpty()) {
    // With no file given, the user picks an existing file, starting in folder_.
    QFileDialog chooser(this, tr("Base de données zelbus à ouvrir"), folder_,
                        tr("Base de données zelbus (*.tdb);;Tous les fichiers (*)"));
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setDefaultSuffix("tdb");
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return false;
    chosen = chooser.selectedFiles().front();
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::optional<std::string> warning;
  QString failure;
  try {
    // While Open() asks a question the wait cursor is lifted, and it is put back once the question
    // is answered.
    warning = editor_.Open(chosen.toStdString(), [this](std::string_view question) {
      QApplication::restoreOverrideCursor();
      const bool yes =
          QMessageBox::question(
              this, window()->windowTitle(),
              QString::fromUtf8(question.data(), static_cast<qsizetype>(question.size()))) ==
          QMessageBox::Yes;
      QApplication::setOverrideCursor(Qt::WaitCursor);
      return yes;
    });
  } catch (const std::exception& error) {
    // The failure is shown only after the cursor is restored, as a critical box. An open that
    // succeeds may still bring a warning.
    failure = QString::fromUtf8(error.what());
  }
  QApplication::restoreOverrideCursor();
  if (!failure.isEmpty()) {
    QMessageBox::critical(this, window()->windowTitle(), failure);
    return false;
  }
  if (warning)
    QMessageBox::warning(this, window()->windowTitle(), QString::fromStdString(*warning));
  return true;
}

bool DatabasePage::save() {
  if (!editor_.HasDatabase()) return false;
  // A database without a file name goes through "save as".
  if (editor_.FileName().empty()) return saveAs();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool saved = edit([this] { editor_.Save(); });
  QApplication::restoreOverrideCursor();
  // Sent whether or not the save succeeded.
  Q_EMIT fileStateChanged();
  return saved;
}

bool DatabasePage::saveAs() {
  if (!editor_.HasDatabase()) return false;
  QFileDialog chooser(this, tr("Base de données zelbus à enregistrer"), folder_,
                      tr("Base de données zelbus (*.tdb);;Tous les fichiers (*)"));
  chooser.setAcceptMode(QFileDialog::AcceptSave);
  chooser.setDefaultSuffix("tdb");
  // Cancelling the file dialog saves nothing and gives false.
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return false;
  const std::string path = chooser.selectedFiles().front().toStdString();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool saved = edit([&] { editor_.SaveAs(path); });
  QApplication::restoreOverrideCursor();
  Q_EMIT fileStateChanged();
  return saved;
}

bool DatabasePage::closeDatabase() {
  if (!mayDiscardChanges()) return false;
  return edit([this] { editor_.Close(); });
}

bool DatabasePage::importJson() {
  // Importing replaces the current database, so unsaved changes are offered for saving first.
  if (!mayDiscardChanges()) return false;
  const QString file =
      QFileDialog::getOpenFileName(this, tr("Base de données JSON à importer"), folder_,
                                   tr("Base de données JSON (*.json);;Tous les fichiers (*)"));
  if (file.isEmpty()) return false;
  return edit([&] { editor_.ImportJson(file.toStdString()); });
}

void DatabasePage::exportJson() {
  if (!editor_.HasDatabase()) return;
  QString proposed = QString::fromStdString(editor_.FileName());
  // The suggestion is the database's own folder and base name with ".json". For example,
  // "/data/boat.tdb" gives "/data/boat.json". A database with no file name starts in folder_.
  proposed = proposed.isEmpty() ? folder_
                                : QFileInfo(proposed).path() + "/" +
                                      QFileInfo(proposed).completeBaseName() + ".json";
  const QString file =
      QFileDialog::getSaveFileName(this, tr("Base de données JSON à écrire"), proposed,
                                   tr("Base de données JSON (*.json);;Tous les fichiers (*)"));
  if (!file.isEmpty()) edit([&] { editor_.ExportJson(file.toStdString()); });
}

}  // namespace maintix
