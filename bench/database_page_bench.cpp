// The database page on Qt's offscreen platform with the 2 000-instrument database of 100 zones
// each: opening it (target under 1 s), selecting an instrument, whose 100 zones fill the zone
// list (under 50 ms), and sorting the instrument list (under 100 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWindow>

#include "app/database_page.h"
#include "app/main_window.h"
#include "app/translation.h"
#include "large_database.h"
#include "offscreen_user.h"

namespace {

int argc = 1;
char program[] = "maintix";
char* argv[] = {program, nullptr};

// Members are built in declaration order, not in the order of the initializer list: user sets the
// environment before the QApplication exists, and window is destroyed before application.
struct PageFixture {
  PageFixture() : application(argc, argv) {
    // The file lies in the user's temporary home and goes with it.
    file = (user.home.path() + "/grande.tdb").toStdString();
    zelbus::largeDatabase().SaveToFile(file);
    maintix::installTranslations(1036);
    window = std::make_unique<maintix::MainWindow>(maintix::WindowServices{});
    window->show();
    // Events are processed until the platform reports the window exposed, so timing starts on a
    // shown window.
    while (!window->windowHandle() || !window->windowHandle()->isExposed())
      QApplication::processEvents();
    // The tab widget is found by its object name.
    window->findChild<QTabWidget*>("PageControl")->setCurrentWidget(window->databasePage());
    QApplication::processEvents();
  }
  maintix::DatabasePage& page() { return *window->databasePage(); }

  maintix::bench::FreshUser user;
  QApplication application;
  std::string file;
  std::unique_ptr<maintix::MainWindow> window;
};

void BM_OpenLargeDatabase(benchmark::State& state) {
  PageFixture fixture;
  for (auto _ : state) {
    fixture.page().openDatabase(QString::fromStdString(fixture.file));
    fixture.page().repaint();
    // The count check and the close are left out of the timing. Closing lets each iteration open
    // the file from scratch.
    state.PauseTiming();
    // 2000 rows means one per instrument of the large database.
    if (fixture.page().instrumentList()->topLevelItemCount() != 2000)
      state.SkipWithError("not opened");
    fixture.page().editor().Close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenLargeDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SelectInstrumentWith100Zones(benchmark::State& state) {
  PageFixture fixture;
  fixture.page().openDatabase(QString::fromStdString(fixture.file));
  QTreeWidget* instruments = fixture.page().instrumentList();
  int row = 0;
  for (auto _ : state) {
    // The row runs 1, 2, …, 1999, 0, so every iteration selects an instrument other than the
    // current one and the zone list is refilled.
    row = (row + 1) % 2000;
    instruments->setCurrentItem(instruments->topLevelItem(row));
    fixture.page().repaint();
  }
  // Read once after the loop: 100 for an instrument of the large database.
  state.counters["zones"] = fixture.page().zoneList()->topLevelItemCount();
}
BENCHMARK(BM_SelectInstrumentWith100Zones)->Unit(benchmark::kMillisecond);

void BM_SortInstrumentList(benchmark::State& state) {
  PageFixture fixture;
  fixture.page().openDatabase(QString::fromStdString(fixture.file));
  for (auto _ : state) {
    // The repaint is inside the timing, so each sample includes drawing the list.
    fixture.page().action("SortByName")->trigger();
    fixture.page().repaint();
  }
}
BENCHMARK(BM_SortInstrumentList)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

// runOffscreen sets the platform before any benchmark builds its QApplication.
int main(int argc, char** argv) {
  return maintix::bench::runOffscreen(argc, argv);
}
