// The window's start on Qt's offscreen platform: from the application object to the main
// window shown, and the memory the process then holds. Targets: under 0.5 s, under 100 MB.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWindow>

#include "app/main_window.h"
#include "app/translation.h"
#include "offscreen_user.h"

namespace {

int argc = 1;
char program[] = "maintix";
char* argv[] = {program, nullptr};

void BM_StartToWindowShown(benchmark::State& state) {
  // A fresh user's settings and data folders, as on a first start.
  const maintix::bench::FreshUser user;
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
  return maintix::bench::runOffscreen(argc, argv);
}
