/*
 * Drives the maintenance window through a firmware update against a simulated boat, and checks
 * what the upload dialog, the message boxes, the network tree and the update history file show
 * afterwards. Each test selects an instrument row in "Réseau", picks a file in "Logiciels" and
 * triggers the "Upload" action. Handlers for the modal dialogs are registered first, through
 * whenShown or a polling QTimer, so that they are already in place when each dialog appears. Where
 * a test needs its own data, it writes the working database and the firmware files before the
 * Window is built, so the window finds them when it starts.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/network_view.h"
#include "app/upload_dialog.h"
#include "database/database_json.h"
#include "firmware/ozm_writer.h"
#include "gui_support.h"
#include "session/data_folders.h"
#include "session/update_account.h"
#include "sim/sim_instrument.h"

namespace maintix {
namespace {

using test::FreshHome;
using test::named;
using test::settle;
using test::whenShown;
using test::Window;

// Matches on a prefix of the first column and returns the first such row, or nullptr; tests
// compare the result with nullptr to tell whether a row naming a given version is present.
QTreeWidgetItem* topItem(QTreeWidget* tree, const QString& start) {
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (tree->topLevelItem(i)->text(0).startsWith(start)) return tree->topLevelItem(i);
  return nullptr;
}

// Answers OK to every message box while it lives, keeping their texts.
struct Messages {
  // Polls every 5 ms instead of waiting for a signal, because a modal box runs its own event loop
  // and a QTimer keeps firing inside that loop.
  Messages() {
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      // Only the active modal widget is looked at, and a box that is not yet visible is skipped,
      // so its text is recorded only once it is really on screen.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      texts << box->text();
      test::answer(box, QMessageBox::Ok);
    });
    timer.start();
  }
  // Destroyed with the Messages object, which stops the answering when the object leaves its
  // scope.
  QTimer timer;
  // Texts are kept in the order the boxes appeared.
  QStringList texts;
};

// The demo database, changed, as the user's working database.
void writeDatabase(const std::function<void(zelbus::TZelbusDB&)>& change) {
  // The whole file is read into a string and parsed, then change edits the parsed database before
  // it is saved where the window looks for its working database.
  std::ifstream file(std::string(MAINTIX_SOURCE_DIR) + "/data/database/demo.json");
  std::stringstream json;
  json << file.rdbuf();
  zelbus::TZelbusDB database = zelbus::DatabaseFromJson(json.str());
  change(database);
  // In UpdatePage this runs after the FreshHome member has been constructed, because members are
  // built in declaration order, so the folders are located under that home.
  const zelbus::session::DataFolders folders = zelbus::session::locateDataFolders();
  // Creates the database folder first so that SaveToFile has a directory to write into.
  std::filesystem::create_directories(folders.database);
  database.SaveToFile(folders.workingDatabase());
}

// The demo boat joined, an instrument selected on the "Mise à jour" page.
struct UpdatePage {
  // The database member is initialised from change before w, so the user's database exists before
  // the window starts; a bare "sim:" port is used here, unlike the "sim:" plus file path form used
  // in the autopilot test.
  explicit UpdatePage(const QString& instrument,
                      const std::function<void(zelbus::TZelbusDB&)>& change = {})
      : database(change) {
    w.window.setRunPort("sim:");
    w.window.connectAtStart();
    tree = named<QTreeWidget>(&w.window, "Réseau");
    files = named<QTreeWidget>(&w.window, "Logiciels");
    select(instrument);
  }
  // The tree row is chosen and settled before the page is switched, which gives the window time to
  // fill the file list for that instrument; the fourth test checks that list right after such a
  // settle.
  void select(const QString& instrument) {
    tree->setCurrentItem(topItem(tree, instrument));
    settle();
    auto* pages = named<QTabWidget>(&w.window, "Pages de maintenance");
    // The update tab is found by its object name rather than by its caption.
    pages->setCurrentWidget(w.window.findChild<QWidget*>("TabUpdate"));
    settle();
  }

  // Written before the window looks for its data.
  struct UserDatabase {
    // An empty change writes nothing, so most tests run on whatever data the window finds without
    // a working database.
    explicit UserDatabase(const std::function<void(zelbus::TZelbusDB&)>& change) {
      if (change) writeDatabase(change);
    }
  };

  // Construction follows declaration order, so home comes first, then the database is written,
  // then the Window is built; reordering these members would let the window start before its data
  // is in place.
  FreshHome home;
  UserDatabase database;
  Window w;
  QTreeWidget* tree = nullptr;
  QTreeWidget* files = nullptr;
};

// The dialog's ValidBtn starts the update, and the QMessageBox that follows carries the result;
// both handlers are registered before the trigger so they are ready for each modal in turn.
TEST(UploadWindow, TheDemoSpeedoIsUpdatedAndTheTreeShowsItsNewVersion) {
  UpdatePage p("Loch-speedo sondeur v1.8");
  ASSERT_GE(p.files->topLevelItemCount(), 1);
  EXPECT_EQ(p.files->headerItem()->text(0), "Description");
  p.files->setCurrentItem(p.files->topLevelItem(0));
  settle();
  // The version is read from the second column of the chosen file before the upload; it must then
  // appear both in the summary ("1.8 avant, <version> après") and in the renamed tree row.
  const QString version = p.files->topLevelItem(0)->text(1);
  ASSERT_TRUE(p.w.window.action("Upload")->isEnabled());
  QString title, info, done, summary;
  bool speedShown = false;
  whenShown<UploadDialog>([&](UploadDialog* dialog) {
    title = dialog->windowTitle();
    info = dialog->findChild<QLabel*>("LblInfo")->text();
    speedShown = dialog->findChild<QSlider*>("TrackBar")->isVisible();
    QTest::mouseClick(dialog->findChild<QPushButton*>("ValidBtn"), Qt::LeftButton);
  });
  whenShown<QMessageBox>([&done, &summary](QMessageBox* box) {
    done = box->text();
    summary = box->informativeText();
    test::answer(box, QMessageBox::Ok);
  });
  p.w.window.action("Upload")->trigger();
  settle();
  // The account of the update, and its line in the history.
  EXPECT_TRUE(summary.contains("Version : 1.8 avant, " + version + " après le redémarrage"))
      << summary.toStdString();
  EXPECT_TRUE(summary.contains("Vitesse : 57600 bauds")) << summary.toStdString();
  EXPECT_TRUE(summary.contains("Mise à jour réussie")) << summary.toStdString();
  const QString history = QString::fromStdString(
      zelbus::session::UpdateHistoryFile(zelbus::session::locateDataFolders()));
  // Empty lines are skipped, so one update must leave exactly one history line, holding the "sim:"
  // port between separators.
  const QStringList lines = FreshHome::fileText(history).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1) << history.toStdString();
  EXPECT_TRUE(lines[0].contains("| sim: |")) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains("réussie")) << lines[0].toStdString();
  EXPECT_TRUE(title.startsWith("Téléchargement à ")) << title.toStdString();
  EXPECT_FALSE(info.isEmpty());
  EXPECT_EQ(done, "Instrument mis à jour avec succès.");
  EXPECT_NE(topItem(p.tree, "Loch-speedo sondeur v" + version), nullptr) << version.toStdString();
  // The total-update box is expected to stay unchecked after a normal update.
  EXPECT_FALSE(named<QCheckBox>(&p.w.window, "Forcer une mise à jour totale")->isChecked());
  // 57600 for the speedo, on a network that sleeps through the update.
  EXPECT_TRUE(speedShown);
  EXPECT_EQ(title, "Téléchargement à 57600 bauds");
}

// Each case changes one condition from the first test, either the speedo (ID 12) uploading at 9600
// or instrument 60 not sleepable, and either change is expected to hide the speed slider and bring
// the title down to 9600 baud.
TEST(UploadWindow, TheSpeedChoiceNeedsTheInstrumentsSpeedAndANetworkThatSleeps) {
  // Applies change to every instrument with ID 12 in the database.
  const auto speedo = [](zelbus::TZelbusDB& database, const auto& change) {
    for (const auto& instrument : database.Instruments)
      if (instrument->ID == 12) change(*instrument);
  };
  struct Case {
    const char* what;
    std::function<void(zelbus::TZelbusDB&)> change;
    bool shown;
    const char* title;
  } cases[] = {
      {"a speedo of 9600 baud",
       [&](zelbus::TZelbusDB& database) {
         speedo(database, [](zelbus::TDBInstrument& i) { i.UploadSpeed = 9600; });
       },
       false, "Téléchargement à 9600 bauds"},
      {"a compass that cannot sleep",
       [](zelbus::TZelbusDB& database) {
         for (const auto& instrument : database.Instruments)
           if (instrument->ID == 60) instrument->Sleepable = false;
       },
       false, "Téléchargement à 9600 bauds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case builds a fresh UpdatePage with its own home and database, so one case's change
    // does not carry into the next.
    UpdatePage p("Loch-speedo sondeur v1.8", c.change);
    p.files->setCurrentItem(p.files->topLevelItem(0));
    settle();
    QString title, info;
    // Starts true so that a dialog that never appears leaves true behind and fails against the
    // expected false.
    bool shown = true;
    // Catches any box shown after the cancel; none is expected.
    Messages messages;
    whenShown<UploadDialog>([&](UploadDialog* dialog) {
      title = dialog->windowTitle();
      info = dialog->findChild<QLabel*>("LblInfo")->text();
      shown = dialog->findChild<QSlider*>("TrackBar")->isVisible();
      // Left without updating: nothing is said.
      QTest::mouseClick(dialog->findChild<QPushButton*>("CancelBtn"), Qt::LeftButton);
    });
    p.w.window.action("Upload")->trigger();
    settle(50);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(info,
              "Le téléchargement n'est possible qu'à 9600 bauds et peut durer plusieurs "
              "minutes !");
    // Joining the texts puts every unexpected box in the failure message.
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('\n').toStdString();
    EXPECT_NE(topItem(p.tree, "Loch-speedo sondeur v1.8"), nullptr);
  }
}

// The boot loader of the instrument on channel 58 is given 1000 write refusals, and the test
// checks that the error box is Critical, that it names the ECR frame that failed, and that the
// port action stays checked.
TEST(UploadWindow, AFailedUpdateSaysWhyAndLeavesTheLinkAtWork) {
  UpdatePage p("Loch-speedo sondeur v1.8");
  // The speedo's boot loader refuses every write.
  p.w.window.link()->boat()->instrument(58)->setBootLoader({}).faults.refusedWrites = 1000;
  p.files->setCurrentItem(p.files->topLevelItem(0));
  settle();
  whenShown<UploadDialog>([](UploadDialog* dialog) {
    QTest::mouseClick(dialog->findChild<QPushButton*>("ValidBtn"), Qt::LeftButton);
  });
  QString said, summary;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // Records the icon as well as the texts, so the test can tell an error box from the success box
  // of the first test.
  whenShown<QMessageBox>([&](QMessageBox* box) {
    said = box->text();
    summary = box->informativeText();
    icon = box->icon();
    test::answer(box, QMessageBox::Ok);
  });
  p.w.window.action("Upload")->trigger();
  settle();
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_TRUE(said.startsWith("Echec de la trame ECR à l'adresse")) << said.toStdString();
  // The account names the step that failed, and the bus is back at 9600 baud.
  EXPECT_TRUE(summary.contains("Echec à l'étape : ")) << summary.toStdString();
  EXPECT_TRUE(summary.contains("Liaison revenue à 9600 bauds")) << summary.toStdString();
  // The link is still at work: the speedo's zones read.
  ASSERT_NE(p.w.window.link(), nullptr);
  EXPECT_TRUE(p.w.window.action("OpenPort")->isChecked());
}

// Uses its own port name and the USB interface row at address 00h instead of UpdatePage, and
// judges success by the message text and the engine's last upload report rather than by the tree,
// since the tree is not refreshed.
TEST(UploadWindow, ABoxInItsBootLoaderIsRepairedFromItsNode) {
  FreshHome home;
  test::BoxInItsBootLoader box;
  // The scripted box must report ready before the window connects to its port.
  ASSERT_TRUE(box.ready());
  Window w;
  // The port name given here must name the scripted USB box for the connection to reach it.
  w.window.setRunPort("Interface USB SIM00001");
  w.window.connectAtStart();
  ASSERT_NE(w.window.link(), nullptr);
  auto* tree = named<QTreeWidget>(&w.window, "Réseau");
  auto* files = named<QTreeWidget>(&w.window, "Logiciels");
  tree->setCurrentItem(topItem(tree, "(00h) Interface USB Zelbus v2.9"));
  settle();
  // Exactly one file is expected for the interface, so the test takes the top item without looking
  // for it.
  ASSERT_EQ(files->topLevelItemCount(), 1);
  files->setCurrentItem(files->topLevelItem(0));
  settle();
  ASSERT_TRUE(w.window.action("Upload")->isEnabled());
  whenShown<UploadDialog>([](UploadDialog* dialog) {
    QTest::mouseClick(dialog->findChild<QPushButton*>("ValidBtn"), Qt::LeftButton);
  });
  Messages messages;
  w.window.action("Upload")->trigger();
  settle();
  // The scripted box stays in its boot loader, so the link cannot join the bus again afterwards;
  // the box's firmware went in whole.
  EXPECT_TRUE(messages.texts.contains("Instrument mis à jour avec succès."))
      << messages.texts.join('\n').toStdString();
  ASSERT_NE(w.window.link(), nullptr);
  // The engine keeps a report of the last upload, and the test reads success from it directly.
  EXPECT_TRUE(w.window.link()->engine().LastUploadReport().succeeded);
}

TEST(UploadWindow, ARiskyUpdateAsksFirstAndNoLeavesWithoutAWord) {
  FreshHome home;
  // An autopilot of the first versions (ID 29, version 1.1) on channel 58, and its 1.2 in the
  // user's firmware folder and database.
  const QString boat = home.path("pilote.json");
  QFile file(boat);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"master": {"identity": {"id": 1, "version": 23, "bufferSize": 60}},
    "instruments": [{"name": "Pilote", "channels": [
    {"channel": 58, "identity": {"id": 29, "version": 11, "bufferSize": 60}, "value": 100}]}]})");
  file.close();
  // Adds two flashable, sleepable entries for ID 29 on channel 58, with versions 11 and 12, one
  // for the instrument as found and one for the firmware offered.
  writeDatabase([](zelbus::TZelbusDB& database) {
    for (const int version : {11, 12}) {
      auto pilot = std::make_unique<zelbus::TDBInstrument>();
      pilot->ID = 29;
      pilot->Version = version;
      pilot->Names = {{"Pilote", 1036}};
      pilot->ChannelList = {58};
      pilot->Flashable = true;
      pilot->Sleepable = true;
      database.Instruments.push_back(std::move(pilot));
    }
  });
  const zelbus::session::DataFolders folders = zelbus::session::locateDataFolders();
  std::filesystem::create_directories(folders.firmware);
  zelbus::OzmHeader header;
  header.Identifier = 29;
  header.Version = "1.2";
  // The header's identifier 29 and version "1.2" tie the written file to the database entry with
  // version 12.
  zelbus::WriteOzmFile(folders.firmware + "/pilote-1.2.ozm", header, {"S2080000001122334455"});

  Window w;
  w.window.setRunPort("sim:" + boat);
  w.window.connectAtStart();
  auto* tree = named<QTreeWidget>(&w.window, "Réseau");
  auto* files = named<QTreeWidget>(&w.window, "Logiciels");
  tree->setCurrentItem(topItem(tree, "Pilote v1.1"));
  settle();
  ASSERT_EQ(files->topLevelItemCount(), 1);
  files->setCurrentItem(files->topLevelItem(0));
  // A total update asks first for this instrument.
  named<QCheckBox>(&w.window, "Forcer une mise à jour totale")->setChecked(true);
  settle();
  whenShown<UploadDialog>([](UploadDialog* dialog) {
    QTest::mouseClick(dialog->findChild<QPushButton*>("ValidBtn"), Qt::LeftButton);
  });
  QStringList shown;
  QTimer answering;
  answering.setInterval(5);
  // Clicks No when the box has one and OK otherwise, so the confirmation is refused and any other
  // box would be acknowledged and recorded.
  QObject::connect(&answering, &QTimer::timeout, [&shown] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    shown << box->text();
    QAbstractButton* no = box->button(QMessageBox::No);
    QTest::mouseClick(no ? no : box->button(QMessageBox::Ok), Qt::LeftButton);
  });
  answering.start();
  w.window.action("Upload")->trigger();
  settle();
  // Exactly one box is expected: after No, no other box follows, the row keeps v1.1, and the
  // total-update box ends up unchecked.
  EXPECT_EQ(shown, QStringList{"Attention, un échec de la mise à jour risque de nécessiter un "
                               "retour usine de cet instrument, voulez-vous continuer ?"});
  EXPECT_NE(topItem(tree, "Pilote v1.1"), nullptr);
  EXPECT_FALSE(named<QCheckBox>(&w.window, "Forcer une mise à jour totale")->isChecked());
}

}  // namespace
}  // namespace maintix
