// The window on the demo boat, on Qt's offscreen platform: the time from "Se connecter" to the
// full tree with the boat in fast mode, and the window thread's CPU time per second of bus time
// while the tree follows the bus for a minute (target: under 5 % of one core). The boat runs on
// the same thread; its own cost, measured without the window, is taken off.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWindow>

#include "app/main_window.h"
#include "app/network_view.h"
#include "app/translation.h"
#include "offscreen_user.h"
#include "session/link_session.h"

namespace {

int argc = 1;
char program[] = "maintix";
char* argv[] = {program, nullptr};

constexpr std::int64_t kBusMs = 60'000;
// The window's own timer moves the boat on every 40 ms.
constexpr std::int64_t kSliceMs = 40;

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

using maintix::bench::FreshUser;

void showWindow(maintix::MainWindow& window) {
  window.show();
  while (!window.windowHandle() || !window.windowHandle()->isExposed())
    QApplication::processEvents();
}

void BM_ConnectToFullTree(benchmark::State& state) {
  FreshUser user;
  QApplication application(argc, argv);
  maintix::installTranslations(1036);
  maintix::MainWindow window({});
  showWindow(window);
  window.setRunPort("sim:");
  for (auto _ : state) {
    window.connectAtStart();
    QApplication::processEvents();
    state.PauseTiming();
    if (!window.networkView() || window.networkView()->topLevelItemCount() == 0)
      state.SkipWithError("no tree");
    window.action("OpenPort")->trigger();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ConnectToFullTree)->Unit(benchmark::kMillisecond)->Iterations(5);

// The bus alone: the boat and the link engine, with nobody watching.
double busCpuPerBusSecond() {
  zelbus::session::LinkSession session("sim:", false);
  session.open();
  session.listNetwork();
  const double start = threadCpuSeconds();
  for (std::int64_t at = 0; at < kBusMs; at += kSliceMs) session.dispatcher().PumpFor(kSliceMs);
  return (threadCpuSeconds() - start) / (kBusMs / 1000.0);
}

void BM_WindowCpuPerBusSecond(benchmark::State& state) {
  FreshUser user;
  QApplication application(argc, argv);
  maintix::installTranslations(1036);
  maintix::MainWindow window({});
  showWindow(window);
  window.setRunPort("sim:");
  window.connectAtStart();
  const double bus = busCpuPerBusSecond();
  double withWindow = 0;
  for (auto _ : state) {
    const double start = threadCpuSeconds();
    std::int64_t nextScan = 0;
    for (std::int64_t at = 0; at < kBusMs; at += kSliceMs) {
      window.advanceBoat(kSliceMs);
      QApplication::processEvents();
      if (at >= nextScan) {
        window.scanTick();
        nextScan += 500;
      }
    }
    withWindow = (threadCpuSeconds() - start) / (kBusMs / 1000.0);
  }
  state.counters["bus_cpu_share"] = bus;
  state.counters["window_cpu_share"] = std::max(0.0, withWindow - bus);
}
BENCHMARK(BM_WindowCpuPerBusSecond)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return maintix::bench::runOffscreen(argc, argv);
}
