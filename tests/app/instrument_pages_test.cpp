#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "app/information_page.h"
#include "app/network_view.h"
#include "app/settings_differences_dialog.h"
#include "gui_support.h"
#include "sim/sim_instrument.h"

namespace maintix {
namespace {

using test::FreshHome;
using test::named;
using test::settle;
using test::whenModal;
using test::whenShown;
using test::Window;

// Returns the first top-level row whose column 0 text matches exactly, or null. Children are not
// searched, so only top-level nodes can be found.
QTreeWidgetItem* topItem(QTreeWidget* tree, const QString& caption) {
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (tree->topLevelItem(i)->text(0) == caption) return tree->topLevelItem(i);
  return nullptr;
}

// Collects one column's text from each top-level row in display order, so sorted order and read
// values can be compared as lists.
QStringList column(QTreeWidget* list, int index) {
  QStringList texts;
  for (int i = 0; i < list->topLevelItemCount(); ++i) texts << list->topLevelItem(i)->text(index);
  return texts;
}

// A user's double click: the press and release of the first click come before it.
void doubleClick(QAbstractItemView* view, QPoint at) {
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// The demo boat joined, an instrument selected and one of its pages shown.
struct InstrumentPages {
  // Order matters here. The run port is set before connectAtStart. Controls are looked up by
  // accessible name only after the connection has filled the tree. Each selection is followed by
  // settle so the window's queued work shows the instrument's zones and page before the test acts.
  InstrumentPages(const QString& instrument, const char* page) {
    w.window.setRunPort("sim:");
    w.window.connectAtStart();
    tree = named<QTreeWidget>(&w.window, "Réseau");
    zones = named<QTreeWidget>(&w.window, "Zones");
    pages = named<QTabWidget>(&w.window, "Pages de maintenance");
    node = topItem(tree, instrument);
    // Only reported on failure: the constructor carries on and setCurrentItem receives a null
    // node.
    EXPECT_NE(node, nullptr) << instrument.toStdString();
    tree->setCurrentItem(node);
    settle();
    // The page is found by object name, unlike the controls, which are found by accessible name.
    pages->setCurrentWidget(w.window.findChild<QWidget*>(page));
    settle();
  }
  // Runs an action whose wait dialog closes by itself, or is answered by `act`.
  void trigger(const char* name) {
    // The idle pass enables the action once the user's choice has been seen.
    settle();
    // A failed ASSERT here returns from trigger only, not from the calling test; the failure is
    // still recorded.
    ASSERT_TRUE(w.window.action(name)->isEnabled()) << name;
    w.window.action(name)->trigger();
    // Lets the window finish what the action queued before the caller checks results.
    settle();
  }

  FreshHome home;
  Window w;
  QTreeWidget* tree = nullptr;
  QTreeWidget* zones = nullptr;
  QTabWidget* pages = nullptr;
  QTreeWidgetItem* node = nullptr;
};

TEST(InstrumentPages, ReadingEverythingStartsAtTheSelectedRow) {
  InstrumentPages p("Compas v1.4", "TabDiagnostic");
  // The compass has 21 zones. Column 2 holds the zone name, and columns 3 and 4 show hexadecimal
  // words ending in "h".
  ASSERT_EQ(p.zones->topLevelItemCount(), 21);
  EXPECT_EQ(p.zones->headerItem()->text(2), "Zone");
  EXPECT_EQ(p.zones->topLevelItem(0)->text(2), "Correction de cap");
  EXPECT_EQ(p.zones->topLevelItem(0)->text(3), "0010h");
  EXPECT_EQ(p.zones->topLevelItem(4)->text(4), "0002h");
  p.zones->setCurrentItem(p.zones->topLevelItem(4));
  p.trigger("RefreshAll");
  const QStringList values = column(p.zones, 0);
  EXPECT_EQ(values.mid(0, 4), QStringList(4, "????"));
  for (const QString& value : values.mid(4)) {
    EXPECT_NE(value, "????");
    EXPECT_NE(value, "****");
  }
  EXPECT_EQ(column(p.zones, 1)[4].size(), 9);  // eight digits and "h" for two words
  // The status panel has its text back.
  EXPECT_TRUE(p.w.window.statusPanel(0)->text().startsWith("Connecté au réseau par sim:"));

  // "Rafraîchir selection" reads the selected row only.
  p.zones->setCurrentItem(p.zones->topLevelItem(1));
  // Only row 1 is read, so row 0, above the earlier starting row, is still unread.
  p.trigger("RefreshSelected");
  EXPECT_NE(p.zones->topLevelItem(1)->text(0), "????");
  EXPECT_EQ(p.zones->topLevelItem(0)->text(0), "????");
}

TEST(InstrumentPages, AnInstrumentThatStopsAnsweringEndsTheReading) {
  InstrumentPages p("Compas v1.4", "TabDiagnostic");
  // The compass's station loses every reply from now on.
  p.w.window.link()->boat()->instrument(61)->loseReplies(61, 1);
  p.zones->setCurrentItem(p.zones->topLevelItem(0));
  p.trigger("RefreshAll");
  const QStringList values = column(p.zones, 0);
  EXPECT_EQ(values[0], "****");
  EXPECT_EQ(column(p.zones, 1)[0], "****");
  EXPECT_EQ(values.mid(1), QStringList(values.size() - 1, "????"));
}

// Cancel stops only the current node's reading. The tree walk still selects each node, so
// currentItemChanged fires nodes + 1 times in all. The selection ends on the compass again with
// none of its 21 zones read.
TEST(InstrumentPages, CancellingTheTreeReadingStillWalksEveryNode) {
  InstrumentPages p("Compas v1.4", "TabDiagnostic");
  int selections = 0;
  QObject::connect(p.tree, &QTreeWidget::currentItemChanged, [&selections] { ++selections; });
  int nodes = 0;
  // The iterator counts each node, children included, not just top-level rows.
  for (QTreeWidgetItemIterator it(p.tree); *it; ++it) ++nodes;
  // "Annuler" as soon as the dialog shows: the first node's reading stops, the others are only
  // selected.
  whenModal([](QWidget* dialog) {
    // The wait dialog's cancel button is found by its object name, and click() needs no position
    // or layout.
    auto* cancel = dialog->findChild<QPushButton*>("BtnCancel");
    ASSERT_NE(cancel, nullptr);
    cancel->click();
  });
  p.trigger("RefreshAllTree");
  EXPECT_EQ(selections, nodes + 1);
  EXPECT_EQ(p.tree->currentItem(), topItem(p.tree, "Compas v1.4"));
  EXPECT_EQ(column(p.zones, 0), QStringList(21, "????"));
}

// Edits row 1 in place: a double click opens a line editor in the viewport, and "5" then Return
// writes it. A second read from the instrument must show the same value.
TEST(InstrumentPages, AValueEditedInPlaceIsWrittenAndShown) {
  InstrumentPages p("Compas v1.4", "TabDiagnostic");
  QTreeWidgetItem* damping = p.zones->topLevelItem(1);
  p.zones->setCurrentItem(damping);
  p.trigger("RefreshSelected");
  const QString before = damping->text(0);
  ASSERT_NE(before, "????");
  // The cell is taken once. Later double clicks at the same point, 20 px in and 5 px down from its
  // top left, reopen the same row's editor.
  const QRect cell = p.zones->visualItemRect(damping);
  doubleClick(p.zones, cell.topLeft() + QPoint(20, 5));
  settle();
  auto* editor = p.zones->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, "5");
  QTest::keyClick(editor, Qt::Key_Return);
  settle();
  EXPECT_EQ(damping->text(0).left(1), "5") << damping->text(0).toStdString();
  // Read again from the instrument, the new value holds.
  damping->setText(0, "????");
  p.trigger("RefreshSelected");
  EXPECT_EQ(damping->text(0).left(1), "5");

  // A text that is no number is refused and writes nothing.
  whenModal([](QWidget* box) { test::answer(box, QMessageBox::Ok); });
  doubleClick(p.zones, cell.topLeft() + QPoint(20, 5));
  settle();
  editor = p.zones->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, "cinq");
  QTest::keyClick(editor, Qt::Key_Return);
  // The longer settle gives the refusal box time to show and be answered.
  settle(100);
  p.trigger("RefreshSelected");
  // Still starting with 5 after a fresh read, so the refused text wrote nothing.
  EXPECT_EQ(damping->text(0).left(1), "5");
}

// With a snapshot opened as an emulator instead of the sim: port, a double click on a zone opens
// no editor.
TEST(InstrumentPages, UnderAnEmulatorTheZonesAreReadOnly) {
  FreshHome home;
  Window w;
  w.window.openFiles({QString(MAINTIX_SOURCE_DIR) + "/data/snapshot/demo.tss"});
  auto* tree = named<QTreeWidget>(&w.window, "Réseau");
  auto* zones = named<QTreeWidget>(&w.window, "Zones");
  tree->setCurrentItem(topItem(tree, "Compas v1.4"));
  settle();
  ASSERT_GT(zones->topLevelItemCount(), 1);
  doubleClick(zones, zones->visualItemRect(zones->topLevelItem(1)).topLeft() + QPoint(20, 5));
  settle();
  EXPECT_EQ(zones->viewport()->findChild<QLineEdit*>(), nullptr);
}

// A header click sorts column 2 in ascending order, case-insensitively, and a second click on the
// same header reverses it. The reference list is sorted with Qt::CaseInsensitive compare, so the
// window's order must match that collation.
TEST(InstrumentPages, SortingAColumnTurnsItsDirection) {
  InstrumentPages p("Compas v1.4", "TabDiagnostic");
  QHeaderView* header = p.zones->header();
  const auto click = [&](int section) {
    // Clicks 10 px inside the section's left edge at half the header's height.
    // sectionViewportPosition accounts for horizontal scrolling.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
  };
  click(2);
  QStringList names = column(p.zones, 2);
  QStringList sorted = names;
  std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  EXPECT_EQ(names, sorted);
  click(2);
  std::reverse(sorted.begin(), sorted.end());
  EXPECT_EQ(column(p.zones, 2), sorted);
}

// Slot 0 starts with the instrument's ID and version, and one of the first nine slots carries a
// "Vbus : " line.
TEST(InstrumentPages, TheInformationPageSumsUpTheInstrument) {
  InstrumentPages p("Boîtier WiFi NMEA v1.2", "TabInformation");
  auto* page = p.w.window.findChild<InformationPage*>();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->slot(0)->text().startsWith("Identifiant n°55 Version 1.2"))
      << page->slot(0)->text().toStdString();
  QStringList slots;
  for (int i = 0; i < 9; ++i) slots << page->slot(i)->text();
  EXPECT_TRUE(slots.join('\n').contains("Vbus : ")) << slots.join('\n').toStdString();
  // Filled once per selection.
  page->slot(0)->clear();
  settle(100);
  EXPECT_TRUE(page->slot(0)->text().isEmpty());
}

// The WiFi box of the demo boat (node 27) on the "Informations" page.
struct BoxPage : InstrumentPages {
  // The group is looked up by accessible name in the whole window, after the base constructor has
  // selected the box and shown its page.
  BoxPage() : InstrumentPages("Boîtier WiFi NMEA v1.2", "TabInformation") {
    group = named<QGroupBox>(&w.window, "Boîtier");
  }
  template <typename T>
  T* control(const QString& name) {
    return named<T>(group, name);
  }
  // Reads a word straight from the simulated instrument 27's memory, not through the window, so
  // writes can be checked where they land.
  std::uint16_t boxWord(std::uint16_t address) {
    return w.window.link()->boat()->instrument(27)->memory(address);
  }
  QGroupBox* group = nullptr;
};

// Before Lecture is pressed, placeholder texts show and GroupBox8 is hidden. One click on Lecture
// fills each control listed here from the box.
TEST(InstrumentPages, TheBoxGroupReadsEveryParameterOfTheWiFiBox) {
  BoxPage p;
  ASSERT_TRUE(p.group->isVisible());
  EXPECT_EQ(p.group->title(), "Boîtier WiFi NMEA v1.2");
  // Nothing is read on selection: the placeholders show.
  EXPECT_EQ(p.control<QLabel>("Adresse MAC")->text(), "Adresse MAC :   .  .  .  .  .  ");
  EXPECT_EQ(p.control<QLineEdit>("IP address")->text(), "   .   .   .   ");
  EXPECT_EQ(p.control<QLabel>("Fréquence")->text(), "-.--- GHz");
  // isVisibleTo(group) tests the group's own hiding of GroupBox8, whatever the window's state.
  EXPECT_FALSE(p.group->findChild<QGroupBox*>("GroupBox8")->isVisibleTo(p.group));

  // QTest::mouseClick with no position clicks the button's centre. press() would click near its
  // left edge instead.
  QTest::mouseClick(p.control<QPushButton>("Lecture"), Qt::LeftButton);
  settle();
  EXPECT_EQ(p.control<QLabel>("Adresse MAC")->text(), "Adresse MAC : 00.1E.C0.4A.7B.2F");
  EXPECT_EQ(p.control<QLabel>("Versions")->text(), "Version Box V1.2      Version WiFi  V2.31");
  EXPECT_EQ(p.control<QLabel>("Device Id")->text(), "Device Id : OZM-WIFI-4A7B2F");
  EXPECT_EQ(p.control<QLineEdit>("SSID")->text(), "ozm-bateau");
  auto* key = p.control<QLineEdit>("Clé WPA");
  EXPECT_EQ(key->text(), "maintix2024");
  // The key is readable through text() but shown in password echo mode.
  EXPECT_EQ(key->echoMode(), QLineEdit::Password);
  EXPECT_EQ(p.control<QLineEdit>("IP address")->text(), "192.168.1.10");
  EXPECT_EQ(p.control<QLineEdit>("Broadcast")->text(), "192.168.1.255");
  EXPECT_EQ(p.control<QSpinBox>("Port de broadcast UDP")->value(), 10110);
  EXPECT_TRUE(p.control<QCheckBox>("TCP serveur et client")->isChecked());
  EXPECT_FALSE(p.control<QCheckBox>("Mode secure")->isChecked());
  EXPECT_EQ(p.control<QCheckBox>("Radio WiFi")->text(), "Power On");
  auto* dhcp = p.control<QComboBox>("DHCP mode");
  EXPECT_EQ(dhcp->currentText(), "DHCP on");
  EXPECT_TRUE(dhcp->toolTip().startsWith("Turns DHCP on."));
  EXPECT_EQ(p.control<QComboBox>("Authentification")->currentText(), "WPA2-PSK");
  EXPECT_EQ(p.control<QComboBox>("Channel")->currentText(), "6");
  EXPECT_EQ(p.control<QLabel>("Fréquence")->text(), "2.437 GHz");
  EXPECT_EQ(p.control<QLabel>("Time out NMEA In")->text(), "22");
  EXPECT_EQ(p.control<QLabel>("Time out fast reload")->text(), "0.5");
  EXPECT_EQ(p.control<QComboBox>("Baudrate NMEA Out")->currentText(), "4800");
  EXPECT_EQ(p.control<QLabel>("Taille de la carte")->text(), "Memory size :    3.81 GB");
  EXPECT_EQ(p.control<QProgressBar>("Occupation de la carte")->value(), 95);
  EXPECT_EQ(p.control<QComboBox>("Data input")->currentText(), "NMEA In");
  EXPECT_EQ(p.control<QLineEdit>("File duration")->text(), "60");
  EXPECT_TRUE(p.control<QPushButton>("Lecture")->isEnabled());
}

// Five Down presses from channel 6 reach 11. The frequency label follows, and word 35 of the box
// holds 11.
TEST(InstrumentPages, AChannelChosenInTheBoxGroupIsWrittenWithItsFrequency) {
  BoxPage p;
  QTest::mouseClick(p.control<QPushButton>("Lecture"), Qt::LeftButton);
  settle();
  auto* channel = p.control<QComboBox>("Channel");
  channel->setFocus();
  for (int i = 0; i < 5; ++i) QTest::keyClick(channel, Qt::Key_Down);
  settle();
  EXPECT_EQ(channel->currentText(), "11");
  EXPECT_EQ(p.control<QLabel>("Fréquence")->text(), "2.462 GHz");
  EXPECT_EQ(p.boxWord(35), 11);

  // A port is written once the user leaves its edit after a change, not before.
  auto* port = p.control<QSpinBox>("Port de réception UDP");
  port->setFocus();
  port->selectAll();
  QTest::keyClicks(port, "2001");
  settle();
  // Typing alone leaves word 40 at its old value of 2000; only Return, which ends the edit, writes
  // 2001.
  const std::uint16_t local = p.boxWord(40);
  EXPECT_EQ(local, 2000);
  QTest::keyClick(port, Qt::Key_Return);
  settle();
  EXPECT_EQ(p.boxWord(40), 2001);
}

// Each command asks first. Cancel leaves word 25 unchanged for Format SD-Card, Init. NMEA and
// Reset WiFi, while Ok on Init. NMEA writes 300 to it.
TEST(InstrumentPages, TheBoxCommandsAskFirstAndACancelWritesNothing) {
  BoxPage p;
  const std::uint16_t before = p.boxWord(25);
  QString question;
  whenModal([&question](QWidget* box) {
    question = static_cast<QMessageBox*>(box)->text();
    test::answer(box, QMessageBox::Cancel);
  });
  QTest::mouseClick(p.control<QPushButton>("Format SD-Card"), Qt::LeftButton);
  settle();
  EXPECT_TRUE(question.startsWith("AVERTISSEMENT : le formatage supprimera"))
      << question.toStdString();
  EXPECT_EQ(p.boxWord(25), before);
  // whenModal is armed again on each pass because each one fires once and then deletes its timer.
  for (const char* button : {"Init. NMEA", "Reset WiFi"}) {
    whenModal([](QWidget* box) { test::answer(box, QMessageBox::Cancel); });
    QTest::mouseClick(p.control<QPushButton>(button), Qt::LeftButton);
    settle();
    EXPECT_EQ(p.boxWord(25), before) << button;
  }
  whenModal([](QWidget* box) { test::answer(box, QMessageBox::Ok); });
  QTest::mouseClick(p.control<QPushButton>("Init. NMEA"), Qt::LeftButton);
  settle();
  EXPECT_EQ(p.boxWord(25), 300);

  // An SSID too short is refused with the warning and writes nothing.
  QString warning;
  whenModal([&warning](QWidget* box) {
    warning = static_cast<QMessageBox*>(box)->text();
    test::answer(box, QMessageBox::Ok);
  });
  auto* ssid = p.control<QLineEdit>("SSID");
  // Three characters, one fewer than the minimum of 4 stated in the warning.
  ssid->setText("abc");
  QTest::keyClick(ssid, Qt::Key_Return);
  settle();
  EXPECT_EQ(warning, "Vous devez saisir un SSID compris entre 4 et 31 caractères.");
}

// The file chosen in the next file dialog, typed in its name field.
void chooseFile(const QString& file) {
  // Fills the file dialog's name edit, found by its object name fileNameEdit, then accepts, as a
  // user who types a name and confirms.
  whenShown<QFileDialog>([file](QFileDialog* chooser) {
    chooser->findChild<QLineEdit*>("fileNameEdit")->setText(file);
    static_cast<QDialog*>(chooser)->accept();
  });
}

// The text of the next message box, answered OK.
void readMessage(QString* text) {
  // Writes through the pointer, so the caller's QString must outlive the box.
  whenShown<QMessageBox>([text](QMessageBox* box) {
    *text = box->text();
    test::answer(box, QMessageBox::Ok);
  });
}

// Saving writes 3 zones to the file. The damping is then changed to a value with a different first
// digit. Comparing lists only that zone, with its saved value in column 3. Restoring writes and
// re-reads 1 zone, and a last comparison finds no difference.
TEST(InstrumentPages, SettingsSavedThenChangedAreComparedAndRestored) {
  InstrumentPages p("Compas v1.4", "TabDiagnostic");
  const QString file = p.home.path("compas.json");
  QString said;
  // Both waits are armed before the action: the file chooser first, then the message that reports
  // the result.
  chooseFile(file);
  readMessage(&said);
  p.trigger("SaveSettings");
  EXPECT_TRUE(said.startsWith("3 zone(s) enregistrée(s)")) << said.toStdString();
  ASSERT_TRUE(QFileInfo::exists(file));

  // The damping changed on the instrument, in place.
  QTreeWidgetItem* damping = p.zones->topLevelItem(1);
  p.zones->setCurrentItem(damping);
  p.trigger("RefreshSelected");
  const QString before = damping->text(0);
  doubleClick(p.zones, p.zones->visualItemRect(damping).topLeft() + QPoint(20, 5));
  settle();
  auto* editor = p.zones->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  // Types 8 when the value starts with 9 and 9 otherwise, so the new value differs from the saved
  // one in either case.
  QTest::keyClicks(editor, before.startsWith("9") ? "8" : "9");
  QTest::keyClick(editor, Qt::Key_Return);
  settle();

  // The comparison lists that zone alone.
  QStringList listed;
  chooseFile(file);
  whenShown<SettingsDifferencesDialog>([&listed](SettingsDifferencesDialog* dialog) {
    auto* list = named<QTreeWidget>(dialog, "Différences");
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      listed << list->topLevelItem(i)->text(0) + " | " + list->topLevelItem(i)->text(3);
    dialog->reject();
  });
  p.trigger("CompareSettings");
  ASSERT_EQ(listed.size(), 1) << listed.join('\n').toStdString();
  // Column 3 starts with the value read before the edit, which is the value the file holds.
  EXPECT_TRUE(listed[0].startsWith("Amortissement compas | " + before)) << listed[0].toStdString();

  // Restored after the question, then nothing differs.
  chooseFile(file);
  // Restoring shows the differences dialog with a label; accepting it answers the question and
  // lets the write go ahead.
  whenShown<SettingsDifferencesDialog>([](SettingsDifferencesDialog* dialog) {
    EXPECT_NE(dialog->findChild<QLabel*>(), nullptr);
    dialog->accept();
  });
  readMessage(&said);
  p.trigger("RestoreSettings");
  EXPECT_EQ(said, "1 zone(s) écrite(s) et relue(s)");
  chooseFile(file);
  readMessage(&said);
  p.trigger("CompareSettings");
  EXPECT_EQ(said, "L'instrument a les réglages du fichier : aucune différence.");
}

// The compass's file is refused for the anemometer with a message naming another instrument ID. A
// truncated JSON file is refused with a message naming the file.
TEST(InstrumentPages, SettingsOfAnotherInstrumentOrDamagedAreRefused) {
  InstrumentPages p("Compas v1.4", "TabDiagnostic");
  const QString file = p.home.path("compas.json");
  QString said;
  chooseFile(file);
  readMessage(&said);
  p.trigger("SaveSettings");
  ASSERT_TRUE(QFileInfo::exists(file));

  p.tree->setCurrentItem(topItem(p.tree, "Anémomètre girouette v2.1"));
  settle();
  chooseFile(file);
  readMessage(&said);
  p.trigger("RestoreSettings");
  EXPECT_TRUE(said.startsWith("ces réglages sont ceux d'un instrument ID") &&
              said.endsWith("rien n'est lu ni écrit"))
      << said.toStdString();

  const QString damaged = p.home.path("abime.json");
  QFile text(damaged);
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  // An unfinished JSON object, so the file fails at parsing rather than at the instrument check.
  text.write("{\"format\": ");
  text.close();
  chooseFile(damaged);
  readMessage(&said);
  p.trigger("RestoreSettings");
  EXPECT_TRUE(said.contains("abime.json")) << said.toStdString();
}

}  // namespace
}  // namespace maintix
