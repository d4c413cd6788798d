/*
 * Drives the database page of a complete main window: each DatabaseWindow builds a fresh home
 * folder and window and clicks the page's tab, then tests act through the page's actions and lists
 * and read the result back from the editor's database. openDemo imports the demo JSON and saves it
 * as a .tdb file in the home folder, so file-based tests start from the same content. Modal
 * windows are answered by handlers queued with whenShown before the action that opens them. One
 * test compares JSON exports of two files made by the zelbus command-line program.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include "app/database_page.h"
#include "app/zone_editor_dialog.h"
#include "gui_support.h"
#include "platform/text_1252.h"

namespace maintix {
namespace {

using test::answer;
using test::FreshHome;
using test::settle;
using test::whenShown;
using test::Window;

const QString kDemoJson = QString(MAINTIX_SOURCE_DIR) + "/data/database/demo.json";

// An unreadable file gives an empty array, so a byte comparison fails instead of throwing.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The database page of a fresh window, shown as a user clicks its tab.
struct DatabaseWindow {
  // The tab is clicked at its centre, as a user does, rather than set through the tab widget.
  DatabaseWindow() {
    auto* pages = w.window.findChild<QTabWidget*>("PageControl");
    QTabBar* tabs = pages->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {},
                      tabs->tabRect(pages->indexOf(w.window.databasePage())).center());
    settle();
  }
  DatabasePage* page() { return w.window.databasePage(); }
  zelbus::session::DatabaseEditor& editor() { return page()->editor(); }
  const zelbus::TZelbusDB& database() { return editor().Database(); }
  // The demo database saved as a file of the test's, open in the page.
  QString openDemo(const QString& name = "demo.tdb") {
    const QString file = home.path(name.toStdString());
    editor().ImportJson(kDemoJson.toStdString());
    editor().SaveAs(file.toStdString());
    settle();
    return file;
  }
  // Page actions are looked up first, then the window's own actions.
  void trigger(const char* name) {
    QAction* item = page()->action(name);
    if (!item) item = w.window.action(name);
    ASSERT_NE(item, nullptr) << name;
    item->trigger();
    settle();
  }
  // Linear search over the top-level rows; nullptr when no row has that text in `column`.
  QTreeWidgetItem* rowWithText(QTreeWidget* list, const QString& text, int column = 0) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (list->topLevelItem(i)->text(column) == text) return list->topLevelItem(i);
    return nullptr;
  }

  // Declared before w, so the home folder exists before the window is built and outlives it.
  FreshHome home;
  Window w;
};

// The text of the next message box, answered with `choice`.
void readMessage(QString* text, QMessageBox::StandardButton choice = QMessageBox::Ok) {
  whenShown<QMessageBox>([text, choice](QMessageBox* box) {
    *text = box->text();
    answer(box, choice);
  });
}

TEST(DatabasePage, NewChannelsTakeTheLowestFreeAddressFrom21) {
  DatabaseWindow d;
  d.trigger("New");
  ASSERT_TRUE(d.editor().HasDatabase());
  QTreeWidget* channels = d.page()->channelList();
  // New channels start at 21 (15h) and go upward: 15h, 16h, 17h, 18h.
  for (int i = 0; i < 4; ++i) d.trigger("NewDBChannel");
  QStringList addresses;
  for (int i = 0; i < channels->topLevelItemCount(); ++i)
    addresses << channels->topLevelItem(i)->text(1);
  EXPECT_EQ(addresses, (QStringList{"15h", "16h", "17h", "18h"})) << "21 first, then upward";
  // Deleting 17h (23) leaves 21, 22 and 24, so the next new channel takes 23, the lowest free
  // address.
  channels->setCurrentItem(d.rowWithText(channels, "17h", 1));
  d.trigger("DeleteDBChannel");
  d.trigger("NewDBChannel");
  EXPECT_NE(d.rowWithText(channels, "17h", 1), nullptr) << "21, 22 and 24 there: 23 is made";
  EXPECT_EQ(d.database().Channels.size(), 4u);
}

TEST(DatabasePage, PropertiesAreWrittenAsTheyChange) {
  DatabaseWindow d;
  d.openDemo();
  QTreeWidget* instruments = d.page()->instrumentList();
  instruments->setCurrentItem(instruments->topLevelItem(2));
  settle();
  auto* version = d.page()->findChild<QDoubleSpinBox*>("RSVer");
  version->selectAll();
  // Typed as 2.3 with the locale's decimal point, the version is stored as 23.
  QTest::keyClicks(version, "2" + version->locale().decimalPoint() + "3");
  QTest::keyClick(version, Qt::Key_Tab);
  EXPECT_EQ(d.database().Instruments[2]->Version, 23);

  // Grayed: the channel plus 256.
  QListWidget* checks = d.page()->channelCheckList();
  // Every channel is unchecked first so only the grayed 1fh (31) remains, stored as 31+256=287.
  for (int row = 0; row < checks->count(); ++row) checks->item(row)->setCheckState(Qt::Unchecked);
  checks->findItems("1fh", Qt::MatchExactly).front()->setCheckState(Qt::PartiallyChecked);
  EXPECT_EQ(d.database().Instruments[2]->ChannelList, std::vector<std::int32_t>{287});
  EXPECT_TRUE(d.editor().Modified());
  EXPECT_TRUE(d.w.window.windowTitle().endsWith(" [demo.tdb]"))
      << d.w.window.windowTitle().toStdString();
}

TEST(DatabasePage, DeletingAKindRenumbersTheInstrumentsKinds) {
  DatabaseWindow d;
  d.trigger("New");
  for (int i = 0; i < 3; ++i) d.trigger("NewInstrumentKind");
  for (int kind = 0; kind < 3; ++kind) {
    d.trigger("NewInstrument");
    // Instrument i is given kind i, so the instruments' kinds start as 0, 1, 2.
    d.editor().SetKindIndex(kind, kind);
  }
  QTreeWidget* kinds = d.page()->kindList();
  kinds->setCurrentItem(kinds->topLevelItem(1));
  d.trigger("DeleteInstrumentKind");
  std::vector<int> after;
  for (const auto& instrument : d.database().Instruments) after.push_back(instrument->KindIndex);
  // The deleted kind 1 leaves its instrument with -1, and kind 2 moves down to 1.
  EXPECT_EQ(after, (std::vector<int>{0, -1, 1}));
  EXPECT_EQ(kinds->topLevelItemCount(), 2);
}

TEST(DatabasePage, TheZoneEditorChangesTheZoneOnlyOnOk) {
  DatabaseWindow d;
  d.openDemo();
  QTreeWidget* zones = d.page()->zoneList();
  ASSERT_GT(zones->topLevelItemCount(), 0);
  zones->setCurrentItem(zones->topLevelItem(0));
  const int address = d.database().Instruments[0]->Spies[0]->Address;
  for (const bool ok : {false, true}) {
    // Queued before EditSpy; the first round cancels and must leave the address, the second
    // accepts and must store address+2.
    whenShown<ZoneEditorDialog>([ok, address](ZoneEditorDialog* editor) {
      auto* field = editor->findChild<QSpinBox*>("SEAddress");
      field->setValue(address + 2);
      if (ok)
        editor->accept();
      else
        editor->reject();
    });
    d.trigger("EditSpy");
    EXPECT_EQ(d.database().Instruments[0]->Spies[0]->Address, ok ? address + 2 : address);
  }
  // The zone list shows the address as four hex digits and h, so an address of 0x10 would become
  // 0012h.
  EXPECT_EQ(zones->topLevelItem(0)->text(2), QString("%1h").arg(address + 2, 4, 16, QChar('0')));
}

TEST(DatabasePage, ZonesCopiedAndPastedAreIndependentCopiesAndOtherDataIsRefused) {
  DatabaseWindow d;
  d.openDemo();
  QTreeWidget* instruments = d.page()->instrumentList();
  QTreeWidget* zones = d.page()->zoneList();
  instruments->setCurrentItem(instruments->topLevelItem(0));
  // Two zones of the first instrument are copied, then pasted into the last one.
  zones->topLevelItem(0)->setSelected(true);
  zones->topLevelItem(1)->setSelected(true);
  d.trigger("CopySpy");
  // The last instrument has no zone.
  const int last = instruments->topLevelItemCount() - 1;
  instruments->setCurrentItem(instruments->topLevelItem(last));
  settle();
  ASSERT_EQ(zones->topLevelItemCount(), 0);
  d.trigger("PasteSpy");
  ASSERT_EQ(d.database().Instruments[last]->Spies.size(), 2u);
  // Renaming the pasted copy must not rename the zone it came from.
  d.editor().SetZoneCaption(last, 1, "Copie changée");
  EXPECT_NE(d.database().Instruments[0]->Spies[1]->GetName(), "Copie changée");

  // Text on the clipboard is no zone list: nothing is pasted.
  QApplication::clipboard()->setText("@0115 0A3F");
  d.trigger("PasteSpy");
  EXPECT_EQ(d.database().Instruments[last]->Spies.size(), 2u);
}

TEST(DatabasePage, AnInstrumentCopiedInOneWindowPastesInAnother) {
  DatabaseWindow first;
  first.openDemo();
  first.page()->instrumentList()->setCurrentItem(first.page()->instrumentList()->topLevelItem(6));
  first.trigger("CopyInstrument");
  DatabaseWindow second;
  second.trigger("New");
  second.trigger("PasteInstrument");
  // Escape goes to the widget the paste left with focus before the database is checked.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_EQ(second.database().Instruments.size(), 1u);
  EXPECT_EQ(second.database().Instruments[0]->GetName(), "Compas");
  EXPECT_EQ(second.database().Instruments[0]->Spies.size(),
            first.database().Instruments[6]->Spies.size());
}

TEST(DatabasePage, SortingByIdTwiceReversesTheOrder) {
  DatabaseWindow d;
  d.openDemo();
  const auto ids = [&d] {
    std::vector<int> list;
    for (const auto& instrument : d.database().Instruments) list.push_back(instrument->ID);
    return list;
  };
  // The first sort orders the ids ascending, a second one reverses them.
  d.trigger("SortByID");
  const std::vector<int> ascending = ids();
  EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
  d.trigger("SortByID");
  const std::vector<int> descending = ids();
  EXPECT_TRUE(std::is_sorted(descending.rbegin(), descending.rend()));
  // The first row shows the first instrument's name converted from Windows-1252 to UTF-8, so the
  // list follows the database's new order.
  EXPECT_EQ(
      d.page()->instrumentList()->topLevelItem(0)->text(0),
      QString::fromStdString(zelbus::text1252::toUtf8(d.database().Instruments[0]->GetName())));
}

TEST(DatabasePage, ALanguageAlreadyThereIsRefused) {
  DatabaseWindow d;
  d.openDemo();
  const zelbus::NameList& list = d.database().Instruments[0]->Names;
  ASSERT_GE(list.size(), 2u);
  const std::size_t names = list.size();
  // The language of its first translation, chosen again.
  const int present = list[1].Language;
  // Matches the language dialog; an ASSERT inside this handler only leaves the handler.
  whenShown<QDialog>([present](QDialog* dialog) {
    auto* languages = dialog->findChild<QComboBox*>("CBLanguage");
    ASSERT_GE(languages->findData(present), 0);
    languages->setCurrentIndex(languages->findData(present));
    dialog->accept();
  });
  QString said;
  readMessage(&said);
  d.trigger("NewInstrumentName");
  EXPECT_EQ(said, "Langue déjà supportée !");
  EXPECT_EQ(d.database().Instruments[0]->Names.size(), names);
}

TEST(DatabasePage, ADatabaseLockedByAnotherWindowOpensReadOnlyAndIsNotSavedOver) {
  DatabaseWindow owner;
  const QString file = owner.openDemo();
  const QByteArray before = fileBytes(file);
  DatabaseWindow other;
  QString warning;
  readMessage(&warning);
  // The file is still open in the first window, so the second gets a warning and opens it
  // read-only with Save disabled.
  ASSERT_TRUE(other.page()->openDatabase(file));
  settle();
  EXPECT_FALSE(warning.isEmpty());
  EXPECT_TRUE(other.editor().ReadOnly());
  EXPECT_FALSE(other.w.window.action("Save")->isEnabled());
  other.editor().SetID(0, 99);
  QString refused;
  readMessage(&refused);
  // Even with a change made, save refuses and reports it, and the file's bytes stay as before.
  EXPECT_FALSE(other.page()->save());
  EXPECT_FALSE(refused.isEmpty());
  EXPECT_EQ(fileBytes(file), before);
  // Closing with the change unsaved asks first; "Ne pas enregistrer" lets it go.
  QString asked;
  readMessage(&asked, QMessageBox::Discard);
  other.trigger("CloseFile");
  EXPECT_FALSE(asked.isEmpty());
  EXPECT_FALSE(other.editor().HasDatabase());
}

TEST(DatabasePage, ChangesSavedAndReopenedAndUndoneBackToTheSameBytes) {
  DatabaseWindow d;
  const QString file = d.openDemo();
  const QByteArray original = fileBytes(file);
  QTreeWidget* instruments = d.page()->instrumentList();
  // A name typed in place, and a formula changed in the zone editor.
  instruments->setCurrentItem(instruments->topLevelItem(6));
  // The name is edited in place in the list, and the formula by appending a space in the zone
  // editor.
  instruments->topLevelItem(6)->setText(0, "Compas fluxgate");
  d.page()->zoneList()->setCurrentItem(d.page()->zoneList()->topLevelItem(0));
  const std::string formula = d.database().Instruments[6]->Spies[0]->RawToDisp;
  whenShown<ZoneEditorDialog>([](ZoneEditorDialog* editor) {
    auto* text = editor->findChild<QPlainTextEdit*>("MemoRawToDisp");
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, " ");
    editor->accept();
  });
  d.trigger("EditSpy");
  ASSERT_NE(d.database().Instruments[6]->Spies[0]->RawToDisp, formula);

  // Both undone: the file saved is the file opened.
  EXPECT_EQ(d.page()->action("Undo")->shortcut(), QKeySequence::fromString("Ctrl+Z"));
  // Two undos revert both changes, so the saved file must be identical to the opened one.
  d.trigger("Undo");
  d.trigger("Undo");
  EXPECT_FALSE(d.editor().Modified());
  d.trigger("Save");
  EXPECT_EQ(fileBytes(file), original);

  // Redone, saved, reopened: there; the JSON forms differ by exactly those two lines.
  d.trigger("Redo");
  d.trigger("Redo");
  d.trigger("Save");
  d.trigger("CloseFile");
  ASSERT_TRUE(d.page()->openDatabase(file));
  EXPECT_EQ(d.database().Instruments[6]->GetName(), "Compas fluxgate");
  EXPECT_NE(d.database().Instruments[6]->Spies[0]->RawToDisp, formula);
  d.trigger("CloseFile");
  QFile::remove(d.home.path("original.tdb"));
  {
    QFile copy(d.home.path("original.tdb"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(original);
  }
  const auto exported = [](const QString& tdb) {
    QProcess zelbus;
    // Each .tdb is exported as JSON by the command-line program; up to 30 seconds are allowed.
    zelbus.start(ZELBUS_PATH, {"db", "export", "--json", tdb});
    EXPECT_TRUE(zelbus.waitForFinished(30000));
    return QString::fromUtf8(zelbus.readAllStandardOutput()).split('\n');
  };
  const QStringList before = exported(d.home.path("original.tdb"));
  const QStringList after = exported(file);
  // Equal line counts let lines be compared by position; only the name line and the formula line
  // may differ.
  ASSERT_EQ(before.size(), after.size());
  int differences = 0;
  for (qsizetype i = 0; i < before.size(); ++i) differences += before[i] != after[i];
  EXPECT_EQ(differences, 2);
}

TEST(DatabasePage, MaintixTdbOpensThePageOnThatFile) {
  DatabaseWindow maker;
  const QString file = maker.openDemo();
  maker.trigger("CloseFile");
  FreshHome home;
  Window w;
  // Opening a .tdb file brings the database page to the front with that file loaded; the demo has
  // 15 instruments.
  w.window.openFiles({file});
  settle();
  EXPECT_EQ(w.window.findChild<QTabWidget*>("PageControl")->currentWidget(),
            w.window.databasePage());
  EXPECT_EQ(w.window.databasePage()->instrumentList()->topLevelItemCount(), 15);
  EXPECT_TRUE(w.window.windowTitle().endsWith(" [demo.tdb]"));
}

}  // namespace
}  // namespace maintix
