// The window's start on Qt's offscreen platform: from the application object to the main
// window shown, and the memory the process then holds. Targets: under 0.5 s, under 100 MB.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QWindow>

#include "app/main_window.h"
#include "app/translation.h"

namespace {

int argc = 1;
char program[] = "maintix";
char* argv[] = {program, nullptr};

void BM_StartToWindowShown(benchmark::State& state) {
  // A fresh user's settings and data folders, as on a first start.
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("MAINTIX_DATA", (home.path() + "/data").toUtf8());
  // The start alone, without the automatic update check.
  QSettings(home.path() + "/config/ozm/maintix.conf", QSettings::IniFormat)
      .setValue("Settings/FTPUpdateAuto", "0");
  for (auto _ : state) {
    QApplication application(argc, argv);
    maintix::installTranslations(1036);
    maintix::MainWindow window({});
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
      QApplication::processEvents();
    QApplication::processEvents();
    benchmark::DoNotOptimize(window.windowTitle());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["max_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_StartToWindowShown)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
