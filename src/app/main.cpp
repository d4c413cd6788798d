#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include "app/app_options.h"
#include "app/main_window.h"
#include "app/settings_store.h"
#include "app/single_instance.h"
#include "app/translation.h"
#include "platform/file_version.h"
#include "platform/logger.h"
#include "session/configuration.h"

namespace {

void describe() {
  QCoreApplication::setApplicationName("Maintix");
  QCoreApplication::setOrganizationName("ozm");
  // The menu entry the window belongs to: the desktop shows its icon and name for the window.
  QGuiApplication::setDesktopFileName("org.ozm.Maintix");
  QCoreApplication::setApplicationVersion(
      QString::fromStdString(zelbus::fileVersionText(zelbus::runningExecutable())));
}

// The language of this run, from the settings.
int language() {
  zelbus::session::ApplicationSettings settings;
  maintix::SettingsStore().readUser(settings);
  return settings.lcid;
}

}  // namespace

int main(int argc, char* argv[]) {
  // The options first, without a display: --help and --version answer on any terminal.
  maintix::AppOptions options;
  int lcid = zelbus::session::ApplicationSettings::kFrench;
  {
    QCoreApplication parsing(argc, argv);
    describe();
    lcid = language();
    maintix::installTranslations(lcid);
    options = maintix::parseAppOptions(parsing);
  }
  if (const std::string problem =
          zelbus::setupLogging("maintix", zelbus::session::systemEnvironment);
      !problem.empty())
    std::fprintf(stderr, "maintix : %s\n", problem.c_str());
  const auto configuration = zelbus::session::loadConfiguration();
  for (const auto& problem : configuration.problems)
    std::fprintf(stderr, "maintix : %s\n", problem.c_str());

  QApplication application(argc, argv);
  describe();
  QApplication::setWindowIcon(QIcon(":/icons/maintix.svg"));
  maintix::installTranslations(lcid);

  bool restart = false;
  {
    maintix::SingleInstance instance;
    if (instance.handOver(options.files)) return 0;
    instance.listen();

    maintix::MainWindow window(maintix::servicesFrom(configuration.values));
    if (options.port) window.setRunPort(*options.port);
    QObject::connect(&instance, &maintix::SingleInstance::activated, &window,
                     [&window](const QStringList& files) {
                       window.activate();
                       window.openFiles(files);
                     });
    window.show();
    window.openFiles(options.files);
    if (options.connect) QTimer::singleShot(0, &window, &maintix::MainWindow::connectAtStart);
    application.exec();
    restart = window.restartOnExit();
  }
  // Once this instance's socket is closed, so that the new one does not hand over to it.
  if (restart)
    QProcess::startDetached(QApplication::applicationFilePath(), {},
                            QApplication::applicationDirPath());
  return 0;
}
