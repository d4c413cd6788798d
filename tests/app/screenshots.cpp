// Writes the README's pictures of the window, grabbed on the offscreen platform:
// app_screenshots OUTPUT_FOLDER.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <utility>

#include "app/database_page.h"
#include "app/main_window.h"
#include "app/network_view.h"
#include "app/trace_page.h"
#include "app/translation.h"

namespace {

void settle(int ms = 200) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool save(QWidget* widget, const QString& file) {
  widget->show();
  settle();
  const bool saved = widget->grab().save(file);
  if (!saved) std::fprintf(stderr, "app_screenshots : %s non écrit\n", qPrintable(file));
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage : app_screenshots DOSSIER\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  // A new user's settings: the pictures show the defaults.
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("MAINTIX_DATA", (home.path() + "/data").toUtf8());
  // Without the automatic update check, whose window would cover the pictures.
  QSettings(home.path() + "/config/ozm/maintix.conf", QSettings::IniFormat)
      .setValue("Settings/FTPUpdateAuto", "0");
  QApplication application(argc, argv);
  QApplication::setWindowIcon(QIcon(":/icons/maintix.svg"));
  maintix::installTranslations(1036);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  maintix::WindowServices services;
  services.webSite = "https://www.zelbus.invalid";
  services.supportSite = "https://www.zelbus.invalid/support";
  maintix::MainWindow window(services);
  window.resize(1000, 640);
  // On the demo boat, connected.
  window.setRunPort("sim:");
  window.show();
  settle();
  window.connectAtStart();
  // The speed followed for a minute and a half of the boat's time, as a technician sees it.
  auto* tree = window.networkView();
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    for (int c = 0; c < tree->topLevelItem(i)->childCount(); ++c)
      if (tree->topLevelItem(i)->child(c)->text(0).startsWith("(3ah) "))
        tree->setCurrentItem(tree->topLevelItem(i)->child(c));
  for (int slice = 0; slice < 900; ++slice) {
    window.advanceBoat(100);
    if (slice % 5 == 0) window.scanTick();
    QApplication::processEvents();
  }
  settle();
  // With no instrument selected, the bus health page shows beside the tree.
  bool saved = save(&window, folder + "/maintix-main.png");
  // An instrument's zones, read, and the WiFi box's settings, read.
  const auto selectInstrument = [&](const QString& caption, const char* page) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      if (tree->topLevelItem(i)->text(0) == caption) tree->setCurrentItem(tree->topLevelItem(i));
    settle();
    QWidget* shown = window.findChild<QWidget*>(page);
    for (QWidget* parent = shown->parentWidget(); parent; parent = parent->parentWidget())
      if (auto* pages = qobject_cast<QTabWidget*>(parent)) {
        pages->setCurrentWidget(shown);
        break;
      }
    settle();
  };
  selectInstrument("Compas v1.4", "TabDiagnostic");
  window.action("RefreshAll")->trigger();
  settle();
  saved = save(&window, folder + "/maintix-diagnostic.png") && saved;
  // The firmware that fits the speedo, and the upload window as it offers its speeds.
  selectInstrument("Loch-speedo sondeur v1.8", "TabUpdate");
  if (auto* files = window.findChild<QTreeWidget*>("LVFiles"); files && files->topLevelItemCount())
    files->setCurrentItem(files->topLevelItem(0));
  settle();
  saved = save(&window, folder + "/maintix-update.png") && saved;
  QTimer::singleShot(300, [&saved, file = folder + "/maintix-upload.png"] {
    QWidget* dialog = QApplication::activeModalWidget();
    saved = dialog && save(dialog, file) && saved;
    if (auto* modal = qobject_cast<QDialog*>(dialog)) modal->reject();
  });
  window.action("Upload")->trigger();
  // The box group whole, as on a larger screen.
  window.resize(1400, 1000);
  selectInstrument("Boîtier WiFi NMEA v1.2", "TabInformation");
  if (auto* read = window.findChild<QWidget*>("GroupBoxWiFi")->findChild<QPushButton*>())
    read->click();
  settle();
  saved = save(&window, folder + "/maintix-information.png") && saved;
  // The trace page: a few seconds of the boat recorded with a mark, opened, a channel found.
  window.resize(1000, 640);
  window.findChild<QTabWidget*>("PageControl")->setCurrentWidget(window.tracePage());
  window.action("TraceOnOff")->trigger();
  for (int slice = 0; slice < 40; ++slice) {
    window.advanceBoat(100);
    if (slice == 20) window.action("Mark1")->trigger();
    QApplication::processEvents();
  }
  QTimer::singleShot(300, [] {
    if (auto* chooser = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
      chooser->accept();
  });
  window.action("TraceOnOff")->trigger();
  window.tracePage()->findNext("@013A", true);
  settle();
  saved = save(&window, folder + "/maintix-trace.png") && saved;
  // The database page on a copy of the demo database, the compass selected.
  const QString copy = home.path() + "/demo.tdb";
  QFile::copy(QString::fromStdString(window.workingData().database), copy);
  window.findChild<QTabWidget*>("PageControl")->setCurrentWidget(window.databasePage());
  window.databasePage()->openDatabase(copy);
  if (QTreeWidget* instruments = window.databasePage()->instrumentList())
    for (int i = 0; i < instruments->topLevelItemCount(); ++i)
      if (instruments->topLevelItem(i)->text(0) == "Compas")
        instruments->setCurrentItem(instruments->topLevelItem(i));
  settle();
  saved = save(&window, folder + "/maintix-database.png") && saved;
  window.databasePage()->closeDatabase();
  // Each dialog as its action opens it, filled with the settings.
  for (const auto& [action, file] : {std::pair{"Preferences", "/maintix-preferences.png"},
                                     std::pair{"About", "/maintix-about.png"}}) {
    QTimer::singleShot(300, [&saved, file = folder + file] {
      QWidget* dialog = QApplication::activeModalWidget();
      saved = dialog && save(dialog, file) && saved;
      if (auto* modal = qobject_cast<QDialog*>(dialog)) modal->reject();
    });
    window.action(action)->trigger();
  }
  return saved ? 0 : 1;
}
