/*
 * Tests for the main window's network tree. They run against a simulated bus ("sim:"), a replayed
 * snapshot ("play:" plus a file) or a simulated USB box chosen through environment variables. The
 * helpers find the tree, read node numbers from captions, and run the external `zelbus scan` tool
 * so the tree can be compared with what the tool sees. Every test builds a FreshHome before its
 * Window, and sets any database or environment variable before the Window is built. A port is
 * always set with setRunPort before connectAtStart.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtCharts/QLineSeries>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app/bus_health_view.h"
#include "app/channel_plot.h"
#include "app/network_view.h"
#include "database/database_json.h"
#include "database/language.h"
#include "gui_support.h"

namespace maintix {
namespace {

using test::answer;
using test::FreshHome;
using test::named;
using test::settle;
using test::whenModal;
using test::Window;

// Looks the tree up by its object name. Tests assert that the result is not null before they use
// it.
QTreeWidget* treeOf(MainWindow& window) {
  return named<QTreeWidget>(&window, "Réseau");
}

// The node number a caption starts with: "(15h) ..." in hexadecimal, "(021) ..." in decimal.
int numberOf(const QString& caption) {
  // Built once because it is static. "(3ah) Speedo" captures "3a" and "h", so it is read in base
  // 16 as 58. "(021) x" has no "h" and is read in base 10 as 21. A caption without the prefix,
  // such as "Instrument inconnu", gives -1. Hex digits without the "h" fail the decimal
  // conversion, which gives 0.
  static const QRegularExpression prefix(R"(^\(([0-9a-f]+)(h?)\) )");
  const auto match = prefix.match(caption);
  if (!match.hasMatch()) return -1;
  return match.captured(1).toInt(nullptr, match.captured(2).isEmpty() ? 10 : 16);
}

// Only top-level items are searched, by exact caption. The first match wins, and nullptr means
// none.
QTreeWidgetItem* topItem(QTreeWidget* tree, const QString& caption) {
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (tree->topLevelItem(i)->text(0) == caption) return tree->topLevelItem(i);
  return nullptr;
}

// Only the direct children are read, in tree order.
QStringList childTexts(const QTreeWidgetItem* item) {
  QStringList texts;
  for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
  return texts;
}

// What `zelbus scan` prints, by kind of line.
std::map<QString, QStringList> scan(const QString& port) {
  // Waits up to 30 s. A timeout is reported as a failure, but whatever was printed is still
  // parsed.
  QProcess zelbus;
  zelbus.start(ZELBUS_PATH, {"scan", "--port", port});
  EXPECT_TRUE(zelbus.waitForFinished(30000));
  std::map<QString, QStringList> lines;
  for (const QString& line : QString::fromUtf8(zelbus.readAllStandardOutput()).split('\n')) {
    // A line is split at its first " : ": "canal : 058 ..." appends "058 ..." under "canal",
    // keeping the printed order. Lines without the separator, or that start with it, are dropped.
    const qsizetype colon = line.indexOf(" : ");
    if (colon > 0) lines[line.left(colon)] << line.mid(colon + 3);
  }
  return lines;
}

zelbus::TZelbusDB demoDatabase() {
  // The path is built from the source directory, so the test does not depend on the working
  // directory.
  std::ifstream file(std::string(MAINTIX_SOURCE_DIR) + "/data/database/demo.json");
  std::stringstream json;
  json << file.rdbuf();
  return zelbus::DatabaseFromJson(json.str());
}

// The user's own database, in the data folder of the fresh home.
void installDatabase(const FreshHome& home, const zelbus::TZelbusDB& database) {
  // mkpath creates every missing folder, so SaveToFile gets an existing directory.
  QDir().mkpath(home.path("data/Database"));
  database.SaveToFile(home.path("data/Database/Zelbus.tdb").toStdString());
}

// The tree of the demo boat, joined, or of its snapshot, emulated.
class TreeAsScanned : public testing::TestWithParam<bool> {};

TEST_P(TreeAsScanned, TheTreeShowsWhatZelbusScanSeesWithLiveValues) {
  const bool snapshot = GetParam();
  const QString file = QString(MAINTIX_SOURCE_DIR) + "/data/snapshot/demo.tss";
  FreshHome home;
  Window w;
  if (snapshot) {
    // The snapshot is replayed in the window, and scan below replays the same file.
    w.window.openFiles({file});
  } else {
    w.window.setRunPort("sim:");
    w.window.connectAtStart();
  }
  QTreeWidget* tree = treeOf(w.window);
  ASSERT_NE(tree, nullptr);
  // The scan uses the same source as the window, so both describe the same bus.
  const auto scanned = scan(snapshot ? "play:" + file : "sim:");

  // The displays: the nodes at display addresses.
  QStringList displays;
  // Node numbers 1 to 20 count as display addresses. They are padded to three decimal digits, so 5
  // becomes "005" to match the tool's "afficheur" lines in the same order.
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (const int number = numberOf(tree->topLevelItem(i)->text(0)); number > 0 && number < 21)
      displays << QString("%1").arg(number, 3, 10, QChar('0'));
  EXPECT_EQ(displays, scanned.at("afficheur"));

  // The channels seen on the bus, each under one node with the channels of its instrument.
  std::map<int, const QTreeWidgetItem*> parentOf;
  // Every child numbered 21 or more is a channel. emplace fails if a channel already sits under
  // another node, which enforces one parent per channel. The map keeps the channels in ascending
  // order for the comparison below.
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* top = tree->topLevelItem(i);
    for (int c = 0; c < top->childCount(); ++c) {
      if (const int channel = numberOf(top->child(c)->text(0)); channel >= 21) {
        EXPECT_TRUE(parentOf.emplace(channel, top).second) << channel;
      }
    }
  }
  // The display's configuration channel is added to the tree whether the bus shows it or not.
  parentOf.erase(55);
  QStringList channels;
  for (const auto& [channel, parent] : parentOf)
    channels << QString("%1").arg(channel, 3, 10, QChar('0'));
  QStringList scannedChannels;
  // Each "canal" line begins with its three-digit channel number.
  for (const QString& line : scanned.at("canal")) scannedChannels << line.left(3);
  EXPECT_EQ(channels, scannedChannels);
  for (const QString& group : scanned.at("instrument")) {
    // The members follow the first ':' and a space, separated by single spaces. at() throws if a
    // member is missing from the tree, and all members must share the first member's parent.
    const QStringList members = group.mid(group.indexOf(':') + 2).split(' ');
    const QTreeWidgetItem* parent = parentOf.at(members.front().toInt());
    for (const QString& member : members)
      EXPECT_EQ(parentOf.at(member.toInt()), parent) << group.toStdString();
  }

  // Values change as the boat sails; the nodes are open so that they show.
  const QTreeWidgetItem* speed = nullptr;
  // Channel 58 is 3a in hexadecimal, hence the "(3ah) " prefix checked below.
  for (const auto& [channel, parent] : parentOf)
    for (int c = 0; c < parent->childCount(); ++c)
      if (numberOf(parent->child(c)->text(0)) == 58) speed = parent->child(c);
  ASSERT_NE(speed, nullptr);
  EXPECT_TRUE(speed->parent()->isExpanded());
  const QString before = speed->text(0);
  EXPECT_TRUE(before.startsWith("(3ah) ")) << before.toStdString();
  // After 1.5 s of event processing the caption, which carries the live value, must have changed.
  settle(1500);
  EXPECT_NE(speed->text(0), before);
}
// Runs the test with false and true, named Boat and Snapshot.
INSTANTIATE_TEST_SUITE_P(NetworkView, TreeAsScanned, testing::Bool(),
                         [](const auto& info) { return info.param ? "Snapshot" : "Boat"; });

TEST(NetworkView, UnknownBetaAndNewerNodesLookAsTheySay) {
  FreshHome home;
  zelbus::TZelbusDB database = demoDatabase();
  // Removing instrument ID 0 and channel address 110 (6e in hexadecimal) makes that node unknown.
  // The French name of instrument (52, 21) is prefixed with "BETA_". These edits give the looks
  // checked below.
  std::erase_if(database.Instruments, [](const auto& instrument) { return instrument->ID == 0; });
  std::erase_if(database.Channels, [](const auto& channel) { return channel->Address == 110; });
  for (auto& name : database.FindInstrument(52, 21)->Names)
    if (name.Language == zelbus::language::kFrench) name.Text = "BETA_" + name.Text;
  // The database is written to the home's data folder before the Window is built.
  installDatabase(home, database);
  Window w;
  w.window.setRunPort("sim:");
  w.window.connectAtStart();
  settle(300);
  QTreeWidget* tree = treeOf(w.window);

  const QTreeWidgetItem* unknown = topItem(tree, "Instrument inconnu");
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(childTexts(unknown), QStringList{"(6eh) Canal inconnu..00b9"});

  const QTreeWidgetItem* beta = topItem(tree, "Anémomètre girouette v2.1");
  ASSERT_NE(beta, nullptr);
  // Three looks are told apart: red, the palette's disabled text colour, and no foreground role
  // set at all.
  EXPECT_EQ(beta->foreground(0).color(), QColor(Qt::red));
  const QTreeWidgetItem* older = topItem(tree, "Loch-speedo sondeur v1.8");
  ASSERT_NE(older, nullptr);
  EXPECT_EQ(older->foreground(0).color(),
            tree->palette().brush(QPalette::Disabled, QPalette::Text).color());
  const QTreeWidgetItem* plain = topItem(tree, "Compas v1.4");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->data(0, Qt::ForegroundRole), QVariant());
  // The grey one shows the newer firmware's state picture, the others theirs.
  EXPECT_NE(older->icon(0).pixmap(tree->iconSize()).toImage(),
            plain->icon(0).pixmap(tree->iconSize()).toImage());
}

TEST(NetworkView, AnnouncedChannelsJoinTheDisplayNode) {
  FreshHome home;
  Window w;
  w.window.setRunPort("sim:");
  w.window.connectAtStart();
  QTreeWidget* tree = treeOf(w.window);
  // The top-level caption of the display node at address 1.
  const QTreeWidgetItem* display = topItem(tree, "(01h) Afficheur maître v2.3");
  ASSERT_NE(display, nullptr);
  const QStringList before = childTexts(display);
  zelbus::TZelbusComm& engine = w.window.link()->engine();
  // What the spy of the link hands over, as the bus carries it.
  const auto spy = [&engine](std::initializer_list<std::uint16_t> words) {
    for (std::uint16_t word : words) engine.OnSpy(engine, word);
  };
  spy({0x0130, 0x00FF, 0x00FF});
  spy({0x0130, 0x0200, 0x0012, 0x0034});
  // Neither of the first two sequences adds a child.
  EXPECT_EQ(childTexts(display), before);
  spy({0x0130, 0x0012, 0x0034});
  // Looked up again by caption rather than through the earlier pointer, so the check holds even if
  // the tree was rebuilt.
  display = topItem(tree, "(01h) Afficheur maître v2.3");
  ASSERT_NE(display, nullptr);
  ASSERT_EQ(display->childCount(), before.size() + 1);
  // The new channel is appended last, and 30 in hexadecimal is 48.
  EXPECT_TRUE(display->child(display->childCount() - 1)->text(0).startsWith("(30h) "));
  // Announced again, it is followed already.
  spy({0x0130, 0x0012, 0x0034});
  EXPECT_EQ(topItem(tree, "(01h) Afficheur maître v2.3")->childCount(), before.size() + 1);
}

TEST(NetworkView, AHotRebuildKeepsTheNodesTheUserOpened) {
  FreshHome home;
  Window w;
  w.window.setRunPort("sim:");
  w.window.connectAtStart();
  QTreeWidget* tree = treeOf(w.window);
  QTreeWidgetItem* compass = topItem(tree, "Compas v1.4");
  ASSERT_NE(compass, nullptr);
  // The compass is collapsed by hand and a wind channel is selected, so the rebuild must restore
  // both.
  compass->setExpanded(false);
  QTreeWidgetItem* wind = topItem(tree, "Anémomètre girouette v2.1");
  ASSERT_NE(wind, nullptr);
  tree->setCurrentItem(wind->child(1));
  // Only the "(xxh) " prefix is kept because the rest of the caption carries a changing value.
  const QString selected = wind->child(1)->text(0).left(6);
  const int nodes = tree->topLevelItemCount();
  zelbus::TZelbusComm& engine = w.window.link()->engine();
  // Triggers the rebuild directly on the engine.
  engine.OnWarmCreateList(engine);
  settle(100);
  EXPECT_EQ(tree->topLevelItemCount(), nodes);
  EXPECT_FALSE(topItem(tree, "Compas v1.4")->isExpanded());
  // A node the user did not touch stays open as it was.
  EXPECT_TRUE(topItem(tree, "Loch-speedo sondeur v1.8")->isExpanded());
  ASSERT_NE(tree->currentItem(), nullptr);
  EXPECT_EQ(tree->currentItem()->text(0).left(6), selected);
  EXPECT_TRUE(w.window.statusPanel(0)->text().startsWith(
      "Connecté au réseau par sim:, le PC est esclave à l'adresse "));
}

TEST(NetworkView, StatisticsAreSwitchedFromTheNodesMenuButNotUnderAnEmulator) {
  FreshHome home;
  Window w;
  w.window.setRunPort("sim:");
  w.window.connectAtStart();
  QTreeWidget* tree = treeOf(w.window);
  QTreeWidgetItem* compass = topItem(tree, "Compas v1.4");
  ASSERT_NE(compass, nullptr);
  // A channel is selected and the context menu is requested at the centre of its row.
  tree->setCurrentItem(compass->child(0));
  settle();
  EXPECT_EQ(tree->contextMenuPolicy(), Qt::CustomContextMenu);
  auto* menu = w.window.findChild<QMenu*>("PopupMenuNodes");
  ASSERT_NE(menu, nullptr);
  Q_EMIT tree->customContextMenuRequested(tree->visualItemRect(compass->child(0)).center());
  ASSERT_TRUE(menu->isVisible());
  EXPECT_TRUE(w.window.action("StatChannel")->isEnabled());
  EXPECT_TRUE(w.window.action("StatID")->isEnabled());
  EXPECT_FALSE(w.window.action("StatChannel")->isChecked());
  // The menu is hidden before the actions are triggered, so no popup stays open during the scan
  // ticks.
  menu->hide();
  w.window.action("StatChannel")->trigger();
  w.window.action("StatID")->trigger();
  // Four scan ticks and 600 ms of events give the counters time to rise above zero.
  for (int i = 0; i < 4; ++i) w.window.scanTick();
  settle(600);
  // The panel must start with "tcr:" followed by a number without a leading zero and a space.
  EXPECT_TRUE(w.window.statusPanel(3)->text().contains(QRegularExpression("^tcr:[1-9][0-9]* ")))
      << w.window.statusPanel(3)->text().toStdString();
  EXPECT_TRUE(w.window.statusPanel(3)->text().contains(QRegularExpression("tir:[1-9]")))
      << w.window.statusPanel(3)->text().toStdString();
  // A top-level node has no statistics.
  tree->setCurrentItem(compass);
  EXPECT_EQ(w.window.statusPanel(3)->text(), "");

  // Triggering OpenPort while connected closes the link and empties the tree.
  w.window.action("OpenPort")->trigger();
  EXPECT_EQ(tree->topLevelItemCount(), 0);
  w.window.openFiles({QString(MAINTIX_SOURCE_DIR) + "/data/snapshot/demo.tss"});
  ASSERT_NE(w.window.link(), nullptr);
  EXPECT_GT(tree->topLevelItemCount(), 0);
  settle();
  // Under the replayed snapshot there is no context menu and the zone tree cannot be edited.
  EXPECT_EQ(tree->contextMenuPolicy(), Qt::NoContextMenu);
  EXPECT_EQ(named<QTreeWidget>(&w.window, "Zones")->editTriggers(),
            QAbstractItemView::NoEditTriggers);
}

TEST(NetworkView, ThePlotFollowsTheSelectedChannelAndTheHealthPageEveryChannel) {
  FreshHome home;
  Window w;
  w.window.setRunPort("sim:");
  w.window.connectAtStart();
  QTreeWidget* tree = treeOf(w.window);
  auto* plot = w.window.findChild<ChannelPlot*>();
  ASSERT_NE(plot, nullptr);
  QTreeWidgetItem* speedo = topItem(tree, "Loch-speedo sondeur v1.8");
  ASSERT_NE(speedo, nullptr);
  tree->setCurrentItem(speedo->child(0));
  // 100 slices of 100 each advance the simulated boat and process events after every slice, so the
  // plot must gather more than 20 points.
  for (int slice = 0; slice < 100; ++slice) {
    w.window.advanceBoat(100);
    QApplication::processEvents();
  }
  EXPECT_GT(plot->series()->count(), 20);
  EXPECT_EQ(plot->chart()->title(), "Speedo");
  // A hot rebuild gives the node a new listener: the plot follows it.
  zelbus::TZelbusComm& engine = w.window.link()->engine();
  // After the rebuild the plot still shows Speedo and still has a listener. Selecting a top-level
  // node clears it.
  engine.OnWarmCreateList(engine);
  settle(100);
  EXPECT_EQ(plot->chart()->title(), "Speedo");
  EXPECT_NE(plot->listener(), nullptr);
  tree->setCurrentItem(topItem(tree, "Compas v1.4"));
  EXPECT_EQ(plot->listener(), nullptr);

  auto* pages = named<QTabWidget>(&w.window, "Pages de maintenance");
  // The health page is visible while connected. One scan tick fills one row per engine channel.
  auto* health = w.window.findChild<QWidget*>("TabBusHealth");
  EXPECT_TRUE(pages->isTabVisible(pages->indexOf(health)));
  pages->setCurrentWidget(health);
  w.window.scanTick();
  auto* rows = w.window.findChild<BusHealthView*>();
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->rowCount(), static_cast<int>(engine.Channels().size()));
  // Closing the port hides the page and empties its rows.
  w.window.action("OpenPort")->trigger();
  settle();
  EXPECT_FALSE(pages->isTabVisible(pages->indexOf(health)));
  EXPECT_EQ(rows->rowCount(), 0);
}

TEST(NetworkView, ALinkFailureWithoutTheSettingLeavesTheTree) {
  FreshHome home;
  Window w;
  w.window.setRunPort("sim:");
  w.window.connectAtStart();
  QTreeWidget* tree = treeOf(w.window);
  const int nodes = tree->topLevelItemCount();
  // Stops the simulated master and pumps the dispatcher, so the link sees the bus go quiet.
  w.window.link()->boat()->master().stop();
  w.window.link()->dispatcher().PumpFor(2500);
  settle(200);
  // The tree keeps every node after the failure.
  EXPECT_EQ(tree->topLevelItemCount(), nodes);
}

// The port name of the simulated USB box.
constexpr char kUsbBox[] = "Interface USB SIM00001";

TEST(NetworkViewUsb, ASilentBusThroughTheBoxMakesTheBoxMasterAndKeepsThePcSlave) {
  FreshHome home;
  const QString boat = home.path("silencieux.json");
  QFile file(boat);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // A boat whose master is not running, so the bus stays silent and the window asks its question.
  file.write(R"({"master": {"running": false}, "instruments": [{"name": "Loch", "channels": [
    {"channel": 58, "identity": {"id": 12, "version": 18, "bufferSize": 60}, "value": 100}]}]})");
  file.close();
  // Both variables are set before the Window is built.
  qputenv("MAINTIX_FTD2XX", ZELFTD2XX_SIM_PATH);
  qputenv("MAINTIX_SIM_BOAT", boat.toUtf8());
  Window w;
  w.window.setRunPort(kUsbBox);
  QString question;
  // Records the modal question and answers Yes.
  whenModal([&question](QWidget* box) {
    question = qobject_cast<QMessageBox*>(box)->text();
    answer(box, QMessageBox::Yes);
  });
  w.window.connectAtStart();
  EXPECT_EQ(question,
            "Aucune activité détectée sur le réseau, voulez-vous que le PC passe en mode maître ?");
  ASSERT_NE(w.window.link(), nullptr);
  // After "Yes" the PC stays slave, and the engine's UsbMasterRequest flag is set instead.
  EXPECT_FALSE(w.window.pcIsMaster());
  EXPECT_TRUE(w.window.link()->engine().UsbMasterRequest);
  EXPECT_TRUE(w.window.statusPanel(0)->text().startsWith(
      QString("Connecté au réseau par %1, le PC est esclave à l'adresse ").arg(kUsbBox)))
      << w.window.statusPanel(0)->text().toStdString();
  // The PC's own node is the box.
  bool ownNode = false;
  QTreeWidget* tree = treeOf(w.window);
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    ownNode = ownNode || tree->topLevelItem(i)->text(0).contains("Interface USB Zelbus v");
  EXPECT_TRUE(ownNode);
}

TEST(NetworkViewUsb, AnActiveBusThroughTheBoxIsJoinedWithoutAQuestion) {
  FreshHome home;
  qputenv("MAINTIX_FTD2XX", ZELFTD2XX_SIM_PATH);
  // Without a boat file the simulated box sees an active bus.
  qunsetenv("MAINTIX_SIM_BOAT");
  Window w;
  w.window.setRunPort(kUsbBox);
  int questions = 0;
  // Polls every 5 ms for a modal message box, counting and refusing each one; the count must stay
  // zero.
  QTimer watch;
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&questions] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      ++questions;
      answer(box, QMessageBox::No);
    }
  });
  watch.start();
  w.window.connectAtStart();
  EXPECT_EQ(questions, 0);
  ASSERT_NE(w.window.link(), nullptr);
  EXPECT_FALSE(w.window.pcIsMaster());
  EXPECT_FALSE(w.window.link()->engine().UsbMasterRequest);
  EXPECT_NE(topItem(treeOf(w.window), "Loch-speedo sondeur v1.8"), nullptr);
}

TEST(NetworkViewUsb, ABoxInItsBootLoaderShowsItsOwnNodeForRepair) {
  FreshHome home;
  // The box must be ready before the window connects to it.
  test::BoxInItsBootLoader box;
  ASSERT_TRUE(box.ready());
  Window w;
  w.window.setRunPort(kUsbBox);
  w.window.connectAtStart();
  ASSERT_NE(w.window.link(), nullptr);
  EXPECT_TRUE(w.window.link()->engine().IsUSBInBoot());
  EXPECT_EQ(w.window.statusPanel(0)->text(), "Interface Usb en panne !");
  // The link exists and OpenPort stays checked, so the box's node (00h) can be shown for repair.
  EXPECT_TRUE(w.window.action("OpenPort")->isChecked());
  ASSERT_NE(topItem(treeOf(w.window), "(00h) Interface USB Zelbus v2.9"), nullptr);
  // Triggering OpenPort again releases the link.
  w.window.action("OpenPort")->trigger();
  EXPECT_EQ(w.window.link(), nullptr);
}

}  // namespace
}  // namespace maintix
