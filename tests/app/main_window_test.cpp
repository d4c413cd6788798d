/*
 * Exercises the main window on Qt's offscreen platform across the areas below. These are default
 * and wrong settings, preferences and the FTP password store, the language switch, and the Ctrl+D
 * debug configuration. Also covered are idle rules for pages and actions, accessible names, slave
 * or master connections to the simulated bus, link failure, snapshots saved and played back, and
 * the single-instance hand-over. Each test first makes a FreshHome so settings come from a
 * temporary folder, then builds a Window, which shows the window and settles. Modal answers are
 * armed before the call that opens them, since that call returns only once the dialog closes.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "app/preferences_dialog.h"
#include "app/single_instance.h"
#include "app/translation.h"
#include "emulation/zelbus_recorder.h"
#include "gui_support.h"
#include "platform/file_version.h"
#include "platform/texts.h"

namespace maintix {
namespace {

using test::answer;
using test::FreshHome;
using test::named;
using test::press;
using test::services;
using test::settle;
using test::whenModal;
using test::whenShown;
using test::Window;

// FreshHome(true) keeps the automatic update on, so the first idle pass opens the update window.
// The timer plays the user: it answers the failure message with Ok, and otherwise presses FTPOkBtn
// once it shows.
TEST(MainWindowStart, DefaultsWithNoSettings) {
  FreshHome home(true);
  // The automatic update check runs once at the first idle pass: here without a way out.
  QString warning;
  QTimer user;
  user.setInterval(5);
  // The timer is checked every 5 ms for the whole test, unlike whenModal, because more than one
  // modal window may come in turn.
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible()) {
      warning = box->text();
      answer(box, QMessageBox::Ok);
    } else if (auto* ok = modal ? modal->findChild<QPushButton*>("FTPOkBtn") : nullptr;
               ok && ok->isVisible()) {
      QTest::mouseClick(ok, Qt::LeftButton);
    }
  });
  user.start();
  // Window's constructor settles, so the update check and the timer's answers happen inside it.
  Window w;
  EXPECT_EQ(warning, "Problème de connexion internet");
  const auto& settings = w.window.settings();
  EXPECT_EQ(settings.boatSpeedUnit, 0);  // km/h
  EXPECT_EQ(settings.depthUnit, 0);      // feet
  EXPECT_EQ(settings.windSpeedUnit, 0);  // knots
  EXPECT_EQ(settings.tempUnit, 0);       // °F
  EXPECT_EQ(w.window.channelPrefixFormat(), "(%2.2xh) ");
  EXPECT_FALSE(settings.displayLastValue);  // stale values expire
  EXPECT_TRUE(settings.ftpUpdateAuto);
  EXPECT_EQ(settings.lcid, 1036);
  EXPECT_TRUE(w.window.action("LanguageFrench")->isChecked());
  EXPECT_FALSE(w.window.action("LanguageEnglish")->isChecked());
  // The default FormatLog=0 is written back to the user file at start.
  EXPECT_TRUE(FreshHome::fileText(home.userFile()).contains("FormatLog=0"));
  const QString version =
      QString::fromStdString(zelbus::fileVersionText(zelbus::runningExecutable()));
  EXPECT_FALSE(version.isEmpty());
  EXPECT_EQ(w.window.windowTitle(), "Outil de maintenance Zelbus (Version " + version + ")");
  // Nothing in the data folder: the demo database and containers stand in, and the about box
  // says so.
  EXPECT_FALSE(w.window.workingData().databaseNotice.empty());
  auto* note = w.window.findChild<QLabel*>("DataNote");
  EXPECT_EQ(note->text().toStdString(), w.window.workingData().notice());
  EXPECT_EQ(w.window.statusPanel(0)->text(), "Déconnecté du réseau");
  // The trace and snapshot folders are made; the others are left to the updates.
  EXPECT_TRUE(QFileInfo(home.path("data/Maintix2/Trace")).isDir());
  EXPECT_TRUE(QFileInfo(home.path("data/Maintix2/Snapshot")).isDir());
  EXPECT_FALSE(QFileInfo(home.path("data/Database")).exists());
}

// Wrong values fall back silently: speed unit 7 becomes 0, LCID 0 becomes 1036, PCAffVersion 40000
// becomes 0, a non-boolean DisplayLastValue becomes false and FormatLog 9 becomes 0. The valid
// DepthUnit 1 and BoatName are kept. A machine-file port that does not exist leaves the port
// empty, and no modal window is left open.
TEST(MainWindowStart, WrongValuesKeepTheirDefaultsWithoutAMessage) {
  FreshHome home;
  FreshHome::write(home.userFile(), {{"BoatSpeedUnit", "7"},
                                     {"DepthUnit", "1"},
                                     {"LCID", "0"},
                                     {"PCAffVersion", "40000"},
                                     {"DisplayLastValue", "peut-être"},
                                     {"DecimalChannelDisplay", "1"},
                                     {"FormatLog", "9"},
                                     {"BoatName", "Albatros"}});
  FreshHome::write(home.machineFile(), {{"ComPort", "/dev/ttyPORTDISPARU"}});
  Window w;
  const auto& settings = w.window.settings();
  EXPECT_EQ(settings.boatSpeedUnit, 0);
  EXPECT_EQ(settings.depthUnit, 1);
  EXPECT_EQ(settings.lcid, 1036);
  EXPECT_EQ(settings.pcAffVersion, 0);
  EXPECT_FALSE(settings.displayLastValue);
  EXPECT_EQ(settings.formatLog, 0);
  EXPECT_EQ(settings.boatName, "Albatros");
  EXPECT_TRUE(w.window.comPort().empty());
  // "DecimalChannelDisplay" 1: channel numbers in three decimal digits.
  EXPECT_EQ(w.window.channelPrefixFormat(), "(%3.3d) ");
  // Format (%3.3d) applied to channel 1 gives three digits: "(001) ".
  EXPECT_EQ(settings.channelPrefix(1), "(001) ");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A data folder under /dev/null cannot be made, yet the trace path is still derived from it and
// the window shows with no message.
TEST(MainWindowStart, DataFolderThatCannotBeMadeIsNoObstacle) {
  FreshHome home;
  qputenv("MAINTIX_DATA", "/dev/null/maintix");
  Window w;
  EXPECT_TRUE(w.window.isVisible());
  EXPECT_EQ(w.window.folders().trace, "/dev/null/maintix/Maintix2/Trace");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The simulated D2XX library is set before the window is built. The stored bare serial SIM00001
// then selects the list entry that contains it, "Interface USB SIM00001", which becomes the saved
// port.
TEST(MainWindowPreferences, PortContainedInAnItemIsSelectedAndChoicesAreSaved) {
  FreshHome home;
  qputenv("MAINTIX_FTD2XX", ZELFTD2XX_SIM_PATH);
  FreshHome::write(home.machineFile(), {{"ComPort", "SIM00001"}});
  Window w;
  ASSERT_EQ(w.window.comPort(), "SIM00001");
  QString selected;
  whenModal([&](QWidget* dialog) {
    selected = named<QComboBox>(dialog, "Port utilisé")->currentText();
    named<QLineEdit>(dialog, "Nom du bateau")->setText("Albatros");
    press(dialog, "Noeuds");  // the boat speed's, first of the two
    press(dialog, "Décimal");
    // The button box is found by an empty accessible name, and its Ok button applies the choices.
    named<QDialogButtonBox>(dialog, "")->button(QDialogButtonBox::Ok)->click();
  });
  w.window.action("Preferences")->trigger();
  // Unset right after the dialog so the rest of the suite starts without the simulated library.
  qunsetenv("MAINTIX_FTD2XX");
  EXPECT_EQ(selected, "Interface USB SIM00001");
  EXPECT_EQ(w.window.comPort(), "Interface USB SIM00001");
  EXPECT_EQ(w.window.settings().boatName, "Albatros");
  EXPECT_EQ(w.window.settings().boatSpeedUnit, 1);
  EXPECT_EQ(w.window.channelPrefixFormat(), "(%3.3d) ");
  const QString saved = FreshHome::fileText(home.userFile());
  EXPECT_TRUE(saved.contains("BoatName=Albatros"));
  EXPECT_TRUE(saved.contains("BoatSpeedUnit=1"));
  EXPECT_TRUE(saved.contains("DecimalChannelDisplay=1"));
  EXPECT_TRUE(FreshHome::fileText(home.machineFile()).contains("ComPort=Interface USB SIM00001"));
}

// A clear password left in the user file is read at start. Accepting the preferences rewrites that
// file without it and stores it in an owner-only file, from which a second window reads it back.
TEST(MainWindowPreferences, PasswordNeverReachesTheSettingsFile) {
  FreshHome home;
  // An older version left it in clear: it is read, then moved to the password store.
  FreshHome::write(home.userFile(), {{"PasswordFTP", "secret-ancien"}});
  Window w;
  EXPECT_EQ(w.window.ftpPassword(), "secret-ancien");
  whenModal([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->accept(); });
  w.window.action("Preferences")->trigger();
  const QString saved = FreshHome::fileText(home.userFile());
  EXPECT_FALSE(saved.contains("secret-ancien"));
  EXPECT_FALSE(saved.contains("PasswordFTP"));
  const QFileInfo secret(home.path("config/ozm/maintix-ftp.secret"));
  ASSERT_TRUE(secret.exists());
  // None of the group or other read and write bits may be set on the stored file.
  EXPECT_EQ(secret.permissions() &
                (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            0);
  Window again;
  EXPECT_EQ(again.window.ftpPassword(), "secret-ancien");
}

// Choosing the language in use asks nothing. Choosing English and answering No changes nothing and
// writes no LCID. Answering Yes hides the window, sets restart on exit and stores LCID 1033, which
// the next window starts with.
TEST(MainWindowLanguage, TheQuestionDecidesTheSwitch) {
  FreshHome home;
  {
    Window w;
    // The language in use: nothing asked.
    w.window.action("LanguageFrench")->trigger();
    settle();
    EXPECT_TRUE(w.window.isVisible());
    whenModal([](QWidget* box) { answer(box, QMessageBox::No); });
    w.window.action("LanguageEnglish")->trigger();
    EXPECT_TRUE(w.window.isVisible());
    EXPECT_FALSE(w.window.restartOnExit());
    EXPECT_TRUE(w.window.action("LanguageFrench")->isChecked());
    EXPECT_FALSE(w.window.action("LanguageEnglish")->isChecked());
    EXPECT_FALSE(FreshHome::fileText(home.userFile()).contains("LCID"));

    whenModal([](QWidget* box) { answer(box, QMessageBox::Yes); });
    w.window.action("LanguageEnglish")->trigger();
    EXPECT_FALSE(w.window.isVisible());
    EXPECT_TRUE(w.window.restartOnExit());
    EXPECT_TRUE(FreshHome::fileText(home.userFile()).contains("LCID=1033"));
  }
  // Built after the first window's scope has ended, so the stored LCID is read by a fresh window.
  Window next;
  EXPECT_EQ(next.window.settings().lcid, 1033);
  EXPECT_TRUE(next.window.action("LanguageEnglish")->isChecked());
}

TEST(MainWindowLanguage, EnglishComesFromTheTranslationFiles) {
  FreshHome home;
  // Loads the English translations before the window is built, so its title, actions and status
  // read in English.
  installTranslations(1033);
  {
    Window w;
    EXPECT_TRUE(w.window.windowTitle().startsWith("Zelbus maintenance tool (Version "));
    EXPECT_EQ(w.window.action("Preferences")->text(), "Preferences...");
    EXPECT_EQ(w.window.statusPanel(0)->text(), "Disconnected from the network");
  }
  // Back to the source texts for the other tests.
  for (auto* translator : qApp->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
  // The library's own text translator is cleared too, not only Qt's translators.
  zelbus::setTextTranslator(nullptr);
}

// Ctrl+Shift+D opens nothing. Ctrl+D asks for a word, and a wrong word closes the box with nothing
// else. The word from services(), typed in lower case, opens the TFrmConfigDebog configuration,
// whose check box turns on showing the upload file.
TEST(MainWindowDebug, OnlyCtrlDWithTheRightWordOpensTheConfiguration) {
  FreshHome home;
  Window w;
  // Ctrl+Shift+D: nothing at all.
  QTest::keyClick(&w.window, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // A wrong word: the box closes and nothing else shows.
  whenModal([](QWidget* box) {
    auto* input = qobject_cast<QInputDialog*>(box);
    ASSERT_NE(input, nullptr);
    input->setTextValue("mauvais");
    input->accept();
  });
  QTest::keyClick(&w.window, Qt::Key_D, Qt::ControlModifier);
  EXPECT_FALSE(w.window.debugActive());
  // The right word in lower case: the configuration, then the notice.
  bool configured = false;
  // The whenModal calls are nested: each is armed inside the previous callback, so it waits for
  // the dialog that the previous answer opens.
  whenModal([&](QWidget* box) {
    qobject_cast<QInputDialog*>(box)->setTextValue("abcdefgh");
    qobject_cast<QInputDialog*>(box)->accept();
    whenModal([&](QWidget* dialog) {
      configured = dialog->objectName() == "TFrmConfigDebog";
      press(dialog, "Activer le contenu du fichier décrypté avant la mise à jour d'un produit");
      press(dialog, "Fermer");
      whenModal([](QWidget* notice) { answer(notice, QMessageBox::Ok); });
    });
  });
  QTest::keyClick(&w.window, Qt::Key_D, Qt::ControlModifier);
  EXPECT_TRUE(configured);
  EXPECT_TRUE(w.window.debugActive());
  EXPECT_TRUE(w.window.showUploadFile());
}

// Disconnected with nothing selected, each maintenance tab is hidden. The database tab, index 2,
// hides Preferences and OpenPort, shows New, names Open for the base and puts Zelbus.tdb in the
// title. The trace tab, index 1, shows CloseFile disabled and drops the file from the title.
TEST(MainWindowLayout, PagesFollowTheIdleRules) {
  FreshHome home;
  Window w;
  // Disconnected, nothing selected: no instrument pages, the network menu on the maintenance
  // page, the file actions of the trace.
  auto* pages = w.window.findChild<QTabWidget*>("PageControlMaintenance");
  for (int i = 0; i < pages->count(); ++i) EXPECT_FALSE(pages->isTabVisible(i));
  EXPECT_TRUE(w.window.action("OpenPort")->isVisible());
  EXPECT_FALSE(w.window.action("Open")->isVisible());
  EXPECT_FALSE(w.window.action("Save")->isVisible());
  auto* main = w.window.findChild<QTabWidget*>("PageControl");
  main->setCurrentIndex(2);  // "Base de données"
  settle();
  EXPECT_FALSE(w.window.action("Preferences")->isVisible());
  EXPECT_FALSE(w.window.action("OpenPort")->isVisible());
  EXPECT_TRUE(w.window.action("New")->isVisible());
  EXPECT_EQ(w.window.action("Open")->text(), "Ouvrir base...");
  EXPECT_EQ(w.window.windowTitle(), w.window.baseCaption() + " [Zelbus.tdb]");
  main->setCurrentIndex(1);  // "Trace"
  settle();
  EXPECT_EQ(w.window.action("Open")->text(), "Ouvrir trace...");
  EXPECT_TRUE(w.window.action("CloseFile")->isVisible());
  EXPECT_FALSE(w.window.action("CloseFile")->isEnabled());
  EXPECT_EQ(w.window.windowTitle(), w.window.baseCaption());
}

// Each focusable widget or label visible in the main window or in a standalone preferences dialog
// must have a non-empty accessible name.
TEST(MainWindowLayout, EveryControlHasAnAccessibleName) {
  FreshHome home;
  Window w;
  PreferencesDialog preferences;
  for (QWidget* root : {static_cast<QWidget*>(&w.window), static_cast<QWidget*>(&preferences)})
    for (QWidget* widget : root->findChildren<QWidget*>()) {
      // Labels usually take no focus, so they are counted as controls explicitly.
      const bool control = widget->focusPolicy() != Qt::NoFocus || qobject_cast<QLabel*>(widget);
      if (!control || !widget->isVisibleTo(root)) continue;
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
      ASSERT_NE(accessible, nullptr);
      EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
          << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
}

// A boat whose master display is off: nobody drives the bus.
constexpr char kSilentBoat[] = R"({
  "master": {"running": false},
  "instruments": [{"name": "Loch", "channels": [
    {"channel": 58, "identity": {"id": 12, "version": 18, "bufferSize": 60}, "value": 100}]}]})";

// Joining the sim: port makes the PC a slave. While the window idles, the link's clock moves with
// real time, at least 100 ms over a 300 ms settle. Triggering the checked OpenPort then
// disconnects.
TEST(MainWindowConnection, TheDemoBoatIsJoinedAsSlaveThenLeft) {
  FreshHome home;
  Window w;
  w.window.setRunPort("sim:");
  w.window.connectAtStart();
  ASSERT_NE(w.window.link(), nullptr);
  EXPECT_TRUE(w.window.action("OpenPort")->isChecked());
  EXPECT_FALSE(w.window.pcIsMaster());
  EXPECT_TRUE(w.window.statusPanel(0)->text().startsWith(
      "Connecté au réseau par sim:, le PC est esclave à l'adresse "));
  EXPECT_FALSE(w.window.link()->network().channels().empty());
  EXPECT_EQ(w.window.action("OpenPort")->toolTip(), "Se déconnecter");
  // The boat's time follows real time while the window waits for the user.
  const std::int64_t before = w.window.link()->clock().monotonicMs();
  settle(300);
  const std::int64_t after = w.window.link()->clock().monotonicMs();
  EXPECT_GE(after - before, 100);
  EXPECT_TRUE(w.window.link()->engine().Open());
  w.window.action("OpenPort")->trigger();  // unchecks it
  EXPECT_EQ(w.window.link(), nullptr);
  EXPECT_EQ(w.window.statusPanel(0)->text(), "Déconnecté du réseau");
}

// With the master not running, connecting asks whether the PC should drive the bus. No leaves
// everything disconnected and Yes connects as master. Closing then warns once about turning the
// display master back on, and closes anyway.
TEST(MainWindowConnection, ASilentBusOffersTheMastersRoleAndClosingWarnsOnce) {
  FreshHome home;
  const QString boat = home.path("silencieux.json");
  QFile file(boat);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(kSilentBoat);
  file.close();
  Window w;
  // The port names the written boat file after "sim:", and the status text repeats it.
  w.window.setRunPort("sim:" + boat);
  // No: everything stays disconnected.
  whenModal([](QWidget* box) { answer(box, QMessageBox::No); });
  w.window.connectAtStart();
  EXPECT_EQ(w.window.link(), nullptr);
  EXPECT_FALSE(w.window.action("OpenPort")->isChecked());
  EXPECT_EQ(w.window.statusPanel(0)->text(), "Déconnecté du réseau");
  // Yes: the PC drives the bus.
  whenModal([](QWidget* box) { answer(box, QMessageBox::Yes); });
  w.window.connectAtStart();
  ASSERT_NE(w.window.link(), nullptr);
  EXPECT_TRUE(w.window.pcIsMaster());
  EXPECT_EQ(w.window.statusPanel(0)->text(),
            "Connecté au réseau par sim:" + boat + ", le PC est maître.");
  // Closing warns that the display master must be turned back on, and still closes.
  QString warning;
  whenModal([&](QWidget* box) {
    warning = qobject_cast<QMessageBox*>(box)->text();
    answer(box, QMessageBox::Ok);
  });
  EXPECT_TRUE(w.window.close());
  EXPECT_TRUE(warning.startsWith("Vous devrez réactiver l'afficheur maître"));
  EXPECT_EQ(w.window.link(), nullptr);
}

// Run twice with fresh homes. With ManageLinkFailure 0, the link survives the master going silent
// for 2500 ms. With 1, "Rupture de liaison !" shows and the window disconnects.
TEST(MainWindowConnection, ALinkFailureDisconnectsOnlyWhenTheSettingSaysSo) {
  for (const bool manage : {false, true}) {
    SCOPED_TRACE(manage);
    FreshHome home;
    FreshHome::write(home.userFile(), {{"ManageLinkFailure", manage ? "1" : "0"}});
    Window w;
    w.window.setRunPort("sim:");
    w.window.connectAtStart();
    ASSERT_NE(w.window.link(), nullptr);
    QString shown;
    if (manage)
      whenModal([&](QWidget* box) {
        shown = qobject_cast<QMessageBox*>(box)->text();
        answer(box, QMessageBox::Ok);
      });
    // The master display goes off, and two and a half seconds pass on the boat.
    w.window.link()->boat()->master().stop();
    w.window.link()->dispatcher().PumpFor(2500);
    // The window answers once the link's wait has returned.
    settle(200);
    if (manage) {
      EXPECT_EQ(shown, "Rupture de liaison !");
      EXPECT_EQ(w.window.link(), nullptr);
      EXPECT_EQ(w.window.statusPanel(0)->text(), "Déconnecté du réseau");
      EXPECT_FALSE(w.window.action("OpenPort")->isChecked());
    } else {
      EXPECT_NE(w.window.link(), nullptr);
      EXPECT_TRUE(w.window.action("OpenPort")->isChecked());
    }
  }
}

// The timer fires on each event loop pass while the search status shows. Actions pressed and a
// close requested then must change nothing. After connectAtStart returns, the window is still
// shown and connected, with OpenPort checked and enabled again.
TEST(MainWindowConnection, NothingReachesTheLinkWhileItWaits) {
  FreshHome home;
  Window w;
  w.window.setRunPort("sim:");
  // A user who keeps pressing while the window connects: the window's events run inside the
  // link's waits, but its actions are suspended and it does not close under the link.
  int pressed = 0;
  QTimer impatient;
  QObject::connect(&impatient, &QTimer::timeout, [&] {
    if (w.window.statusPanel(0)->text() != "Recherche d'activité sur le réseau...") return;
    ++pressed;
    EXPECT_FALSE(w.window.action("OpenPort")->isEnabled());
    EXPECT_FALSE(w.window.action("Preferences")->isEnabled());
    w.window.action("OpenPort")->trigger();
    w.window.action("CloseApp")->trigger();
    w.window.close();
  });
  // An interval of 0 makes it fire at each pass of the nested waits inside connectAtStart.
  impatient.start(0);
  w.window.connectAtStart();
  impatient.stop();
  EXPECT_GT(pressed, 0);
  EXPECT_TRUE(w.window.isVisible());
  ASSERT_NE(w.window.link(), nullptr);
  EXPECT_TRUE(w.window.link()->engine().Open());
  EXPECT_TRUE(w.window.action("OpenPort")->isChecked());
  EXPECT_TRUE(w.window.action("OpenPort")->isEnabled());
}

TEST(MainWindowSnapshot, WhatTheBusShowedIsSavedAndPlaysBack) {
  FreshHome home;
  Window w;
  w.window.setRunPort("sim:");
  w.window.connectAtStart();
  ASSERT_NE(w.window.link(), nullptr);
  // The idle passes during this wait are what enable Save.
  settle(200);
  EXPECT_TRUE(w.window.action("Save")->isVisible());
  ASSERT_TRUE(w.window.action("Save")->isEnabled());
  // No snapshot file yet: "Enregistrer" asks for one.
  const QString file = home.path("bateau");
  whenModal([&](QWidget* dialog) {
    auto* chooser = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(chooser, nullptr);
    // Typed in the name field, as a user does.
    auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(file);
    static_cast<QDialog*>(chooser)->accept();
  });
  w.window.action("Save")->trigger();
  // The typed name had no suffix, and ".tss" was appended to it.
  const QFileInfo saved(file + ".tss");
  ASSERT_TRUE(saved.exists());
  // Loading the file back into a recorder proves it holds a non-empty snapshot.
  zelbus::TZelbusRecorder loaded;
  loaded.LoadFromFile(saved.filePath().toStdString());
  EXPECT_FALSE(loaded.snapshot().empty());
  // Now "Enregistrer" writes to it without asking.
  QFile::remove(saved.filePath());
  w.window.action("Save")->trigger();
  EXPECT_TRUE(QFileInfo::exists(saved.filePath()));
}

// With no port, the idle pass disables OpenPort. Opening a .tss file starts emulation as a slave,
// with OpenPort disabled while it runs. Unchecking Emulate disconnects and enables OpenPort again.
TEST(MainWindowEmulation, ASnapshotPlaysAsTheNetworkUntilUnchecked) {
  FreshHome home;
  Window w;
  // Without a port there is nothing to connect to.
  w.window.runIdlePass();
  EXPECT_FALSE(w.window.action("OpenPort")->isEnabled());
  w.window.setRunPort("sim:");
  // The path is built by joining string literals, so MAINTIX_SOURCE_DIR must expand to a string
  // literal here.
  w.window.openFiles({MAINTIX_SOURCE_DIR "/data/snapshot/demo.tss"});
  settle();
  ASSERT_NE(w.window.link(), nullptr);
  EXPECT_TRUE(w.window.action("Emulate")->isChecked());
  EXPECT_FALSE(w.window.action("OpenPort")->isEnabled());
  EXPECT_TRUE(w.window.statusPanel(0)->text().startsWith(
      "Activité réseau émulée, le PC est esclave à l'adresse "));
  EXPECT_FALSE(w.window.link()->network().channels().empty());
  w.window.action("Emulate")->trigger();  // unchecks it
  settle();
  EXPECT_EQ(w.window.link(), nullptr);
  EXPECT_EQ(w.window.statusPanel(0)->text(), "Déconnecté du réseau");
  EXPECT_TRUE(w.window.action("OpenPort")->isEnabled());
}

// A file that is not a snapshot brings one error box and leaves emulation off with its actions
// enabled. A cancelled Emulate dialog leaves it unchecked and with no link.
TEST(MainWindowEmulation, ADamagedSnapshotOrACancelLeavesEverythingAsItWas) {
  FreshHome home;
  const QString damaged = home.path("abime.tss");
  QFile file(damaged);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("pas un instantané");
  file.close();
  Window w;
  QString error;
  whenModal([&](QWidget* box) {
    error = qobject_cast<QMessageBox*>(box)->text();
    answer(box, QMessageBox::Ok);
  });
  w.window.openFiles({damaged});
  settle();
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(w.window.link(), nullptr);
  EXPECT_FALSE(w.window.action("Emulate")->isChecked());
  EXPECT_TRUE(w.window.action("Emulate")->isEnabled());
  EXPECT_TRUE(w.window.action("Preferences")->isEnabled());
  // "Emuler..." asked, then the dialog cancelled.
  whenModal([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
  w.window.action("Emulate")->trigger();
  EXPECT_FALSE(w.window.action("Emulate")->isChecked());
  EXPECT_EQ(w.window.link(), nullptr);
}

// A second process started with two file names hands them to the first instance's listener and
// exits with code 0. The relative name arrives made absolute against the current folder. Each
// missing file brings one message, from the trace page and then from the database page.
TEST(SingleInstanceTest, ASecondStartHandsItsFilesToTheFirstAndEnds) {
  FreshHome home;
  Window w;
  SingleInstance first;
  ASSERT_TRUE(first.listen());
  QStringList received;
  QObject::connect(&first, &SingleInstance::activated, &w.window, [&](const QStringList& files) {
    received = files;
    w.window.openFiles(files);
  });
  // The trace page, then the database page, say that the files handed over are not there.
  QStringList said;
  // read arms itself again until two boxes are seen, because each whenShown fires once. It
  // captures itself by reference, so it must stay alive until both have come.
  const std::function<void(QMessageBox*)> read = [&said, &read](QMessageBox* box) {
    said << box->text();
    box->accept();
    if (said.size() < 2) whenShown<QMessageBox>(read);
  };
  whenShown<QMessageBox>(read);
  QProcess second;
  second.start(MAINTIX_PATH, {"trace.ctz", "/tmp/absente.tdb"});
  ASSERT_TRUE(second.waitForStarted());
  QElapsedTimer clock;
  clock.start();
  while (second.state() != QProcess::NotRunning && clock.elapsed() < 20000) settle(10);
  // The second process is killed after 20 s so a hung start cannot stall the suite; the exit
  // checks then fail.
  if (second.state() != QProcess::NotRunning) second.kill();
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  // The activated signal may arrive after the process has ended, so the test waits up to 100
  // settles of 10 ms for it.
  for (int i = 0; i < 100 && received.isEmpty(); ++i) settle(10);
  EXPECT_EQ(received,
            (QStringList{QDir::current().absoluteFilePath("trace.ctz"), "/tmp/absente.tdb"}));
  for (int i = 0; i < 100 && said.size() < 2; ++i) settle(10);
  ASSERT_EQ(said.size(), 2);
  EXPECT_TRUE(said[0].contains("trace.ctz")) << said[0].toStdString();
  EXPECT_TRUE(said[1].contains("absente.tdb")) << said[1].toStdString();
}

}  // namespace
}  // namespace maintix
